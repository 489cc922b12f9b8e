#pragma once
// Captures a render target to PNG files in the player's data folder: one picture on request,
// or one per frame between two animation events.
#include <memory>
#include <string>

#include "platform/render2d.h"
#include "platform/scene.h"

namespace VantorFramework {

/// The capture component; see the file comment.
class RenderModelTo2D : public platform::Component {
 public:
  /// The target captured; set in code, or taken from the camera named in the template.
  std::shared_ptr<platform::RenderTexture> _renderTexture;
  /// A plain file name (no folders, not "." or ".."): the capture stays inside RenderModel/.
  std::string filename;
  /// The path pattern of the next capture; {0} is the file name, {1} the frame number.
  std::string PathSave;
  int cntFrame = 0;
  bool isRendering = false;

  /// Fields: "filename", "camera" (an object whose Camera renders into a target).
  void Deserialize(platform::Fields& fields) override;
  void OnCreate() override;
  /// While rendering: writes RenderModel/<filename>/frame_<n>.png and counts the frame.
  void OnUpdate() override;
  /// Writes RenderModel/<filename>.png, replacing an earlier one.
  void StartRender();
  /// Starts the per-frame capture.
  void StartRenderAnimEvent();
  /// Ends the per-frame capture.
  void EndRenderAnimEvent();

 private:
  void Capture(const std::string& path);
  platform::ObjectId camera_{};
};

}  // namespace VantorFramework
