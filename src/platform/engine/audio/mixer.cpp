// The real-time mixer. Everything reached from Render lives in State, sized at construction.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

#include "platform/engine/audio/audio_engine.h"
#include "platform/engine/audio/spsc.h"

namespace platform {

using audio_detail::SpscRing;

struct MixerCommand {
  enum Type : uint8_t { Start, Pause, Stop, Params, Release, GroupSet };
  Type type = Start;
  bool resume = false;
  int target = 0;  // voice, or group for GroupSet
  int64_t due = 0;
  double stamp = 0;
  const void* data = nullptr;
  ClipFormat format = ClipFormat::Float32;
  int64_t frames = 0;
  int64_t pos = 0;
  VoiceParams params;
  int groupParent = 0;
  float groupGain = 1;
  bool groupUsed = true;
  bool ramp = true;
  uint64_t tag = 0;
  uint64_t seq = 0;
};

namespace {

// Frames mixed per pass over the voices: long enough that each voice reads a few kilobytes in a
// row, short enough that the block stays in the first-level cache.
constexpr int kChunk = 512;
constexpr size_t kQueueSize = 16384;
constexpr int kPendingMax = 8192;
constexpr size_t kEventRing = 16384;
constexpr size_t kRecordRing = size_t(1) << 21;  // floats: about 21 s of stereo
constexpr float kLimitThreshold = 0.95f;

struct Ramp {
  float value = 1, target = 1, step = 0;
  int left = 0;
  void Set(float t, int frames) {
    target = t;
    if (frames <= 0 || t == value) {
      value = t;
      step = 0;
      left = 0;
    } else {
      step = (t - value) / static_cast<float>(frames);
      left = frames;
    }
  }
  float Advance(int n) {
    if (left == 0) return value;
    if (n >= left) {
      value = target;
      left = 0;
      step = 0;
    } else {
      value += step * static_cast<float>(n);
      left -= n;
    }
    return value;
  }
};

// A stored sample as float: 16-bit samples are widened here, in the mixing loop, so a clip
// costs half the memory traffic of float; x * 2^-15 is exact, so the output is bit for bit
// what a float copy of the clip gives.
inline float Sample(float x) { return x; }
inline float Sample(int16_t x) { return static_cast<float>(x) * kPcm16Scale; }

// The hot loop: both channels share the gain, so the interleaved frames are one run of samples.
// Fixed-size inner blocks let the compiler use full vector registers; on x86-64 an AVX2 copy is
// picked at load time where the processor has it (the same arithmetic, so the same output).
// Not under the sanitizers: the load-time resolver runs before their runtime is set up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define LC_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LC_VECTOR_CLONES
#endif

LC_VECTOR_CLONES void AddScaled(float* __restrict dst, const float* __restrict src, int count, float g) {
  int k = 0;
  for (; k + 16 <= count; k += 16)
    for (int j = 0; j < 16; ++j) dst[k + j] += g * src[k + j];
  for (; k < count; ++k) dst[k] += g * src[k];
}

// g * (x * 2^-15) == (g * 2^-15) * x for any audible gain, so widening costs no extra multiply.
LC_VECTOR_CLONES void AddScaled(float* __restrict dst, const int16_t* __restrict src, int count, float g) {
  const float gs = g * kPcm16Scale;
  int k = 0;
  for (; k + 16 <= count; k += 16)
    for (int j = 0; j < 16; ++j) dst[k + j] += gs * static_cast<float>(src[k + j]);
  for (; k < count; ++k) dst[k] += gs * static_cast<float>(src[k]);
}

// Largest magnitude of `count` floats, in lanes so the compiler vectorises it.
float Peak(const float* x, int count) {
  float lane[16] = {};
  int k = 0;
  for (; k + 16 <= count; k += 16)
    for (int j = 0; j < 16; ++j) {
      const float a = std::fabs(x[k + j]);
      lane[j] = lane[j] < a ? a : lane[j];
    }
  float peak = 0;
  for (; k < count; ++k) peak = std::max(peak, std::fabs(x[k]));
  for (float l : lane) peak = std::max(peak, l);
  return peak;
}

// A playing stream of clip frames with an envelope; voices and fading tails share it.
struct Stream {
  const void* data = nullptr;
  ClipFormat format = ClipFormat::Float32;
  int64_t frames = 0;
  int64_t pos = 0;
  bool active = false;
  bool loop = false;
  float env = 1, envStep = 0, envTarget = 1;
  int envLeft = 0;

