// The sound-source component: main-thread state mirrors the voice, commands go to the mixer.
#include <algorithm>

#include "platform/engine/audio/audio_engine.h"
#include "platform/log.h"
#include "platform/tween.h"

namespace platform {

// Plays one clip through a mixer voice while keeping its own account of state and position on the
// main thread. Position is never read back from the mixer: it is worked out from the frame and
// offset noted at the last start, and a clip's end is noticed only when a method asks. Starting,
// pausing and stopping turn a time stamp into a frame and send it to the mixer with the voice
// index. That index counts only while the engine's generation matches the one stored with it.
AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
  if (voice_ < 0) return;
  if (auto* e = AudioEngine::InstanceIfAlive(); e && voiceGeneration_ == e->generation()) e->mixer().FreeVoice(voice_);
}

// Allocates on first need, and again when the generation has changed. After a failed allocation
// voice_ stays negative, so the next call tries again.
bool AudioSource::EnsureVoice() {
  auto& e = AudioEngine::Instance();
  if (!e.attached()) return false;
  if (voice_ >= 0 && voiceGeneration_ == e.generation()) return true;
  voice_ = e.mixer().AllocateVoice();
  voiceGeneration_ = e.generation();
  if (voice_ < 0) {
    Log::Error("audio: every voice is in use; '" + (clip_ ? clip_->name() : std::string("?")) + "' stays silent");
    return false;
  }
  return true;
}

// Works on a copy, so a beat filled in from the clip's name is not kept and follows later clip
// changes.
uint64_t AudioSource::Tag() {
  VoiceLogTag t = tag_;
  if (t.beat.empty() && clip_) t.beat = clip_->name();
  return AudioEngine::Instance().RegisterTag(t);
}

// With startPos_ 900, startFrame_ 5000 and a 1000-frame clip, frame 5300 gives 1200: 200 when
// looping, otherwise held at 1000. A frame before startFrame_ counts as no progress.
int64_t AudioSource::PositionAt(int64_t frame) const {
  const int64_t len = clip_ ? clip_->samples() : 0;
  int64_t p = startPos_ + std::max<int64_t>(0, frame - startFrame_);
  if (len <= 0) return 0;
  if (params_.loop) return p % len;
  return std::min(p, len);
}

// Turns Playing into Stopped once the computed position reaches the clip's length; nothing is sent
// to the mixer. Methods that branch on state_ call this first, or they could act on a sound that
// has already run out.
void AudioSource::RefreshEnded() const {
  if (state_ != State::Playing || params_.loop || !clip_) return;
  if (PositionAt(AudioEngine::Instance().NowFrame()) >= clip_->samples()) state_ = State::Stopped;
}

void AudioSource::StartAt(int64_t pos, bool resume) {
  auto& e = AudioEngine::Instance();
  const double stamp = Tweens::StampTime();
  const int64_t now = e.FrameFor(stamp);
  // Set before the voice is sought, so a source without one still advances and ends on time, only
  // silently.
  state_ = State::Playing;
  startFrame_ = now;
  startPos_ = pos;
  if (!EnsureVoice()) return;
  VoiceParams p = params_;
  p.group = group_ ? group_->index() : 0;
  e.mixer().Start(voice_, now, stamp, clip_, pos, p, resume, Tag());
}

void AudioSource::Play() {
  if (!clip_) return;
  if (!isActiveAndEnabled()) {
    Log::Info("audio: cannot play the inactive source on '" + gameObject().name() + "'");
    return;
  }
  RefreshEnded();
  if (state_ == State::Paused) {
    StartAt(pausedPos_, true);
  } else {
    StartAt(cuePos_, false);
  }
  // A cue set while stopped serves one Play; the next starts from the beginning.
  cuePos_ = 0;
}

void AudioSource::Pause() {
  RefreshEnded();
  if (state_ != State::Playing) return;
  auto& e = AudioEngine::Instance();
  const double stamp = Tweens::StampTime();
  const int64_t at = e.FrameFor(stamp);
  pausedPos_ = PositionAt(at);
  state_ = State::Paused;
  // Testing voice_ first keeps a source that never got a voice from claiming one just to pause it.
  if (voice_ >= 0 && EnsureVoice()) e.mixer().Pause(voice_, at, stamp, Tag());
}

void AudioSource::UnPause() {
  if (state_ == State::Paused && isActiveAndEnabled()) StartAt(pausedPos_, true);
}

void AudioSource::Stop() {
  RefreshEnded();
  // Paused counts as on, so its voice is stopped too; a clip that already ran out sends no
  // command.
  const bool wasOn = state_ != State::Stopped;
  state_ = State::Stopped;
  pausedPos_ = 0;
  cuePos_ = 0;
  if (!wasOn || voice_ < 0 || !EnsureVoice()) return;
  auto& e = AudioEngine::Instance();
  const double stamp = Tweens::StampTime();
  e.mixer().Stop(voice_, e.FrameFor(stamp), stamp, Tag());
}

