#pragma once
// Audio for the game: decoded clips, sound sources and the mixer asset (the mixer itself and
// its service are engine internals, platform/engine/audio/audio_engine.h).
//
// Every time inside the mixer is a 64-bit output sample frame at 48 kHz. The main thread
// stamps each source command with a game-clock time (Tweens::StampTime) and AudioEngine maps
// it to a frame: frame = round(t * 48000) + offset, where the offset is fixed while the game
// clock runs and re-anchored (now + look-ahead) when it starts or resumes after standing
// still. The mixer applies a command on exactly its frame; one that arrives after its frame
// takes effect at once with its clip position advanced by the lateness, so it stays on the
// grid. Render runs on the audio thread (device callback) or on the main thread (offline);
// it never allocates, locks, logs or throws.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene.h"

namespace platform {

/// The mixer's fixed output format: 48 kHz, interleaved stereo float.
inline constexpr int kAudioSampleRate = 48000;
inline constexpr int kAudioChannels = 2;

/// How a clip keeps its samples: 16-bit sources as they are (half the memory and memory
/// traffic of float, and lossless), everything else as float.
enum class ClipFormat : uint8_t { Float32, Int16 };

/// The float value of a 16-bit sample: x * kPcm16Scale, exactly x / 32768.
inline constexpr float kPcm16Scale = 1.f / 32768.f;

/// A view of a clip's interleaved stereo samples in their stored format.
class ClipSamples {
 public:
  ClipSamples() = default;
  ClipSamples(const float* p, size_t count) : p_(p), size_(count), format_(ClipFormat::Float32) {}
  ClipSamples(const int16_t* p, size_t count) : p_(p), size_(count), format_(ClipFormat::Int16) {}
  ClipFormat format() const { return format_; }
  /// Samples (two a frame).
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const void* raw() const { return p_; }
  /// Nullptr unless stored in that format.
  const float* f32() const { return format_ == ClipFormat::Float32 ? static_cast<const float*>(p_) : nullptr; }
  const int16_t* pcm16() const { return format_ == ClipFormat::Int16 ? static_cast<const int16_t*>(p_) : nullptr; }
  /// Sample i as the mixer hears it.
  float operator[](size_t i) const {
    return format_ == ClipFormat::Int16 ? static_cast<float>(static_cast<const int16_t*>(p_)[i]) * kPcm16Scale
                                        : static_cast<const float*>(p_)[i];
  }

 private:
  const void* p_ = nullptr;
  size_t size_ = 0;
  ClipFormat format_ = ClipFormat::Float32;
};

/// A clip of 48 kHz interleaved stereo PCM. A WAV file is validated when loaded (its length is
/// known then) and its samples are read on first use, on the main thread.
class AudioClip {
 public:
  /// Takes interleaved stereo frames at 48 kHz.
  AudioClip(std::string name, std::vector<float> interleavedStereo);
  AudioClip(std::string name, std::vector<int16_t> interleavedStereo);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;
  /// Decodes WAV (PCM 8/16/24/32-bit, float 32/64) or Ogg Vorbis bytes; other rates and
  /// channel counts are converted. Throws LoadError naming `where` when the bytes are not
  /// audio, are truncated or are damaged.
  static std::shared_ptr<AudioClip> Decode(std::span<const uint8_t> bytes, const std::string& name,
                                           const std::string& where);
  /// Opens a file; LoadError naming the file when it is missing or bad. A WAV file's header
  /// is checked against the file's size now and its samples are read on first use.
  static std::shared_ptr<AudioClip> FromFile(const std::filesystem::path& file, const std::string& name);

  /// The resource path it was loaded from (or the name given).
  const std::string& name() const { return name_; }
  /// Length in sample frames.
  int64_t samples() const { return frames_; }
  /// Length in seconds.
  float length() const { return static_cast<float>(lengthSeconds()); }
  double lengthSeconds() const { return static_cast<double>(samples()) / kAudioSampleRate; }
  int frequency() const { return kAudioSampleRate; }
  int channels() const { return kAudioChannels; }
  /// Interleaved stereo frames. The first call on a lazily loaded clip reads them, or waits
  /// for the background read already under way (see Prefetch); when the file can no longer
  /// be read (changed or gone since it was loaded) that is logged once and the view is
  /// empty, so the clip plays as silence of its length. Any thread; the samples never change
  /// once read.
  ClipSamples data() const;
  /// The stored format (known before the samples are read).
  ClipFormat format() const { return format_; }
  /// True once the samples are in memory (or known to be unreadable).
  bool resident() const { return resident_.load(std::memory_order_acquire); }

