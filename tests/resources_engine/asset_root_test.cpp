// The asset-root rule: --assets, then LOOPCREW_ASSETS, then the checkout of the build tree the
// program runs from, then the installed data folder.
#include "platform/engine/files/asset_root.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_dir.h"

namespace fs = std::filesystem;
using platform::AssetRootInputs;
using platform::FindAssetRoot;

namespace {

// Makes a folder look like a configured CMake build tree. CMAKE_HOME_DIRECTORY is the entry that
// names the source folder, and the lines before it make the lookup pass over a comment and another
// entry.
void BuildTree(const fs::path& build, const fs::path& source) {
  fs::create_directories(build);
  std::ofstream(build / "CMakeCache.txt") << "# This is the CMakeCache file.\nCMAKE_BUILD_TYPE:STRING=Release\n"
                                          << "CMAKE_HOME_DIRECTORY:INTERNAL=" << source.string() << "\n";
}

TEST(AssetRoot, FirstMatchingPlaceWinsAndANamedFolderMustExist) {
  const fs::path t = lc_test::FreshTestDir("lc-assetroot");
  for (const char* d : {"checkout/assets", "other", "fromenv", "usr/share/loopcrew", "usr/bin", "bare/src"})
    fs::create_directories(t / d);
  BuildTree(t / "checkout/build", t / "checkout");
  BuildTree(t / "elsewhere/b", t / "checkout");  // configured with -B outside the checkout
  BuildTree(t / "bare/build", t / "bare/src");   // a checkout without assets
  // The program in the matching case lies in far/stage/usr/bin, three folders below this cache,
  // whereas the test program that must be matched is one folder below its own.
  fs::create_directories(t / "far");
  std::ofstream(t / "far/CMakeCache.txt") << "CMAKE_HOME_DIRECTORY:INTERNAL=" << (t / "checkout").string() << "\n";
  // Exists but is no folder, so a bare check for existence would wrongly accept it.
  std::ofstream(t / "afile") << "x";

  const std::string checkoutProgram = (t / "checkout/build/loopcrew").string();
  const fs::path installed = t / "usr/share/loopcrew";
  // One row holds the four inputs and the expected outcome. A row with an empty want expects an
  // exception, and its text is then matched within the message.
  struct Case {
    const char* name;
    std::string option, environment;
    fs::path executable, installed;
    fs::path want;         // empty: an error
    std::string wantText;  // foundBy, or a part of the error
  };
  // Rows on precedence keep the later places valid too: the first has a usable option, variable,
  // build tree and installed folder, so the order of the rule alone decides. The error rows
  // likewise offer a good fallback, except the last, where each place fails.
  const Case cases[] = {
      {"option beats everything", (t / "other").string(), (t / "fromenv").string(), checkoutProgram, installed, t / "other", "--assets"},
      {"environment beats the build tree", "", (t / "fromenv").string(), checkoutProgram, installed, t / "fromenv", "LOOPCREW_ASSETS"},
      {"missing --assets is an error, not skipped", (t / "missing").string(), (t / "fromenv").string(), checkoutProgram, installed, {},
       "--assets " + (t / "missing").string() + ": no such folder"},
      {"--assets naming a file", (t / "afile").string(), "", checkoutProgram, installed, {}, "no such folder"},
      {"missing LOOPCREW_ASSETS is an error", "", (t / "missing").string(), checkoutProgram, installed, {},
       "LOOPCREW_ASSETS=" + (t / "missing").string()},
      {"program at the top of its build tree", "", "", checkoutProgram, installed, t / "checkout/assets", "build tree"},
      {"test program one folder down", "", "", t / "checkout/build/tests/test_engine", installed, t / "checkout/assets", "build tree"},
      {"build folder outside the checkout", "", "", t / "elsewhere/b/loopcrew", installed, t / "checkout/assets", "build tree"},
      {"installed program", "", "", t / "usr/bin/loopcrew", installed, installed, "installed"},
      {"a cache far above is not the program's build tree", "", "", t / "far/stage/usr/bin/loopcrew", installed, installed, "installed"},
      {"checkout without assets falls to the installed folder", "", "", t / "bare/build/loopcrew", installed, installed, "installed"},
      {"unknown executable", "", "", "", installed, installed, "installed"},
      {"nothing found names every place tried", "", "", t / "bare/build/loopcrew", t / "nowhere", {},
       "tried " + (t / "bare/src/assets").string() + " (the checkout this program was built from), " + (t / "nowhere").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled by position, so the order must match the fields of AssetRootInputs.
    const AssetRootInputs in{c.option, c.environment, c.executable, c.installed};
    if (c.want.empty()) {
      try {
        // Another exception type is not caught here and fails the test.
        FindAssetRoot(in);
        ADD_FAILURE() << "no error";
      } catch (const platform::AssetRootError& e) {
        EXPECT_NE(std::string(e.what()).find(c.wantText), std::string::npos) << e.what();
      }
      // The lookup below would throw again for this row.
      continue;
    }
    const auto root = FindAssetRoot(in);
    EXPECT_EQ(root.path, c.want);
    // Here the text must match in full, not in part as for errors.
    EXPECT_EQ(root.foundBy, c.wantText);
  }
}

// Uses the real path of the running program, so it has to be started from inside its build tree.
// SourceTreeOf is called directly, which keeps a LOOPCREW_ASSETS set in the environment from
// changing the answer.
TEST(AssetRoot, TheRunningTestFindsItsOwnCheckout) {
  const auto in = platform::ProcessAssetRootInputs("");
  EXPECT_EQ(platform::SourceTreeOf(in.executable) / "assets", fs::path(LC_ASSET_ROOT));
}

}  // namespace
