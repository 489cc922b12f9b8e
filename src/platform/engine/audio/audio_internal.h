#pragma once
// Main-thread state of AudioEngine shared by the engine's audio files.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"

namespace platform {

/// A 32-bit float stereo WAV file whose header is rewritten after every append, so the
/// file is valid whenever the program stops.
class WavWriter {
 public:
  ~WavWriter();
  bool Open(const std::filesystem::path& file);
  void Append(const float* interleaved, size_t frames);
  void AppendSilence(size_t frames);
  /// Rewrites the sizes in the header and flushes.
  void Sync();
  void Close();
  bool isOpen() const { return file_ != nullptr; }
  uint64_t frames() const { return frames_; }

 private:
  std::FILE* file_ = nullptr;
  uint64_t frames_ = 0;
};

struct AudioEngineImpl {
  AudioEngine* owner = nullptr;
  std::vector<AudioMixer*> mixers;
  std::FILE* voiceLog = nullptr;
  std::function<void(const VoiceEvent&, const VoiceLogTag&)> listener;
  std::unordered_map<uint64_t, VoiceLogTag> tags;
  uint64_t nextTag = 1;
  WavWriter wav;
  int64_t recordLost = 0;
  uint64_t droppedReported = 0;
  std::vector<float> scratch;

  void BindMixer(AudioMixer& m);
  void UnbindMixer(AudioMixer& m);
  bool eventsWanted() const { return voiceLog != nullptr || static_cast<bool>(listener); }
  void WriteEvent(const VoiceEvent& e);
};

}  // namespace platform
