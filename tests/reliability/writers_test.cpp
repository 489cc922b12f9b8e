// Whole-file writes: a write that fails leaves what was there before, and a write through a
// symbolic link replaces the link's target, keeping the link and the file's mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/render2d.h"
#include "support/disk_full.h"
#include "support/test_dir.h"

namespace fs = std::filesystem;
using platform::FileError;
namespace Files = platform::Files;

namespace {

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

mode_t Mode(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

size_t Entries(const fs::path& dir) { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

TEST(AtomicWrite, ThroughASymbolicLinkTheTargetIsReplacedAndKeepsItsMode) {
  const auto dir = lc_test::FreshTestDir("lc-writers");
  fs::create_directories(dir / "real");
  for (const mode_t mode : {0600, 0755, 0640}) {
    SCOPED_TRACE(mode);
    const auto target = dir / "real" / "settings.xml";
    std::ofstream(target) << "old";
    chmod(target.c_str(), mode);
    fs::remove(dir / "link");
    fs::create_symlink("real/settings.xml", dir / "link");  // relative, read from the link's folder
    Files::WriteAtomic(dir / "link", "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(Bytes(target), "new");
    EXPECT_EQ(Mode(target), mode);
    EXPECT_EQ(Entries(dir / "real"), 1u) << "no temporary file left beside the target";
  }
  fs::remove_all(dir);
}

TEST(AtomicWrite, AWriteThatFailsLeavesTheOldFileWholeAndNoTemporaryFile) {
  const auto dir = lc_test::FreshTestDir("lc-writers");
  const auto file = dir / "shot.png";
  const std::string old(3000, 'o');
  std::ofstream(file) << old;
  const platform::Texture2D picture(256, 256, platform::Color::White());
  try {
    lc_test::DiskFullAt full(1000);
    picture.WritePNG(file);
    ADD_FAILURE() << "the write reported success";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(Bytes(file), old);
  EXPECT_EQ(Entries(dir), 1u);
  // A new file that cannot be written is not left behind empty.
  try {
    lc_test::DiskFullAt full(1000);
    Files::WriteAtomic(dir / "new.png", std::string(5000, 'n'));
    ADD_FAILURE() << "the write reported success";
  } catch (const FileError&) {
  }
  EXPECT_FALSE(fs::exists(dir / "new.png"));
  EXPECT_EQ(Entries(dir), 1u);
  fs::remove_all(dir);
}

// A pipe stands for any special file (a device such as /dev/full).
TEST(AtomicWrite, ASpecialFileIsNotReplacedByAPlainOne) {
  const auto dir = lc_test::FreshTestDir("lc-writers");
  const auto pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  try {
    Files::WriteAtomic(pipe, "x");
    ADD_FAILURE() << "accepted";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
  fs::remove_all(dir);
}

}  // namespace
