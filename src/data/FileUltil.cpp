#include "data/FileUltil.h"

#include "platform/files.h"

namespace VantorFramework {

namespace {

void Write(const std::string& pathfile, const void* data, size_t size) {
  const auto slash = pathfile.rfind('/');
  if (slash == std::string::npos) throw platform::FileError("write", pathfile, "the path has no folder part");
  if (slash + 1 == pathfile.size()) throw platform::FileError("write", pathfile, "the path names a folder, not a file");
  const std::string folder = slash == 0 ? std::string("/") : pathfile.substr(0, slash);
  if (!platform::Files::IsDirectory(folder)) platform::Files::CreateDirectories(folder);
  platform::Files::WriteAtomic(pathfile, data, size);
}

}  // namespace

bool FileUltil::IsFileExists(const std::string& pathfile) { return platform::Files::IsFile(pathfile); }

void FileUltil::DeleteFile(const std::string& pathfile) { platform::Files::Remove(pathfile); }

void FileUltil::DeleteFolder(const std::string& path) {
  if (platform::Files::IsDirectory(path)) platform::Files::RemoveAll(path);
}

// An existing file is never deleted before the new one is in place: the rename replaces it,
// which is what `isReplace` asks for, without a moment in which neither file exists.
void FileUltil::WriteFile(const std::string& pathfile, const std::vector<uint8_t>& datas, bool /*isReplace*/) {
  Write(pathfile, datas.data(), datas.size());
}

void FileUltil::WriteFile(const std::string& pathfile, std::string_view content, bool /*isReplace*/) {
  Write(pathfile, content.data(), content.size());
}

std::string FileUltil::ReadFile(const std::string& pathfile) { return platform::Files::ReadText(pathfile); }

std::vector<uint8_t> FileUltil::ReadFileByte(const std::string& pathfile) {
  return platform::Files::ReadBytes(pathfile);
}

}  // namespace VantorFramework