  void FadeIn() {
    env = 0;
    envTarget = 1;
    envStep = 1.f / Mixer::kFadeFrames;
    envLeft = Mixer::kFadeFrames;
  }
  void FadeOut() {
    envTarget = 0;
    envStep = -env / Mixer::kFadeFrames;
    envLeft = Mixer::kFadeFrames;
  }

  // Adds n frames into out with a gain going linearly from g0 towards g1 over the chunk.
  void MixInto(float* out, int n, float g0, float g1) {
    if (format == ClipFormat::Int16) {
      MixRun(static_cast<const int16_t*>(data), out, n, g0, g1);
    } else {
      MixRun(static_cast<const float*>(data), out, n, g0, g1);
    }
  }

  template <class T>
  void MixRun(const T* samples, float* out, int n, float g0, float g1) {
    const float slope = (g1 - g0) / static_cast<float>(n);
    int i = 0;
    while (i < n && active) {
      const int m = static_cast<int>(std::min<int64_t>(n - i, frames - pos));
      const T* src = samples + 2 * pos;
      float* dst = out + 2 * i;
      if (envLeft == 0 && env == 1.f && g0 == g1) {
        AddScaled(dst, src, 2 * m, g0);
      } else {
        for (int k = 0; k < m; ++k) {
          if (envLeft > 0) {
            env += envStep;
            if (--envLeft == 0) env = envTarget;
          }
          const float g = (g0 + slope * static_cast<float>(i + k)) * env;
          dst[2 * k] += g * Sample(src[2 * k]);
          dst[2 * k + 1] += g * Sample(src[2 * k + 1]);
        }
      }
      pos += m;
      i += m;
      if (pos >= frames) {
        if (loop) {
          pos = 0;
        } else {
          active = false;
        }
      }
      if (envLeft == 0 && env == 0.f) active = false;
    }
  }
};

struct Voice {
  Stream s;
  Ramp gain;
  int group = 0;
  int64_t played = 0;  // frames produced since the last start
  uint64_t clipSeq = 0;  // command whose clip it reads; 0 = none
  int64_t endedAt = -1;  // output frame on which its clip last ran out; -1: not since its start
};

struct Tail {
  Stream s;
  float gain = 1;
  int group = 0;
  int voice = 0;
  uint64_t clipSeq = 0;
};

struct Group {
  bool used = false;
  int parent = 0;
  Ramp gain;
};

}  // namespace

struct Mixer::State {
  SpscRing<MixerCommand> queue{kQueueSize};
  SpscRing<VoiceEvent> events{kEventRing};
  SpscRing<float> record{kRecordRing};
  std::atomic<bool> eventsOn{false};
  std::atomic<bool> recordOn{false};
  std::atomic<uint64_t> eventsLost{0};
  std::atomic<int64_t> recordLost{0};
  std::atomic<uint64_t> lastDrained{0};
  std::unique_ptr<std::atomic<uint64_t>[]> live{new std::atomic<uint64_t>[kMaxVoices]};

  // Audio-thread data.
  int64_t clock = 0;
  Voice voices[kMaxVoices];
  Tail tails[kMaxTails];
  Group groups[kMaxGroups];
  std::vector<MixerCommand> pending;  // sorted by (due, seq) descending; capacity fixed
  uint64_t liveTmp[kMaxVoices];
  int voiceEnd = 0;  // one past the highest voice ever started
  // Attenuation 1 - gain, kept on its own: near unity, 1 - (1 - g) * r rounds back to the same
  // gain for ever once the step falls below half an ulp of 1.
  float limiterAtten = 0;
  float limiterRelease = 0;
  uint64_t drained = 0;

