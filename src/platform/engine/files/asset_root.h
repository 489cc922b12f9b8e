#pragma once
// Where the program's assets are: one rule for every command (window, play, tables,
// notifications), first match wins:
//   1. --assets DIR;
//   2. $LOOPCREW_ASSETS;
//   3. the assets of the checkout the program was built from: the nearest folder above the
//      executable holding CMakeCache.txt is its build tree, which names its source folder;
//   4. the installed data folder (<datadir>/loopcrew).
// A folder named by 1 or 2 that is not there is an error, never skipped; so is finding none.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

struct AssetRootInputs {
  std::string option;                 ///< --assets; empty: not given
  std::string environment;            ///< $LOOPCREW_ASSETS; empty: unset
  std::filesystem::path executable;   ///< the running program's own file; empty: unknown
  std::filesystem::path installed;    ///< the installed data folder
};

struct AssetRoot {
  std::filesystem::path path;
  std::string foundBy;  ///< "--assets", "LOOPCREW_ASSETS", "build tree" or "installed"
};

class AssetRootError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Applies the rule to the given inputs. Throws AssetRootError naming what was wrong, or every
/// place tried.
AssetRoot FindAssetRoot(const AssetRootInputs& inputs);

/// This process's inputs: the option as given, $LOOPCREW_ASSETS, /proc/self/exe and the data
/// folder the program was configured to install into.
AssetRootInputs ProcessAssetRootInputs(const std::string& option);

/// The source folder named by a build tree's CMakeCache.txt, for a program inside that build
/// tree (up to two folders below it); empty when the program is not in a build tree.
std::filesystem::path SourceTreeOf(const std::filesystem::path& executable);

}  // namespace platform
