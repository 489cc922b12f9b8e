/*
 * Reads the authored fields, rejects unusable values, then loads one clip per path, so clips_ and
 * frequenceSounds share indices.
 */
#include "gameplay/SlotConfig.h"

#include "platform/resources.h"

void SlotConfig::Deserialize(platform::Fields& fields) {
  fields.Read("cycleLoop", cycleLoop);
  fields.Read("frequenceSounds", frequenceSounds);
  if (cycleLoop < 1)
    throw platform::LoadError(fields.Where() + ": SlotConfig.cycleLoop must be at least 1, got " + std::to_string(cycleLoop));
  if (frequenceSounds.empty()) throw platform::LoadError(fields.Where() + ": SlotConfig.frequenceSounds needs at least one clip");
  // Without this, a repeated read would append to the old clips and shift those indices.
  clips_.clear();
  for (size_t i = 0; i < frequenceSounds.size(); ++i) {
    try {
      clips_.push_back(platform::LoadAudioClip(frequenceSounds[i]));
    } catch (const platform::LoadError& e) {
      // Adds the zero-based list position, so a bad second path is reported as frequenceSounds[1].
      throw platform::LoadError(fields.Where() + ": SlotConfig.frequenceSounds[" + std::to_string(i) + "]: " + e.what());
    }
  }
}