  void Emit(VoiceEventKind kind, const MixerCommand& c, int64_t pos) {
    if (!eventsOn.load(std::memory_order_relaxed)) return;
    VoiceEvent e;
    e.frame = clock;
    e.stamp = c.stamp;
    e.kind = kind;
    e.voice = c.target;
    e.pos = pos;
    e.tag = c.tag;
    if (!events.Push(e)) eventsLost.fetch_add(1, std::memory_order_relaxed);
  }

  void CutToTail(int index) {
    Voice& v = voices[index];
    if (!v.s.active || v.played == 0) return;
    Tail* slot = nullptr;
    for (auto& t : tails)
      if (!t.s.active) {
        slot = &t;
        break;
      }
    if (!slot) return;  // every tail busy: this one is cut without a fade
    slot->s = v.s;
    slot->s.FadeOut();
    slot->gain = v.gain.value;
    slot->group = v.group;
    slot->voice = index;
    slot->clipSeq = v.clipSeq;
  }

  void Insert(const MixerCommand& c) {
    auto later = [](const MixerCommand& a, const MixerCommand& b) {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    };
    auto it = std::upper_bound(pending.begin(), pending.end(), c, later);
    pending.insert(it, c);  // capacity reserved: no allocation
  }

  void ApplyGroup(const MixerCommand& c) {
    if (c.target <= 0 || c.target >= kMaxGroups) return;
    Group& g = groups[c.target];
    g.used = c.groupUsed;
    if (c.groupParent >= 0) g.parent = c.groupParent;
    g.gain.Set(c.groupGain, c.ramp ? kRampFrames : 0);
  }

  void Drain() {
    while (static_cast<int>(pending.size()) < kPendingMax) {
      MixerCommand c;
      if (!queue.Pop(c)) break;
      drained = c.seq;
      if (c.type == MixerCommand::GroupSet) {
        ApplyGroup(c);
      } else {
        Insert(c);
      }
    }
    lastDrained.store(drained, std::memory_order_relaxed);
  }

  void Apply(const MixerCommand& c) {
    if (c.target < 0 || c.target >= kMaxVoices) return;
    Voice& v = voices[c.target];
    const int64_t late = clock - c.due;  // >= 0
    switch (c.type) {
      case MixerCommand::Start: {
        voiceEnd = std::max(voiceEnd, c.target + 1);
        CutToTail(c.target);
        v.s.data = c.data;
        v.s.format = c.format;
        v.s.frames = c.frames;
        v.s.loop = c.params.loop;
        int64_t pos = c.pos + late;
        if (v.s.loop && c.frames > 0) pos %= c.frames;
        v.s.pos = pos;
        v.s.active = c.frames > 0 && pos < c.frames;
        v.s.env = 1;
        v.s.envLeft = 0;
        v.s.envTarget = 1;
        // Only a replay from the top on the very frame the voice's clip ran out continues
        // what was playing (a loop boundary); any other start would step from silence or from
        // the middle of a sound, so it fades in.
        if (pos > 0 || v.endedAt != clock) v.s.FadeIn();
        v.endedAt = -1;
        v.gain.Set(c.params.volume, 0);
        v.group = c.params.group;
        v.played = 0;
        v.clipSeq = c.seq;
        Emit(c.resume ? VoiceEventKind::Resume : VoiceEventKind::Start, c, pos);
        break;
      }
      case MixerCommand::Pause:
      case MixerCommand::Stop:
      case MixerCommand::Release: {
        int64_t at = v.s.pos;
        if (v.s.active) {
          at -= std::min(late, v.played);
          if (at < 0) at = v.s.loop && v.s.frames > 0 ? (at % v.s.frames + v.s.frames) % v.s.frames : 0;
        }
        CutToTail(c.target);
        v.s.active = false;
        v.s.pos = at;
        v.clipSeq = 0;
        if (c.type == MixerCommand::Pause) Emit(VoiceEventKind::Pause, c, at);
        if (c.type == MixerCommand::Stop) Emit(VoiceEventKind::Stop, c, at);
        break;
      }
      case MixerCommand::Params:
        v.gain.Set(c.params.volume, kRampFrames);
        v.group = c.params.group;
        v.s.loop = c.params.loop;
        break;
      case MixerCommand::GroupSet:
        break;
    }
  }

