#pragma once
// Main-thread state of AudioEngine shared by the engine's audio files.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/audio/audio_engine.h"

namespace platform {

/// A 32-bit float stereo WAV file whose header is rewritten after every append, so the
/// file is valid whenever the program stops.
/// Every write is checked: the first that fails cuts the file back to its whole frames, with
/// the header counting them, closes it and keeps the cause in failure().
class WavWriter {
 public:
  ~WavWriter();
  /// False when the file cannot be created or its header written; failure() says why.
  bool Open(const std::filesystem::path& file);
  void Append(const float* interleaved, size_t frames);
  void AppendSilence(size_t frames);
  /// Rewrites the sizes in the header.
  void Sync();
  void Close();
  bool isOpen() const { return fd_ >= 0; }
  uint64_t frames() const { return frames_; }
  const std::filesystem::path& path() const { return path_; }
  /// Why the last Open failed or the file was stopped; empty while all went well.
  const std::string& failure() const { return failure_; }

 private:
  void Fail(int err);
  int fd_ = -1;
  std::filesystem::path path_;
  uint64_t frames_ = 0;
  std::string failure_;
};

struct AudioEngineImpl {
  AudioEngine* owner = nullptr;
  std::vector<AudioMixer*> mixers;
  std::FILE* voiceLog = nullptr;
  std::filesystem::path voiceLogPath;
  long voiceLogGood = 0;      // bytes of whole lines known to be in the voice log file
  std::string writeFailure;  // the first output failure not yet taken
  std::function<void(const VoiceEvent&, const VoiceLogTag&)> listener;
  std::unordered_map<uint64_t, VoiceLogTag> tags;
  uint64_t nextTag = 1;
  WavWriter wav;
  int64_t recordLost = 0;
  uint64_t droppedReported = 0;
  std::vector<float> scratch;
  /// The output tap (SetOutputTap): what the mixer produced, on the main thread.
  std::function<void(const float*, size_t)> tap;

  void BindMixer(AudioMixer& m);
  void UnbindMixer(AudioMixer& m);
  bool eventsWanted() const { return voiceLog != nullptr || static_cast<bool>(listener); }
  /// The mixer copies its output while the WAV recorder or the tap wants it.
  bool outputWanted() const { return wav.isOpen() || static_cast<bool>(tap); }
  /// Hands drained output to the recorder and the tap.
  void TakeOutput(const float* interleaved, size_t frames) {
    if (wav.isOpen()) wav.Append(interleaved, frames);
    if (tap) tap(interleaved, frames);
  }
  void WriteEvent(const VoiceEvent& e);
  /// Flushes the voice log; on a failed write cuts it back to its last whole line and stops it.
  void FlushVoiceLog();
  void StopVoiceLogAfter(int err);
  void NoteFailure(const std::string& message);
};

}  // namespace platform