  /// Reads the samples of those clips that are not resident yet on a worker, one after
  /// another, so that their first use finds them ready. A clip used before the worker reached
  /// it is read there and then (the worker skips it); one the worker is reading is waited
  /// for. Either way it is read once and holds the same samples. Main thread.
  static void Prefetch(std::vector<std::shared_ptr<const AudioClip>> clips);
  /// Waits until every Prefetch so far has finished.
  static void WaitForPrefetch();
  /// How many lazily loaded clips have had their samples read, since the program started.
  static uint64_t SamplesRead();

 private:
  struct Pending;
  AudioClip(std::string name, int64_t frames, ClipFormat format, std::unique_ptr<Pending> pending);
  void ReadPending() const;

  std::string name_;
  int64_t frames_ = 0;
  ClipFormat format_ = ClipFormat::Float32;
  mutable std::atomic<bool> resident_ = true;
  mutable std::mutex reading_;  // held while the samples are read, by whichever thread reads them
  mutable std::vector<float> f32_;
  mutable std::vector<int16_t> pcm16_;
  mutable std::unique_ptr<Pending> pending_;
};

template <>
struct AssetLoader<AudioClip> {
  static std::vector<std::string> Extensions();
  static std::shared_ptr<AudioClip> Load(const std::filesystem::path& file, const std::string& logicalPath);
};

/// Loads a clip by resource path; throws LoadError naming the path when it is missing, not
/// audio or damaged.
std::shared_ptr<const AudioClip> LoadAudioClip(std::string_view path);
/// Starts reading, in the background, every clip (.wav or .ogg) directly in a resource folder
/// (AudioClip::Prefetch); a folder that is missing or refused is logged and skipped.
void PrefetchAudioClips(std::string_view folder);

class AudioMixer;
class Mixer;
struct AudioEngineImpl;
class AudioEngine;

/// An output group of a mixer asset: its volume multiplies every source routed to it and
/// every group below it.
class AudioMixerGroup {
 public:
  const std::string& name() const { return name_; }
  /// The mixer's group index of this group on the current engine's mixer (binding the asset
  /// to that mixer first when it was bound to another engine's, or to none).
  int index() const;
  AudioMixer& mixer() const { return *mixer_; }
  /// The parent group, or nullptr for a top group.
  AudioMixerGroup* parent() const { return parent_; }

 private:
  friend class AudioMixer;
  std::string name_;
  int index_ = 0;
  AudioMixer* mixer_ = nullptr;
  AudioMixerGroup* parent_ = nullptr;
};

/// A mixer asset (JSON): a tree of groups and exposed parameters, each driving the volume of
/// one group in decibels. Changes ramp over a few milliseconds on the running mixer.
///
///   {"groups": [{"name": "Master"}, {"name": "Music", "parent": "Master", "volume": 0}],
///    "exposed": {"MusicVolume": "Music"}}
class AudioMixer {
 public:
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;
  /// Parses and binds the groups to the current engine's mixer; LoadError naming `path` and the
  /// element. An asset outlives engines (the resource cache keeps it): on first use under another
  /// engine it binds to that engine's mixer, with its current parameter values.
  static std::shared_ptr<AudioMixer> FromJson(std::string_view json, const std::string& path);

  const std::string& name() const { return name_; }
  /// Sets an exposed parameter in decibels; false when no parameter has this name.
  bool SetFloat(std::string_view parameter, float decibels);
  /// Reads an exposed parameter; false (out untouched) when no parameter has this name.
  bool GetFloat(std::string_view parameter, float& out) const;
  /// The group with this exact name, or nullptr.
  AudioMixerGroup* FindGroup(std::string_view groupName) const;
  const std::vector<std::unique_ptr<AudioMixerGroup>>& groups() const { return groups_; }