  // A start, pause or stop followed on the same sample by another one for its voice has no
  // effect and is not performed (a seek then a play, a stop then a play). A release ends the
  // owner's say: what the owner did before it stands, and is logged with the owner's tag, even
  // when the voice's next owner starts on that same sample.
  bool Superseded(const MixerCommand& c) const {
    if (c.type != MixerCommand::Start && c.type != MixerCommand::Pause && c.type != MixerCommand::Stop) return false;
    for (auto it = pending.rbegin(); it != pending.rend() && it->due <= clock; ++it) {
      if (it->target != c.target) continue;
      if (it->type == MixerCommand::Release) return false;
      if (it->type == MixerCommand::Start || it->type == MixerCommand::Pause || it->type == MixerCommand::Stop) return true;
    }
    return false;
  }

  // Gains ramp linearly over a chunk; a chunk ends where a ramp does, so every ramp takes
  // exactly its frames.
  int UntilRampsEnd(int n) const {
    for (int i = 1; i < kMaxGroups; ++i)
      if (groups[i].used && groups[i].gain.left > 0) n = std::min(n, groups[i].gain.left);
    for (int i = 0; i < voiceEnd; ++i)
      if (voices[i].s.active && voices[i].gain.left > 0) n = std::min(n, voices[i].gain.left);
    return n;
  }

  void MixChunk(float* out, int n) {
    std::memset(out, 0, sizeof(float) * 2 * n);
    // Own gains first, then products along the parent chain (in a second array pass).
    float own0[kMaxGroups], own1[kMaxGroups];
    own0[0] = own1[0] = 1;
    for (int i = 1; i < kMaxGroups; ++i) {
      if (!groups[i].used) {
        own0[i] = own1[i] = 1;
        continue;
      }
      own0[i] = groups[i].gain.value;
      own1[i] = groups[i].gain.Advance(n);
    }
    float chain0[kMaxGroups], chain1[kMaxGroups];
    for (int i = 0; i < kMaxGroups; ++i) {
      float a = 1, b = 1;
      int p = i;
      for (int depth = 0; p > 0 && p < kMaxGroups && depth < kMaxGroups; ++depth) {
        a *= own0[p];
        b *= own1[p];
        p = groups[p].used ? groups[p].parent : 0;
      }
      chain0[i] = a;
      chain1[i] = b;
    }
    auto groupOf = [](int g) { return g > 0 && g < kMaxGroups ? g : 0; };
    for (int i = 0; i < voiceEnd; ++i) {
      Voice& v = voices[i];
      if (!v.s.active) continue;
      const int g = groupOf(v.group);
      const float v0 = v.gain.value;
      const float v1 = v.gain.Advance(n);
      const int64_t from = v.s.pos;
      v.s.MixInto(out, n, v0 * chain0[g], v1 * chain1[g]);
      v.played += n;
      if (!v.s.active) {
        v.clipSeq = 0;
        if (v.s.pos >= v.s.frames) v.endedAt = clock + (v.s.frames - from);
      }
    }
    for (auto& t : tails) {
      if (!t.s.active) continue;
      const int g = groupOf(t.group);
      t.s.MixInto(out, n, t.gain * chain0[g], t.gain * chain1[g]);
    }
    Limit(out, n);
  }

  // Instant attack, exponential release: the output never exceeds the threshold, and a mix
  // that stays below it passes bit for bit.
  void Limit(float* out, int n) {
    if (limiterAtten == 0.f && Peak(out, 2 * n) <= kLimitThreshold) return;
    for (int i = 0; i < n; ++i) {
      float& l = out[2 * i];
      float& r = out[2 * i + 1];
      const float peak = std::max(std::fabs(l), std::fabs(r));
      float a = limiterAtten * limiterRelease;
      if (a < 1e-6f) a = 0;
      float g = 1 - a;
      if (peak * g > kLimitThreshold) {
        g = kLimitThreshold / peak;
        a = 1 - g;
      }
      limiterAtten = a;
      l *= g;
      r *= g;
    }
  }

