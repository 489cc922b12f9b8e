#pragma once
// The authored component on every character template: which clips the slot cycles through
// and how many loop periods one pass lasts.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/scene.h"

/// The clips and cycle of one character. Template fields: "cycleLoop" (int >= 1) and
/// "frequenceSounds" (clip resource paths, at least one).
class SlotConfig : public platform::Component {
 public:
  /// Clip resource paths, played one per pass in this order.
  std::vector<std::string> frequenceSounds;
  /// Loop periods per pass.
  int cycleLoop = 1;

  /// The clips of frequenceSounds, loaded when the fields were read.
  const std::vector<std::shared_ptr<const platform::AudioClip>>& Clips() const { return clips_; }

  /// Reads and checks the fields and loads the clips; a LoadError names the file and the field.
  void Deserialize(platform::Fields& fields) override;

 private:
  std::vector<std::shared_ptr<const platform::AudioClip>> clips_;
};