 private:
  AudioMixer() = default;
  friend class AudioEngine;
  friend struct AudioEngineImpl;
  friend class AudioMixerGroup;
  void Bind(Mixer& mixer);
  void Unbind(Mixer& mixer);
  /// Binds to the current engine's audio when not bound to it; false when there is none.
  bool EnsureBound();
  /// Its audio engine ended: bound to none.
  void Forget();
  struct Exposed {
    std::string name;
    AudioMixerGroup* group;
    float value;
  };
  std::string name_;
  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
  std::vector<Exposed> exposed_;
  std::vector<float> volumes_;  // authored group volumes, dB
  AudioEngine* boundTo_ = nullptr;  // cleared by that audio engine as it ends
};

template <>
struct AssetLoader<AudioMixer> {
  static std::vector<std::string> Extensions();
  static std::shared_ptr<AudioMixer> Load(const std::filesystem::path& file, const std::string& logicalPath);
};

/// Per-voice settings that are not stamped.
struct VoiceParams {
  float volume = 1;
  int group = 0;  ///< 0 is the root (gain 1)
  bool loop = false;
};

/// Who a voice-log line is about: a character's slot and beat, or -1 and the resource path.
struct VoiceLogTag {
  int slot = -1;
  std::string beat;
  int clip = 0;
};

/// A sound source on a scene object: clip, time, play, pause, stop, loop, volume and output
/// group. Every command is stamped with Tweens::StampTime(). Template fields: "clip" (resource
/// path), "loop", "volume", "playOnAwake", "output" ("<mixer path>/<group name>").
class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  /// A different clip stops the source and rewinds it.
  void SetClip(std::shared_ptr<const AudioClip> clip);
  /// Playback position in seconds; while playing it follows the output.
  float time() const { return static_cast<float>(static_cast<double>(timeSamples()) / kAudioSampleRate); }
  /// Seeks; while playing the voice jumps there on the stamp's frame. Clamped to the clip.
  void SetTime(float seconds);
  int64_t timeSamples() const;
  void SetTimeSamples(int64_t frames);
  /// On a paused source resumes at the paused position; otherwise starts at `time`
  /// (a playing source restarts from the last time set, else from the start).
  void Play();
  void Pause();
  /// Resumes a paused source; otherwise nothing.
  void UnPause();
  void Stop();
  bool isPlaying() const;
  bool loop() const { return params_.loop; }
  void SetLoop(bool on);
  float volume() const { return params_.volume; }
  void SetVolume(float v);
  bool playOnAwake = false;
  AudioMixerGroup* outputAudioMixerGroup() const { return group_; }
  /// Routes the source to a group (nullptr: the root).
  void SetOutputAudioMixerGroup(AudioMixerGroup* group);
  /// What the voice log says about this source's next commands.
  void SetVoiceLogTag(VoiceLogTag tag);
  const VoiceLogTag& voiceLogTag() const { return tag_; }

  void Deserialize(Fields& fields) override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroyed() override;

 private:
  enum class State : uint8_t { Stopped, Playing, Paused };
  bool EnsureVoice();
  void StartAt(int64_t pos, bool resume);
  int64_t PositionAt(int64_t frame) const;
  void RefreshEnded() const;
  void SendParams();
  uint64_t Tag();

  std::shared_ptr<const AudioClip> clip_;
  std::shared_ptr<AudioMixer> mixerRef_;  // keeps the asset of group_ alive
  AudioMixerGroup* group_ = nullptr;
  VoiceParams params_;
  VoiceLogTag tag_;
  int voice_ = -1;
  uint64_t voiceGeneration_ = 0;
  mutable State state_ = State::Stopped;
  int64_t startFrame_ = 0;   // output frame where the current play began
  int64_t startPos_ = 0;     // clip position at startFrame_
  int64_t pausedPos_ = 0;
  int64_t cuePos_ = 0;       // position the next Play starts from
};

/// Registers the audio component types by name ("AudioSource").
void RegisterAudioComponents();

/// The mix as it is played: hands the mixer's output, in order, to `tap` on the main thread at
/// the end of every frame (frames the mixer could not keep come as silence); nullptr removes
/// it, handing over the last frames first. Returns the output frame the tap begins near.
int64_t TapMixedOutput(std::function<void(const float* interleaved, size_t frames)> tap);

}  // namespace platform
