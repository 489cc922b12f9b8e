#pragma once
// Themes the stage for the selected mode: each time the stage is shown, its sprite renderer
// takes the mode's background ("<prefix><mode number>", e.g. "Sprites/bg_mode3").
#include <string>

#include "platform/scene.h"

class StageBackground : public platform::Component {
 public:
  /// Resource path of the backgrounds without the mode number.
  std::string spritePrefix = "Sprites/bg_mode";

  void Deserialize(platform::Fields& fields) override;
  void OnActivate() override;
};