bool AudioSource::isPlaying() const {
  RefreshEnded();
  return state_ == State::Playing;
}

int64_t AudioSource::timeSamples() const {
  RefreshEnded();
  switch (state_) {
    case State::Playing: return PositionAt(AudioEngine::Instance().NowFrame());
    case State::Paused: return pausedPos_;
    case State::Stopped: return cuePos_;
  }
  return 0;
}

void AudioSource::SetTime(float seconds) {
  SetTimeSamples(static_cast<int64_t>(std::llround(static_cast<double>(seconds) * kAudioSampleRate)));
}

void AudioSource::SetTimeSamples(int64_t frames) {
  const int64_t len = clip_ ? clip_->samples() : 0;
  // The last frame is the furthest target: 50000 in a 48000-frame clip becomes 47999. Without a
  // clip the result is 0.
  frames = std::clamp<int64_t>(frames, 0, std::max<int64_t>(0, len - 1));
  RefreshEnded();
  cuePos_ = frames;
  if (state_ == State::Playing) {
    StartAt(frames, false);
  } else if (state_ == State::Paused) {
    pausedPos_ = frames;
  }
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  if (clip == clip_) return;
  // Must come before the swap, because Stop judges the end and names the log tag by the old clip.
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetLoop(bool on) {
  if (params_.loop == on) return;
  if (state_ == State::Playing && clip_) {
    // Re-base so the position stays continuous under the new rule.
    const int64_t now = AudioEngine::Instance().NowFrame();
    // Computed while startFrame_ and params_.loop still hold their old values. A 1000-frame loop
    // 2300 frames in is at 300; without this, switching the loop off would put it at 1000, its
    // end.
    startPos_ = PositionAt(now);
    startFrame_ = now;
  }
  params_.loop = on;
  SendParams();
}

void AudioSource::SetVolume(float v) {
  params_.volume = std::clamp(v, 0.f, 1.f);
  SendParams();
}

// Only the pointer is kept, so the group must outlive its use here.
void AudioSource::SetOutputAudioMixerGroup(AudioMixerGroup* group) {
  group_ = group;
  SendParams();
}

// Without a current voice there is nothing to update: StartAt passes the full parameters anyway.
void AudioSource::SendParams() {
  auto& e = AudioEngine::Instance();
  if (voice_ < 0 || !e.attached() || voiceGeneration_ != e.generation()) return;
  VoiceParams p = params_;
  p.group = group_ ? group_->index() : 0;
  e.mixer().SetParams(voice_, p);
}

void AudioSource::SetVoiceLogTag(VoiceLogTag tag) { tag_ = std::move(tag); }

void AudioSource::Deserialize(Fields& fields) {
  std::string clipPath;
  fields.Read("clip", clipPath);
  if (!clipPath.empty()) {
    try {
      clip_ = LoadAudioClip(clipPath);
    } catch (const LoadError& e) {
      throw LoadError(fields.Where() + ": AudioSource.clip: " + e.what());
    }
  }
  bool loop = params_.loop;
  fields.Read("loop", loop);
  params_.loop = loop;
  float volume = params_.volume;
  fields.Read("volume", volume);
  // Written as a negated range so that NaN is refused as well.
  if (!(volume >= 0.f && volume <= 1.f)) throw LoadError(fields.Where() + ": AudioSource.volume must be within 0..1");
  params_.volume = volume;
  fields.Read("playOnAwake", playOnAwake);
  std::string output;
  fields.Read("output", output);
  if (!output.empty()) {
    // Splitting at the last slash lets the mixer path contain slashes: "a/b/c" means group "c" of
    // mixer "a/b".
    const auto slash = output.find_last_of('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == output.size())
      throw LoadError(fields.Where() + ": AudioSource.output \"" + output + "\" must be \"<mixer path>/<group>\"");
    const std::string mixerPath = output.substr(0, slash);
    auto mixer = Resources::Load<AudioMixer>(mixerPath);
    if (!mixer) throw LoadError(fields.Where() + ": AudioSource.output: no mixer \"" + mixerPath + "\"");
    group_ = mixer->FindGroup(output.substr(slash + 1));
    if (!group_)
      throw LoadError(fields.Where() + ": AudioSource.output: mixer \"" + mixerPath + "\" has no group \"" +
                      output.substr(slash + 1) + "\"");
    mixerRef_ = std::move(mixer);
  }
}

void AudioSource::OnActivate() {
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDeactivate() { Stop(); }

void AudioSource::OnDestroyed() {
  Stop();
  auto* e = AudioEngine::InstanceIfAlive();
  if (e && voice_ >= 0 && voiceGeneration_ == e->generation()) e->mixer().FreeVoice(voice_);
  // Keeps the destructor from freeing the same voice again.
  voice_ = -1;
}

void RegisterAudioComponents() { ComponentRegistry::Instance().Register<AudioSource>("AudioSource"); }

}  // namespace platform
