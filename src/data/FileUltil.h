#pragma once
// Whole-file reads, writes and deletes by full path ("/" separates folders).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VantorFramework {

/// Static file helpers. Failures throw platform::FileError naming the path and the cause.
class FileUltil {
 public:
  FileUltil() = delete;

  /// True when a file exists at the path.
  static bool IsFileExists(const std::string& pathfile);
  /// Deletes the file; a missing file is not an error.
  static void DeleteFile(const std::string& pathfile);
  /// Deletes the folder with everything inside when it exists; otherwise nothing.
  static void DeleteFolder(const std::string& path);
  /// Writes `datas` as the whole file, creating its missing folders first. The file is replaced
  /// atomically, so it afterwards holds exactly the old or the new bytes, even after a crash;
  /// with or without `isReplace` an existing file ends up with the new bytes. A path without
  /// any "/" has no folder part and is refused.
  static void WriteFile(const std::string& pathfile, const std::vector<uint8_t>& datas, bool isReplace);
  /// The same with `content` as UTF-8 text.
  static void WriteFile(const std::string& pathfile, std::string_view content, bool isReplace);
  /// The whole file as text.
  static std::string ReadFile(const std::string& pathfile);
  /// The whole file as bytes.
  static std::vector<uint8_t> ReadFileByte(const std::string& pathfile);
};

}  // namespace VantorFramework
