#include "platform/engine/files/asset_root.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

fs::path Absolute(const fs::path& p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  return ec ? p : a.lexically_normal();
}

/// The source folder a CMakeCache.txt was configured from, or empty.
fs::path HomeDirectoryOf(const fs::path& cache) {
  std::ifstream in(cache);
  constexpr std::string_view kKey = "CMAKE_HOME_DIRECTORY:INTERNAL=";
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(kKey)) return fs::path(line.substr(kKey.size()));
  return {};
}

}  // namespace

fs::path SourceTreeOf(const fs::path& executable) {
  if (executable.empty()) return {};
  // The program itself sits at the top of its build folder; test and benchmark programs one
  // folder down. Two levels is enough, and keeps a stray CMakeCache.txt far above from
  // claiming an installed program.
  fs::path dir = executable.parent_path();
  for (int up = 0; up < 3 && !dir.empty(); ++up) {
    std::error_code ec;
    if (fs::is_regular_file(dir / "CMakeCache.txt", ec)) return HomeDirectoryOf(dir / "CMakeCache.txt");
    if (dir == dir.root_path()) break;
    dir = dir.parent_path();
  }
  return {};
}

AssetRoot FindAssetRoot(const AssetRootInputs& in) {
  if (!in.option.empty()) {
    if (!IsFolder(in.option)) throw AssetRootError("--assets " + in.option + ": no such folder");
    return {Absolute(in.option), "--assets"};
  }
  if (!in.environment.empty()) {
    if (!IsFolder(in.environment)) throw AssetRootError("LOOPCREW_ASSETS=" + in.environment + ": no such folder");
    return {Absolute(in.environment), "LOOPCREW_ASSETS"};
  }
  std::string tried;
  if (const fs::path source = SourceTreeOf(in.executable); !source.empty()) {
    const fs::path assets = source / "assets";
    if (IsFolder(assets)) return {assets, "build tree"};
    tried = assets.string() + " (the checkout this program was built from), ";
  }
  if (IsFolder(in.installed)) return {in.installed, "installed"};
  throw AssetRootError("no asset folder found; tried " + tried + in.installed.string() +
                       " (installed); give one with --assets DIR or LOOPCREW_ASSETS");
}

AssetRootInputs ProcessAssetRootInputs(const std::string& option) {
  AssetRootInputs in;
  in.option = option;
  if (const char* env = std::getenv("LOOPCREW_ASSETS")) in.environment = env;
  std::error_code ec;
  in.executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) in.executable.clear();
  in.installed = LC_INSTALLED_ASSETS;  // set by the build: the install prefix's data folder
  return in;
}

}  // namespace platform
