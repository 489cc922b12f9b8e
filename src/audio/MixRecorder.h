#pragma once
// Records the player's mix: the mixer's own output, fed on the main thread, encoded to Ogg
// Vorbis on a thread of its own into a new file of the player's music folder. A write that
// fails (a full disk) ends the recording with the file cut back to its last whole page, so
// everything written before still plays.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MixRecorder {
 public:
  /// What a finished (or failed) recording left behind.
  struct Result {
    std::filesystem::path file;  ///< empty when no file was made
    double seconds = 0;          ///< of sound in the file
    std::string error;           ///< empty when every frame fed was written
  };

  /// Where mixes go: $XDG_MUSIC_DIR, else ~/Music, in a "LoopCrew" folder.
  static std::filesystem::path DefaultFolder();
  /// Longest recording, ten minutes: the stage stops the recorder there (the recorder itself
  /// takes whatever it is fed).
  static constexpr double kMaxSeconds = 600;

  MixRecorder();
  ~MixRecorder();  ///< finishes a recording in progress
  MixRecorder(const MixRecorder&) = delete;
  MixRecorder& operator=(const MixRecorder&) = delete;

  /// Starts a new file in `folder` (made when missing), named by the local date and time.
  /// False, with the reason in error(), when the folder or the file cannot be made.
  bool Start(const std::filesystem::path& folder);
  /// Main thread: interleaved stereo frames at the mixer's rate, in order.
  void Feed(const float* interleaved, size_t frames);
  /// Finishes the file and returns it; nothing is recording afterwards.
  Result Stop();

  bool recording() const { return worker_ != nullptr; }
  /// Seconds fed since Start.
  double seconds() const;
  /// Set once a write failed; the recording should be stopped (Stop reports it).
  bool failed() const;
  /// Why the last Start failed.
  const std::string& error() const { return startError_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
  std::filesystem::path file_;
  std::string startError_;
  int64_t fed_ = 0;
};
