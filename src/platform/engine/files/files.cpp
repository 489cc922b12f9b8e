/*
 * Reads, replaces and removes files, turning failures into FileError exceptions that carry the
 * operation, the path and a cause. A write goes to a temporary file beside the target, which is
 * flushed, closed and then renamed over it, so a reader finds the old content or the new, not a
 * mixture. The two queries answer false on an error instead of throwing. The calls share no state
 * but a counter that keeps temporary names apart.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {

// The base class is initialised before path_, so the message reads path before it is moved from.
FileError::FileError(std::string operation, std::filesystem::path path, std::string cause)
    : std::runtime_error(operation + " '" + path.string() + "': " + cause), path_(std::move(path)) {}

namespace Files {
namespace {

std::string Cause(int err) { return std::strerror(err); }

// One write may take fewer bytes than offered: if 4 of 10 are accepted, the next round offers the
// last 6. A size of 0 makes no call and leaves the file empty.
void WriteAll(int fd, const std::filesystem::path& file, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      // An interrupted call wrote nothing, so the same bytes are offered again.
      if (errno == EINTR) continue;
      throw FileError("write", file, Cause(errno));
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

/// Where writing `file` lands: the final target when it is a chain of symbolic links (a
/// relative target read from the link's folder), else the path itself.
std::filesystem::path LinkTarget(std::filesystem::path file) {
  // The limit ends a cycle such as a -> b -> a.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    // A missing path is not a link either, so a link to a file that does not exist yet yields that
    // target, ready to be created.
    if (!std::filesystem::is_symlink(file, ec)) return file;
    const std::filesystem::path to = std::filesystem::read_symlink(file, ec);
    if (ec) throw FileError("write", file, ec.message());
    file = to.is_absolute() ? to : file.parent_path() / to;
  }
  throw FileError("write", file, "too many levels of symbolic links");
}

}  // namespace

bool IsFile(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

bool IsDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec);
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  if (IsDirectory(file)) throw FileError("read", file, "is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FileError("read", file, Cause(errno));
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw FileError("read", file, "read failed");
  return bytes;
}

std::string ReadText(const std::filesystem::path& file) {
  auto bytes = ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

void WriteAtomic(const std::filesystem::path& named, const void* data, size_t size) {
  static std::atomic<unsigned> counter{0};
  if (named.filename().empty()) throw FileError("write", named, "the path names no file");
  if (IsDirectory(named)) throw FileError("write", named, "is a folder, not a file");
  // A symbolic link stays: its target is what gets replaced, beside the target.
  const std::filesystem::path file = LinkTarget(named);
  // A bare name such as save.txt has no parent path; the current folder stands in.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (!IsDirectory(dir)) throw FileError("write", named, "its folder does not exist");
  // The temporary shares the target's folder because rename cannot cross file systems. The process
  // id separates processes, the counter separates calls within one.
  const std::filesystem::path temp =
      dir / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // A file that exists keeps its mode (and its owner and group, where the process may set them).
  struct stat old {};
  const bool existed = ::stat(file.c_str(), &old) == 0;
  // A device or a pipe is not ours to replace with a file.
  if (existed && !S_ISREG(old.st_mode)) throw FileError("write", named, "not a regular file");
  // O_EXCL refuses a name already taken. The umask can trim the mode given here, so an existing
  // file's mode is set again below.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? (old.st_mode & 07777) : 0644);
  if (fd < 0) throw FileError("write", named, Cause(errno));
  if (existed) {
    (void)::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
  }
  try {
    WriteAll(fd, named, static_cast<const char*>(data), size);
    // Flushed before the rename, so that after a crash the name does not lead to content that
    // never reached the disk.
    if (::fsync(fd) != 0) throw FileError("write", named, Cause(errno));
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    // Saved first, since unlink may overwrite errno.
    const int err = errno;
    ::unlink(temp.c_str());
    throw FileError("write", named, Cause(err));
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw FileError("write", named, Cause(err));
  }
  // The rename itself reaches the disk only once the folder is flushed.
  if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

void CreateDirectories(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw FileError("create folder", dir, ec.message());
  if (!IsDirectory(dir)) throw FileError("create folder", dir, "a file is in the way");
}

// A file that is already missing counts as deleted. A link to a file loses the link, not its
// target.
void Remove(const std::filesystem::path& file) {
  std::error_code ec;
  if (IsDirectory(file)) throw FileError("delete", file, "is a folder, not a file");
  std::filesystem::remove(file, ec);
  if (ec) throw FileError("delete", file, ec.message());
}

void RemoveAll(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) throw FileError("delete folder", dir, ec.message());
}

}  // namespace Files
}  // namespace platform
