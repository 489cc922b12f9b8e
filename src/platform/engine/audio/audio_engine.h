#pragma once
// Engine internals of audio: the sample-accurate mixer, the mapping of game time to output
// frames, the engine's mixer service and the system that drives it. The game does not use
// these; src/platform/engine, the backends, tests and benchmarks do.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

namespace platform {

/// What a voice event records.
enum class VoiceEventKind : uint8_t { Start, Pause, Resume, Stop };

/// One command as the mixer performed it.
struct VoiceEvent {
  int64_t frame = 0;  ///< output sample frame where it took effect
  double stamp = 0;   ///< game-clock time it was stamped with
  VoiceEventKind kind = VoiceEventKind::Start;
  int voice = 0;
  int64_t pos = 0;    ///< position in the clip, in sample frames
  uint64_t tag = 0;   ///< the caller's tag of the command
};

struct MixerCommand;

/// The pull-model mixer. The main thread calls the command and Collect functions; one other
/// thread (or the main thread, offline) calls Render.
class Mixer {
 public:
  static constexpr int kMaxVoices = 256;
  static constexpr int kMaxGroups = 32;
  static constexpr int kMaxTails = 64;
  /// Frames of the fade where a playing voice is cut, and of the fade-in of a mid-clip start.
  static constexpr int kFadeFrames = 96;
  /// Frames over which a volume change ramps.
  static constexpr int kRampFrames = 240;

  /// The clock starts at `startFrame` (tests start it above 2^31).
  explicit Mixer(int64_t startFrame = 0);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  /// A free voice, or -1 when all are taken.
  int AllocateVoice();
  /// Stops the voice (with a fade) and returns it to the free list.
  void FreeVoice(int voice);
  /// Plays `clip` from `pos` on frame `due` (a resume when `resume`); restarts a playing voice.
  void Start(int voice, int64_t due, double stamp, std::shared_ptr<const AudioClip> clip, int64_t pos,
             VoiceParams params, bool resume, uint64_t tag = 0);
  void Pause(int voice, int64_t due, double stamp, uint64_t tag = 0);
  void Stop(int voice, int64_t due, double stamp, uint64_t tag = 0);
  /// Volume (ramped), group and loop flag, applied as soon as the mixer sees it.
  void SetParams(int voice, VoiceParams params);

  /// A new group below `parent` (0 = root), or -1 when all are taken.
  int AllocateGroup(int parent);
  void FreeGroup(int group);
  /// Sets a group's volume in decibels (-80 and below is silence), ramped.
  void SetGroupVolume(int group, float decibels, bool ramp = true);

  /// Main thread, once a frame: releases clips the audio side no longer reads and hands over
  /// the voice events (when enabled) in order.
  void Collect(const std::function<void(const VoiceEvent&)>& onEvent = {});
  /// Voice events are recorded while on.
  void SetVoiceEvents(bool on);
  /// Recorded output is copied into a ring that DrainRecorded empties (main thread).
  void SetRecording(bool on);
  /// Hands over recorded frames (interleaved stereo); returns the frames lost to a full ring
  /// since the last call.
  int64_t DrainRecorded(const std::function<void(const float*, size_t frames)>& sink);
  /// Commands dropped because the queue was full (main thread).
  uint64_t droppedCommands() const { return dropped_; }

  /// The next frame Render produces.
  int64_t clock() const { return clockPublished_.load(std::memory_order_acquire); }

  /// Produces `frames` interleaved stereo frames. Audio thread; never allocates, locks or throws.
  void Render(float* out, int frames) noexcept;

  struct State;

 private:
  void Push(MixerCommand& c);
  std::unique_ptr<State> s_;
  std::atomic<int64_t> clockPublished_{0};
  uint64_t seq_ = 0;
  uint64_t dropped_ = 0;
  std::vector<int> freeVoices_;
  std::vector<int> freeGroups_;
  std::vector<int64_t> lastDue_;  // per voice: commands of one voice keep their order
  struct Retained;
  std::unique_ptr<Retained> retained_;
};

/// Game-clock time to output frame. The offset stays fixed while the game clock advances and
/// is re-anchored (the frame's time ↦ now + look-ahead) on the first frame, on every frame in
/// which the game clock stands still and on the first frame after it moves again.
class AudioClockMap {
 public:
  explicit AudioClockMap(int64_t lookAhead = 0) : lookAhead_(lookAhead) {}
  /// Called once a frame with the game time and the output frame that stands for now.
  void BeginFrame(double gameTime, int64_t nowFrame);
  /// The output frame of a stamp.
  int64_t FrameFor(double stamp) const;
  int64_t offset() const { return offset_; }
  int64_t lookAhead() const { return lookAhead_; }
  void SetLookAhead(int64_t frames) { lookAhead_ = frames; }
  /// Forgets the anchor (the next BeginFrame anchors again).
  void Reset() { anchored_ = false; }

