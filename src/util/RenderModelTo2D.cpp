#include "util/RenderModelTo2D.h"

#include <stdexcept>

#include "data/FileUltil.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "util/UltilsFuntion.h"

namespace VantorFramework {

namespace {

/// The pattern with "{0}" and "{1}" filled in one pass, so a "{1}" inside the file name that
/// fills "{0}" stays as it is.
std::string Fill(const std::string& pattern, const std::string& zero, const std::string& one = {}) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 3, "{0}") == 0) {
      out += zero;
      i += 2;
    } else if (pattern.compare(i, 3, "{1}") == 0) {
      out += one;
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The file name comes from authored data: it must not lead out of the capture folder.
const std::string& CheckedName(const std::string& filename) {
  if (filename.empty() || filename == "." || filename == ".." || filename.find_first_of("/\\") != std::string::npos ||
      filename.find('\0') != std::string::npos)
    throw std::invalid_argument("RenderModelTo2D: '" + filename + "' is not a plain file name");
  return filename;
}

std::string DataFolder() { return platform::Application::persistentDataPath().string(); }

}  // namespace

void RenderModelTo2D::Deserialize(platform::Fields& fields) {
  fields.Read("filename", filename);
  fields.Read("camera", camera_);
}

void RenderModelTo2D::OnCreate() { PathSave = DataFolder() + "/RenderModel/{0}.png"; }

void RenderModelTo2D::Capture(const std::string& path) {
  if (!_renderTexture && camera_)
    if (auto* go = platform::GetObject(camera_))
      if (auto* camera = go->GetComponent<platform::Camera>()) _renderTexture = camera->targetTexture;
  if (!_renderTexture) throw std::logic_error("RenderModelTo2D on '" + gameObject().name() + "' has no render target");
  const auto image = UltilsFuntion::ToTexture2D(*_renderTexture);
  FileUltil::WriteFile(path, image->EncodeToPNG(), true);
}

void RenderModelTo2D::StartRender() {
  PathSave = DataFolder() + "/RenderModel/{0}.png";
  Capture(Fill(PathSave, CheckedName(filename)));
}

void RenderModelTo2D::StartRenderAnimEvent() { isRendering = true; }

void RenderModelTo2D::EndRenderAnimEvent() { isRendering = false; }

void RenderModelTo2D::OnUpdate() {
  if (!isRendering) return;
  PathSave = DataFolder() + "/RenderModel/{0}/frame_{1}.png";
  try {
    Capture(Fill(PathSave, CheckedName(filename), std::to_string(cntFrame)));
  } catch (const std::exception& e) {
    // One line, not one per frame: the capture stops until it is started again.
    isRendering = false;
    platform::Log::Error(std::string(e.what()) + "; frame capture stopped");
    return;
  }
  ++cntFrame;
}

}  // namespace VantorFramework