  void PublishLive() {
    const uint64_t base = drained + 1;
    for (int i = 0; i < kMaxVoices; ++i) liveTmp[i] = i < voiceEnd && voices[i].clipSeq ? std::min(base, voices[i].clipSeq) : base;
    for (auto& t : tails)
      if (t.s.active) liveTmp[t.voice] = std::min(liveTmp[t.voice], t.clipSeq);
    for (auto& c : pending)
      if (c.type == MixerCommand::Start) liveTmp[c.target] = std::min(liveTmp[c.target], c.seq);
    for (int i = 0; i < kMaxVoices; ++i) live[i].store(liveTmp[i], std::memory_order_release);
  }
};

struct Mixer::Retained {
  std::deque<std::pair<uint64_t, std::shared_ptr<const AudioClip>>> perVoice[kMaxVoices];
};

Mixer::Mixer(int64_t startFrame) : s_(std::make_unique<State>()), retained_(std::make_unique<Retained>()) {
  s_->clock = startFrame;
  s_->pending.reserve(kPendingMax + 1);
  s_->limiterRelease = std::exp(-1.f / (0.08f * kAudioSampleRate));
  for (int i = 0; i < kMaxVoices; ++i) s_->live[i].store(1, std::memory_order_relaxed);
  clockPublished_.store(startFrame, std::memory_order_release);
  for (int i = kMaxVoices - 1; i >= 0; --i) freeVoices_.push_back(i);
  for (int i = kMaxGroups - 1; i >= 1; --i) freeGroups_.push_back(i);
  lastDue_.assign(kMaxVoices, std::numeric_limits<int64_t>::min());
}

Mixer::~Mixer() = default;

void Mixer::Push(MixerCommand& c) {
  c.seq = ++seq_;
  if (c.type != MixerCommand::GroupSet && c.target >= 0 && c.target < kMaxVoices) {
    c.due = std::max(c.due, lastDue_[c.target]);
    lastDue_[c.target] = c.due;
  }
  if (!s_->queue.Push(c)) ++dropped_;
}

int Mixer::AllocateVoice() {
  if (freeVoices_.empty()) return -1;
  const int v = freeVoices_.back();
  freeVoices_.pop_back();
  return v;
}

void Mixer::FreeVoice(int voice) {
  if (voice < 0 || voice >= kMaxVoices) return;
  MixerCommand c;
  c.type = MixerCommand::Release;
  c.target = voice;
  c.due = std::numeric_limits<int64_t>::min();
  Push(c);
  freeVoices_.push_back(voice);
}

void Mixer::Start(int voice, int64_t due, double stamp, std::shared_ptr<const AudioClip> clip, int64_t pos,
                  VoiceParams params, bool resume, uint64_t tag) {
  if (voice < 0 || voice >= kMaxVoices || !clip) return;
  MixerCommand c;
  c.type = MixerCommand::Start;
  c.target = voice;
  c.due = due;
  c.stamp = stamp;
  // Reads a lazily loaded clip here, on the main thread, never on the audio side. A clip whose
  // file became unreadable has no samples and plays as silence.
  const ClipSamples samples = clip->data();
  c.data = samples.raw();
  c.format = samples.format();
  c.frames = static_cast<int64_t>(samples.size() / 2);
  c.pos = std::max<int64_t>(0, pos);
  c.params = params;
  c.resume = resume;
  c.tag = tag;
  Push(c);
  auto& list = retained_->perVoice[voice];
  if (!list.empty() && list.back().second == clip) {
    list.back().first = c.seq;
  } else {
    list.emplace_back(c.seq, std::move(clip));
  }
}

void Mixer::Pause(int voice, int64_t due, double stamp, uint64_t tag) {
  MixerCommand c;
  c.type = MixerCommand::Pause;
  c.target = voice;
  c.due = due;
  c.stamp = stamp;
  c.tag = tag;
  Push(c);
}

void Mixer::Stop(int voice, int64_t due, double stamp, uint64_t tag) {
  MixerCommand c;
  c.type = MixerCommand::Stop;
  c.target = voice;
  c.due = due;
  c.stamp = stamp;
  c.tag = tag;
  Push(c);
}

void Mixer::SetParams(int voice, VoiceParams params) {
  MixerCommand c;
  c.type = MixerCommand::Params;
  c.target = voice;
  c.due = std::numeric_limits<int64_t>::min();
  c.params = params;
  Push(c);
}

int Mixer::AllocateGroup(int parent) {
  if (freeGroups_.empty()) return -1;
  const int g = freeGroups_.back();
  freeGroups_.pop_back();
  MixerCommand c;
  c.type = MixerCommand::GroupSet;
  c.target = g;
  c.groupParent = parent;
  c.groupGain = 1;
  c.ramp = false;
  Push(c);
  return g;
}

void Mixer::FreeGroup(int group) {
  if (group <= 0 || group >= kMaxGroups) return;
  MixerCommand c;
  c.type = MixerCommand::GroupSet;
  c.target = group;
  c.groupUsed = false;
  c.ramp = false;
  Push(c);
  freeGroups_.push_back(group);
}

void Mixer::SetGroupVolume(int group, float decibels, bool ramp) {
  if (group <= 0 || group >= kMaxGroups) return;
  MixerCommand c;
  c.type = MixerCommand::GroupSet;
  c.target = group;
  c.groupGain = !(decibels > -80.f) ? 0.f : std::pow(10.f, decibels / 20.f);
  c.groupParent = -1;  // keep
  c.ramp = ramp;
  Push(c);
}

void Mixer::Collect(const std::function<void(const VoiceEvent&)>& onEvent) {
  VoiceEvent e;
  while (s_->events.Pop(e))
    if (onEvent) onEvent(e);
  for (int v = 0; v < kMaxVoices; ++v) {
    auto& list = retained_->perVoice[v];
    if (list.empty()) continue;
    const uint64_t live = s_->live[v].load(std::memory_order_acquire);
    while (!list.empty() && list.front().first < live) list.pop_front();
  }
}

void Mixer::SetVoiceEvents(bool on) { s_->eventsOn.store(on, std::memory_order_relaxed); }

void Mixer::SetRecording(bool on) { s_->recordOn.store(on, std::memory_order_relaxed); }

int64_t Mixer::DrainRecorded(const std::function<void(const float*, size_t)>& sink) {
  s_->record.ConsumeAll([&](const float* p, size_t n) {
    if (sink) sink(p, n / 2);
  });
  return s_->recordLost.exchange(0, std::memory_order_relaxed);
}

void Mixer::Render(float* out, int frames) noexcept {
  State& s = *s_;
  s.Drain();
  int done = 0;
  while (done < frames) {
    while (!s.pending.empty() && s.pending.back().due <= s.clock) {
      const MixerCommand c = s.pending.back();
      s.pending.pop_back();
      if (!s.Superseded(c)) s.Apply(c);
    }
    int n = s.UntilRampsEnd(std::min(frames - done, kChunk));
    if (!s.pending.empty()) n = static_cast<int>(std::min<int64_t>(n, s.pending.back().due - s.clock));
    float* chunk = out + 2 * done;
    s.MixChunk(chunk, n);
    if (s.recordOn.load(std::memory_order_relaxed)) {
      const size_t want = 2 * static_cast<size_t>(n);
      const size_t pushed = s.record.PushSome(chunk, std::min(want, s.record.Room() & ~size_t(1)));
      if (pushed < want) s.recordLost.fetch_add(static_cast<int64_t>((want - pushed) / 2), std::memory_order_relaxed);
    }
    s.clock += n;
    done += n;
  }
  s.PublishLive();
  clockPublished_.store(s.clock, std::memory_order_release);
}

}  // namespace platform