 private:
  int64_t lookAhead_;
  int64_t offset_ = 0;
  double lastGameTime_ = 0;
  bool anchored_ = false;
  bool stopped_ = false;  // the game clock stood still in the last frame
};

/// How the engine's mixer is driven.
enum class AudioDriveMode : uint8_t {
  Offline,  ///< rendered on the main thread, each frame the samples of that frame's wall time
  Device,   ///< pulled by an output device on its own thread
};

/// One Engine's mixer service: the mixer, the clock mapping, the voice log and the recorder.
/// Made with its Engine and ended in Engine::Shutdown, right after the audio output closes.
/// Sources send their commands here; AudioSystem drives it every frame.
class AudioEngine {
 public:
  /// Look-ahead when a device pulls the mixer: 60 ms. A loop restart is sent in the first frame
  /// that reaches its due time, so the look-ahead must cover a slow frame (50 ms), a device
  /// buffer and the callbacks' jitter for the restart to start on its sample.
  static constexpr int64_t kDeviceLookAhead = 2880;

  /// The current Engine's (made at first use); std::logic_error when this thread has no engine
  /// or its audio ended.
  static AudioEngine& Instance();
  /// The current Engine's, or nullptr when there is none or its audio has ended (or was never
  /// made: then nothing of it needs undoing).
  static AudioEngine* InstanceIfAlive();
  Mixer& mixer() { return *mixer_; }
  /// Replaces the mixer by a fresh one whose clock starts at `startFrame`; every source
  /// loses its voice (tests, start of a session).
  void Reset(int64_t startFrame = 0);

  /// True while an AudioSystem drives the mixer; commands are sent only then.
  bool attached() const { return attached_; }
  AudioDriveMode mode() const { return mode_; }
  AudioClockMap& clockMap() { return map_; }

  /// Main thread: the frame of a stamp under this frame's mapping.
  int64_t FrameFor(double stamp);
  /// Main thread: the frame of "now" as sources see it (the stamp of the current call).
  int64_t NowFrame();

  /// Writes one JSON line per performed command to `file` (DESIGN's voice log); false with a
  /// log line when it cannot be opened.
  bool StartVoiceLog(const std::filesystem::path& file);
  void StopVoiceLog();
  /// Also hands every voice event to `listener` (tests, benchmarks); nullptr removes it.
  void SetVoiceListener(std::function<void(const VoiceEvent&, const VoiceLogTag&)> listener);
  /// Writes the mixed output to a 32-bit float stereo WAV file; false with a log line when it
  /// cannot be opened. The header is kept valid after every frame.
  bool StartRecording(const std::filesystem::path& file);
  /// Finishes the recording file.
  void StopRecording();
  bool recording() const;
  /// A write to the voice log or the recording that failed (a full disk): that output stopped
  /// there, keeping what it had written whole, and the failure was logged. Returns the first
  /// such failure since the last call and forgets it; empty when there was none.
  std::string TakeWriteFailure();
  /// Also hands the mixed output, in order, to `tap` on the main thread as each frame ends
  /// (frames the mixer's ring lost come as silence); nullptr removes it. Output mixed before
  /// the call never reaches it.
  void SetOutputTap(std::function<void(const float* interleaved, size_t frames)> tap);

  /// Registers the tag of a command; the voice log prints it. Returns the command's tag id.
  uint64_t RegisterTag(const VoiceLogTag& tag);

  /// Frame work (AudioSystem): maps, renders offline, writes logs and the recording.
  void BeginFrame();
  void EndFrame();
  void Attach(AudioDriveMode mode);
  void Detach();
  /// Bumped by Reset; sources holding a voice of an older mixer drop it.
  uint64_t generation() const { return generation_; }
  /// Tells this audio engine from every other one of the process, ended ones too.
  uint64_t id() const { return id_; }

  AudioEngineImpl& impl() { return *impl_; }

  AudioEngine();
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

 private:
  void RecordingFailed();
  std::unique_ptr<Mixer> mixer_;
  AudioClockMap map_;
  AudioDriveMode mode_ = AudioDriveMode::Offline;
  bool attached_ = false;
  uint64_t mappedFrame_ = ~0ull;
  const uint64_t id_;
  uint64_t generation_;  // unique across engines, so no voice of an ended engine passes
  int64_t offlineBase_ = 0;  // mixer frame of wall time 0 when rendering offline
  std::unique_ptr<AudioEngineImpl> impl_;
};

namespace detail {
/// The audio engine `engine` owns, made first when `make`; nullptr for no engine, once
/// Engine::Shutdown ended it, or not yet made.
AudioEngine* EngineAudio(Engine* engine, bool make);
}  // namespace detail

/// The engine system that drives AudioEngine each frame: the clock mapping at input time,
/// offline rendering (Offline mode) and the logs at the end of the frame. It attaches to the
/// current engine's audio when made under one (a backend makes its system before its engine:
/// then at the first frame, or when the backend opens the output).
class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(AudioDriveMode mode);
  ~AudioSystem() override;
  void OnInput() override;
  void OnFrameEnd() override;

 protected:
  /// Attaches to the current engine's audio unless attached to it already; false when there
  /// is none.
  bool EnsureAttached();

 private:
  AudioDriveMode mode_;
  uint64_t attachedTo_ = 0;  // id of the audio engine it attached, 0 for none
};

}  // namespace platform
