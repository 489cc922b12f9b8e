#pragma once
// The file system: whole-file reads and atomic whole-file writes, with errors that name the
// path and the cause.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A file-system failure; what() reads "<operation> '<path>': <cause>".
class FileError : public std::runtime_error {
 public:
  FileError(std::string operation, std::filesystem::path path, std::string cause);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

namespace Files {
/// True when a regular file (or a link to one) exists at `file`.
bool IsFile(const std::filesystem::path& file);
/// True when a directory exists at `dir`.
bool IsDirectory(const std::filesystem::path& dir);
/// The whole file as bytes.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
/// The whole file as text (bytes taken as UTF-8).
std::string ReadText(const std::filesystem::path& file);
/// Replaces the file atomically: the bytes go to a temporary file beside it, are flushed to
/// the disk, and the temporary file is renamed over the target. Afterwards the file holds
/// exactly the old or the new bytes, also after a crash. The folder must exist. Through a
/// symbolic link the link's target is replaced and the link kept; an existing file keeps its
/// mode.
void WriteAtomic(const std::filesystem::path& file, const void* data, size_t size);
inline void WriteAtomic(const std::filesystem::path& file, std::string_view text) {
  WriteAtomic(file, text.data(), text.size());
}
/// Creates the folder and its missing parents.
void CreateDirectories(const std::filesystem::path& dir);
/// Deletes a file; a missing file is not an error.
void Remove(const std::filesystem::path& file);
/// Deletes a folder with everything inside; a missing folder is not an error.
void RemoveAll(const std::filesystem::path& dir);
}  // namespace Files

}  // namespace platform
