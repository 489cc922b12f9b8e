// The engine's component types, by the names templates use.
#include "platform/audio.h"
#include "platform/render2d.h"
#include "platform/resources.h"
#include "platform/skeleton.h"

namespace platform {

void RegisterEngineComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  // Registration is an explicit call per engine part: a static initialiser in a static
  // library is dropped by the linker when nothing else references its object file.
  RegisterRenderComponents();
  RegisterAudioComponents();
  RegisterSkeletonComponents();
}

}  // namespace platform
