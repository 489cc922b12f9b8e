#pragma once
// A developer component: key G plays its own object's sound from the middle of the clip.
#include "platform/scene.h"

class TestScript : public platform::Component {
 public:
  void OnUpdate() override;
  /// Seeks the source on this object to half its clip's length and plays it.
  void PlayAtMiddleSound();
};
