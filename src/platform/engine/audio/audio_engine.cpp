// An engine's mixer service: clock mapping, offline rendering, voice log and recording.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/engine/audio/audio_internal.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/tween.h"

namespace platform {

namespace {
// Ids and generations of every audio engine of the process: never reused.
std::atomic<uint64_t> gNextGeneration{1};
// Relaxed order is enough because only uniqueness matters and no other data is published through
// the counter. Counting from 1 leaves 0 free to mean "none", as in AudioSystem::attachedTo_.
uint64_t NextGeneration() { return gNextGeneration.fetch_add(1, std::memory_order_relaxed); }

// Stores the low byte first on any host, as WAV requires: 0x12345678 becomes 78 56 34 12.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string JsonEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  // Read as unsigned, the bytes of UTF-8 sequences (0x80 and above) are not negative; they miss
  // the control-character test below and pass through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

const char* KindName(VoiceEventKind k) {
  switch (k) {
    case VoiceEventKind::Start: return "start";
    case VoiceEventKind::Pause: return "pause";
    case VoiceEventKind::Resume: return "resume";
    case VoiceEventKind::Stop: return "stop";
  }
  return "start";
}
}  // namespace

// ---- clock map ----

void AudioClockMap::BeginFrame(double gameTime, int64_t nowFrame) {
  // The exact comparison works because a paused game clock repeats the identical value; any
  // advance, however small, counts as moving.
  const bool stoodStill = anchored_ && gameTime == lastGameTime_;
  const bool keep = anchored_ && !stoodStill && !stopped_;
  // At 48000 Hz, game time 2 s, now at frame 100000 and a look-ahead of 2880 give an offset of
  // 100000 + 2880 - 96000 = 6880. A stamp of 2.01 s then maps to 96480 + 6880 = 103360, which is
  // 480 frames after the stamp of 2 s.
  if (!keep) offset_ = nowFrame + lookAhead_ - std::llround(gameTime * kAudioSampleRate);
  // Set after `keep` was worked out, so the first moving frame after a standstill still sees the
  // old value and anchors once more. Without that, the time spent paused would leave its sounds
  // due in the past.
  stopped_ = stoodStill;
  anchored_ = true;
  lastGameTime_ = gameTime;
}

int64_t AudioClockMap::FrameFor(double stamp) const { return std::llround(stamp * kAudioSampleRate) + offset_; }

// ---- WAV writer ----

namespace {
// 12 bytes of RIFF and WAVE, 26 of the fmt chunk (8 + 18), 12 of the fact chunk (8 + 4) and 8 of
// the data chunk's own header. Sample data starts here, and the fixed offsets in Open and Sync
// depend on this layout.
constexpr size_t kWavHeader = 58;
constexpr uint64_t kFrameBytes = kAudioChannels * 4;

/// Writes all of `size` bytes at the file's position; false with errno set when any fails,
/// `done` then telling how many did reach the file.
bool WriteAll(int fd, const void* data, size_t size, size_t* done = nullptr) {
  const char* p = static_cast<const char*>(data);
  if (done) *done = 0;
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    // A signal arrived before anything was written; the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, yet callers build their message from it.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    if (done) *done += static_cast<size_t>(n);
  }
  return true;
}

// pwrite leaves the file position alone, so the next Append still continues at the end of the
// samples.
bool PutAt(int fd, off_t at, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  return ::pwrite(fd, b, 4, at) == 4;
}
}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::filesystem::path& file) {
  Close();
  // Cleared after Close, which may itself have recorded a failure of the previous file.
  failure_.clear();
  path_ = file;
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    failure_ = std::strerror(errno);
    return false;
  }
  frames_ = 0;
  // The zeros matter: they supply the high bytes of the 16-bit fields, the empty format extension
  // at offset 36, and the frame count and data size of a recording that holds nothing yet.
  uint8_t h[kWavHeader] = {};
  std::memcpy(h, "RIFF", 4);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  PutU32(h + 16, 18);
  h[20] = 3;  // IEEE float
  h[22] = kAudioChannels;
  PutU32(h + 24, kAudioSampleRate);
  PutU32(h + 28, kAudioSampleRate * kAudioChannels * 4);
  h[32] = kAudioChannels * 4;
  h[34] = 32;
  std::memcpy(h + 38, "fact", 4);
  PutU32(h + 42, 4);
  std::memcpy(h + 50, "data", 4);
  // The RIFF size leaves out its own 8 leading bytes: 58 - 8 = 50 for an empty file. Sync adds the
  // sample bytes to it.
  PutU32(h + 4, 50);
  if (!WriteAll(fd_, h, sizeof h)) {
    failure_ = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

// Ends the recording after a failed write. With 1000 frames counted, the file is cut to 58 + 8000
// bytes. EINVAL is ignored because a target that is not a regular file cannot be cut, and an error
// passed in is kept over one from the cut.
void WavWriter::Fail(int err) {
  // A partial frame may have reached the file: cut back to the frames counted, which the
  // header then describes, so the file stays a valid recording of what it holds.
  if (::ftruncate(fd_, static_cast<off_t>(kWavHeader + frames_ * kFrameBytes)) != 0 && errno != EINVAL) err = err ? err : errno;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(frames_) / kAudioSampleRate);
  // Set before Close, which notes an error from closing the file only when no failure is recorded
  // yet.
  failure_ = std::string(std::strerror(err)) + "; the recording stopped, the file holds its first " + seconds + " s";
  Close();
}

void WavWriter::Append(const float* interleaved, size_t frames) {
  if (fd_ < 0 || frames == 0) return;
  size_t done = 0;
  const bool ok = WriteAll(fd_, interleaved, frames * kFrameBytes, &done);
  // Saved at once, since later library calls may overwrite errno.
  const int err = errno;
  // Counts whole frames only. If 20 bytes got through, that is 2 frames of 8 bytes, and Fail cuts
  // off the remaining 4.
  frames_ += done / kFrameBytes;
  if (!ok) Fail(err);
}

void WavWriter::AppendSilence(size_t frames) {
  static const float zeros[2 * 1024] = {};
  // Works in pieces of the static buffer: 2500 frames go out as 1024, 1024 and 452. A failing
  // Append closes the file, which also ends the loop.
  while (frames > 0 && fd_ >= 0) {
    const size_t n = std::min<size_t>(frames, 1024);
    Append(zeros, n);
    frames -= n;
  }
}

// Brings the three size fields up to date without closing the file. For 1000 frames they become
// 8050 (RIFF), 1000 (fact) and 8000 (data). The fields are 32 bits wide, so larger values stay at
// the maximum and do not wrap to a small one.
void WavWriter::Sync() {
  if (fd_ < 0) return;
  const uint64_t bytes = frames_ * kFrameBytes;
  // The header's blocks are already on the disk, so these rewrites need no new space.
  if (!PutAt(fd_, 4, static_cast<uint32_t>(std::min<uint64_t>(bytes + 50, 0xFFFFFFFFu))) ||
      !PutAt(fd_, 46, static_cast<uint32_t>(std::min<uint64_t>(frames_, 0xFFFFFFFFu))) ||
      !PutAt(fd_, 54, static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu)))) {
    const int err = errno;
    failure_ = std::strerror(err);
    ::close(fd_);
    fd_ = -1;
  }
}

void WavWriter::Close() {
  if (fd_ < 0) return;
  Sync();
  // Sync closes the file itself when it fails, hence the second look at fd_.
  if (fd_ >= 0 && ::close(fd_) != 0 && failure_.empty()) failure_ = std::strerror(errno);
  fd_ = -1;
}

// ---- engine ----

void AudioEngineImpl::BindMixer(AudioMixer& m) {
  // The list lets Reset move the bound assets to a new mixer and lets the destructor make them
  // forget the old one.
  mixers.push_back(&m);
  m.Bind(owner->mixer());
}

void AudioEngineImpl::UnbindMixer(AudioMixer& m) {
  mixers.erase(std::remove(mixers.begin(), mixers.end(), &m), mixers.end());
  m.Unbind(owner->mixer());
}

void AudioEngineImpl::WriteEvent(const VoiceEvent& e) {
  VoiceLogTag tag;
  // A tag serves one event and is erased with it, so the map does not grow with every command
  // played. An event without a stored tag is reported with a default one.
  if (auto it = tags.find(e.tag); it != tags.end()) {
    tag = std::move(it->second);
    tags.erase(it);
  }
  if (listener) listener(e, tag);
  if (!voiceLog) return;
  // The shortest of 15 or 17 digits that reads back as the same double.
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%.15g", e.stamp);
  // 0.5 survives 15 digits; the sum 0.1 + 0.2 prints as 0.3, reads back as another double, and is
  // written as 0.30000000000000004.
  if (std::strtod(stamp, nullptr) != e.stamp) std::snprintf(stamp, sizeof stamp, "%.17g", e.stamp);
  if (std::fprintf(voiceLog,
                   "{\"frame\": %" PRId64 ", \"stamp\": %s, \"event\": \"%s\", \"slot\": %d, \"beat\": \"%s\", "
                   "\"clip\": %d, \"pos\": %" PRId64 "}\n",
                   e.frame, stamp, KindName(e.kind), tag.slot, JsonEscape(tag.beat).c_str(), tag.clip, e.pos) < 0)
    StopVoiceLogAfter(errno);
}

void AudioEngineImpl::FlushVoiceLog() {
  if (!voiceLog) return;
  if (std::fflush(voiceLog) != 0) return StopVoiceLogAfter(errno);
  // After a successful flush the file ends on a whole line, so this position is where
  // StopVoiceLogAfter may cut.
  voiceLogGood = std::ftell(voiceLog);
}

void AudioEngineImpl::StopVoiceLogAfter(int err) {
  // What stdio had buffered may have reached the file in part; keep the lines known whole.
  const int fd = ::fileno(voiceLog);
  if (voiceLogGood >= 0) (void)::ftruncate(fd, voiceLogGood);
  std::fclose(voiceLog);
  voiceLog = nullptr;
  owner->mixer().SetVoiceEvents(eventsWanted());
  NoteFailure("audio: the voice log " + voiceLogPath.string() + " could not be written (" + std::strerror(err) +
              "); it stopped after " + std::to_string(voiceLogGood) + " bytes of whole lines");
}

// Logs every failure but keeps only the first, usually the cause of the rest, until
// TakeWriteFailure collects it.
void AudioEngineImpl::NoteFailure(const std::string& message) {
  Log::Error(message);
  if (writeFailure.empty()) writeFailure = message;
}

AudioEngine::AudioEngine()
    : mixer_(std::make_unique<Mixer>()),
      id_(NextGeneration()),
      generation_(NextGeneration()),
      impl_(std::make_unique<AudioEngineImpl>()) {
  // The implementation reaches the mixer through its owner each time, so it follows Reset to the
  // new mixer and holds no pointer to the old one.
  impl_->owner = this;
}

AudioEngine::~AudioEngine() {
  // Both calls still drain the mixer and write through impl_, so they must run before the members
  // are destroyed.
  StopVoiceLog();
  StopRecording();
  // Cached mixer assets outlive engines; the next engine binds them to its own mixer.
  for (auto* m : impl_->mixers) m->Forget();
}

AudioEngine& AudioEngine::Instance() {
  if (auto* e = detail::EngineAudio(Engine::CurrentOrNull(), true)) return *e;
  throw std::logic_error(Engine::CurrentOrNull() ? "the audio of the current Engine has ended"
                                                 : "no current Engine on this thread (the audio belongs to one)");
}

AudioEngine* AudioEngine::InstanceIfAlive() { return detail::EngineAudio(Engine::CurrentOrNull(), false); }

void AudioEngine::Reset(int64_t startFrame) {
  // Assets let go of the old mixer while it still exists; the assignment below destroys it.
  for (auto* m : impl_->mixers) m->Unbind(*mixer_);
  mixer_ = std::make_unique<Mixer>(startFrame);
  generation_ = NextGeneration();
  for (auto* m : impl_->mixers) m->Bind(*mixer_);
  // The fresh mixer knows nothing of the running log, listener, recording or tap, so both switches
  // are set again.
  mixer_->SetVoiceEvents(impl_->eventsWanted());
  mixer_->SetRecording(impl_->outputWanted());
  // These tags belong to commands of the old mixer, whose events will not arrive any more.
  impl_->tags.clear();
  map_.Reset();
  // No frame count reaches this value, so the next BeginFrame maps even within the current frame.
  mappedFrame_ = ~0ull;
  // Chosen so that wall time now falls on startFrame. Reset(1000) at 2 s gives 1000 - 96000 =
  // -95000; at 2.5 s the target is 120000 - 95000 = 25000, half a second after the start.
  offlineBase_ = startFrame - (Engine::CurrentOrNull() ? std::llround(Time::unscaledTimeAsDouble() * kAudioSampleRate) : 0);
}

void AudioEngine::Attach(AudioDriveMode mode) {
  mode_ = mode;
  attached_ = true;
  // Offline rendering happens at the end of the frame, after its commands were sent, so they need
  // no head start.
  map_.SetLookAhead(mode == AudioDriveMode::Device ? kDeviceLookAhead : 0);
  map_.Reset();
  mappedFrame_ = ~0ull;
  const double wall = Engine::CurrentOrNull() ? Time::unscaledTimeAsDouble() : 0.0;
  // The mixer keeps its clock across an attach; the base is fitted to it, so offline rendering
  // goes on from that frame with neither a gap nor a catch-up burst.
  offlineBase_ = mixer_->clock() - std::llround(wall * kAudioSampleRate);
}

void AudioEngine::Detach() { attached_ = false; }

void AudioEngine::BeginFrame() {
  if (!Engine::CurrentOrNull()) return;
  const uint64_t frame = Time::frameCount();
  // Maps once per engine frame. FrameFor and EndFrame also come through here, so whichever runs
  // first fixes the mapping and all stamps of the frame share it.
  if (frame == mappedFrame_) return;
  mappedFrame_ = frame;
  // Offline, now follows wall time, because the mixer's clock moves only in EndFrame. With a
  // device, the clock that its thread advances is now.
  const int64_t now = mode_ == AudioDriveMode::Offline
                          ? offlineBase_ + std::llround(Time::unscaledTimeAsDouble() * kAudioSampleRate)
                          : mixer_->clock();
  map_.BeginFrame(Time::timeAsDouble(), now);
}

int64_t AudioEngine::FrameFor(double stamp) {
  BeginFrame();
  return map_.FrameFor(stamp);
}

int64_t AudioEngine::NowFrame() { return FrameFor(Engine::CurrentOrNull() ? Tweens::StampTime() : 0.0); }

void AudioEngine::EndFrame() {
  BeginFrame();
  // Taken before any write, so that a recording that breaks off anywhere below is noticed and
  // reported once near the end.
  const bool wasRecording = impl_->wav.isOpen();
  if (mode_ == AudioDriveMode::Offline && attached_ && Engine::CurrentOrNull()) {
    // Derived from total wall time and not added up per frame, so rounding does not accumulate:
    // steps of 1/144 s from zero reach 333, 667 and 1000 frames.
    const int64_t target = offlineBase_ + std::llround(Time::unscaledTimeAsDouble() * kAudioSampleRate);
    auto& buf = impl_->scratch;
    constexpr int kBlock = 4096;
    buf.resize(2 * kBlock);
    for (int64_t left = target - mixer_->clock(); left > 0;) {
      // A step of 10000 frames is rendered as 4096, 4096 and 1808.
      const int n = static_cast<int>(std::min<int64_t>(left, kBlock));
      mixer_->Render(buf.data(), n);
      left -= n;
      // Keep the recording ring from filling during a long offline step.
      if (impl_->outputWanted() && left > 0) mixer_->DrainRecorded([this](const float* p, size_t f) { impl_->TakeOutput(p, f); });
    }
  }
  // After rendering, so that offline the events of this frame's own samples are logged in this
  // frame.
  mixer_->Collect([this](const VoiceEvent& e) { impl_->WriteEvent(e); });
  impl_->FlushVoiceLog();
  if (impl_->outputWanted()) {
    // The mixer's recording ring is drained once a frame: while it fills, frames keep coming.
    RequestFrameInRealtime(0);
    const int64_t lost = mixer_->DrainRecorded([this](const float* p, size_t f) { impl_->TakeOutput(p, f); });
    // Frames the ring could not hold are written as silence so the files keep their timing.
    if (lost > 0 && impl_->wav.isOpen()) {
      // Appended after the drained frames, which keeps the length right although the gap may have
      // been earlier.
      impl_->wav.AppendSilence(static_cast<size_t>(lost));
      impl_->recordLost += lost;
    }
    if (lost > 0 && impl_->tap) {
      const std::vector<float> zeros(static_cast<size_t>(lost) * 2, 0.f);
      impl_->tap(zeros.data(), static_cast<size_t>(lost));
    }
    if (impl_->wav.isOpen()) impl_->wav.Sync();
  }
  if (wasRecording && !impl_->wav.isOpen()) RecordingFailed();
  // The mixer's count only grows; the difference to the last report gives the new drops, and a
  // quiet frame logs nothing.
  if (mixer_->droppedCommands() != impl_->droppedReported) {
    Log::Error("audio: command queue full, " + std::to_string(mixer_->droppedCommands() - impl_->droppedReported) +
               " commands dropped");
    impl_->droppedReported = mixer_->droppedCommands();
  }
}

bool AudioEngine::StartVoiceLog(const std::filesystem::path& file) {
  StopVoiceLog();
  impl_->voiceLog = std::fopen(file.string().c_str(), "w");
  if (!impl_->voiceLog) {
    Log::Error("audio: cannot open the voice log " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  impl_->voiceLogPath = file;
  impl_->voiceLogGood = 0;
  mixer_->SetVoiceEvents(true);
  return true;
}

void AudioEngine::StopVoiceLog() {
  if (!impl_->voiceLog) return;
  // Fetches events already performed but not yet collected, so the log does not lose its last
  // lines.
  mixer_->Collect([this](const VoiceEvent& e) { impl_->WriteEvent(e); });
  impl_->FlushVoiceLog();
  // Writing or flushing may have failed and closed the log already; closing it twice would be an
  // error.
  if (!impl_->voiceLog) return;
  if (std::fclose(impl_->voiceLog) != 0)
    impl_->NoteFailure("audio: the voice log " + impl_->voiceLogPath.string() + " could not be written (" + std::strerror(errno) + ")");
  impl_->voiceLog = nullptr;
  mixer_->SetVoiceEvents(impl_->eventsWanted());
}

std::string AudioEngine::TakeWriteFailure() { return std::exchange(impl_->writeFailure, {}); }

void AudioEngine::RecordingFailed() {
  // A tap may still need the mixer's output after the file has ended.
  mixer_->SetRecording(impl_->outputWanted());
  impl_->NoteFailure("audio: the recording " + impl_->wav.path().string() + " could not be written: " + impl_->wav.failure());
}

void AudioEngine::SetVoiceListener(std::function<void(const VoiceEvent&, const VoiceLogTag&)> listener) {
  impl_->listener = std::move(listener);
  mixer_->SetVoiceEvents(impl_->eventsWanted());
}

bool AudioEngine::StartRecording(const std::filesystem::path& file) {
  StopRecording();
  if (!impl_->wav.Open(file)) {
    Log::Error("audio: cannot open the recording " + file.string() + ": " + impl_->wav.failure());
    return false;
  }
  // Empties the ring first, so the file starts with output mixed from here on; older samples go to
  // the tap or are dropped.
  if (impl_->tap) mixer_->DrainRecorded([this](const float* p, size_t f) { impl_->tap(p, f); });
  else mixer_->DrainRecorded({});
  mixer_->SetRecording(true);
  return true;
}

void AudioEngine::StopRecording() {
  if (!impl_->wav.isOpen()) return;
  // Saves what was mixed since the last frame end. If this write fails the file closes itself, and
  // the failure check below still reports it.
  mixer_->DrainRecorded([this](const float* p, size_t f) { impl_->TakeOutput(p, f); });
  // The file is still open here, so the tap alone decides whether recording goes on.
  mixer_->SetRecording(static_cast<bool>(impl_->tap));
  impl_->wav.Close();
  if (!impl_->wav.failure().empty()) RecordingFailed();
  if (impl_->recordLost > 0)
    Log::Error("audio: the recording missed " + std::to_string(impl_->recordLost) + " frames (written as silence)");
  impl_->recordLost = 0;
}

bool AudioEngine::recording() const { return impl_->wav.isOpen(); }

int64_t TapMixedOutput(std::function<void(const float*, size_t)> tap) {
  AudioEngine& engine = AudioEngine::Instance();
  // Read before the tap is set. Offline, nothing renders between the two calls, so this is the
  // output frame of the first sample the tap receives.
  const int64_t at = engine.mixer().clock();
  engine.SetOutputTap(std::move(tap));
  return at;
}

void AudioEngine::SetOutputTap(std::function<void(const float*, size_t)> tap) {
  // What was mixed before goes to the old tap (or nowhere), never to the new one.
  if (impl_->outputWanted()) mixer_->DrainRecorded([this](const float* p, size_t f) { impl_->TakeOutput(p, f); });
  impl_->tap = std::move(tap);
  mixer_->SetRecording(impl_->outputWanted());
}

uint64_t AudioEngine::RegisterTag(const VoiceLogTag& tag) {
  // With nobody reading events, WriteEvent would not come to erase the entry, so none is stored.
  if (!impl_->eventsWanted()) return 0;
  const uint64_t id = impl_->nextTag++;
  impl_->tags.emplace(id, tag);
  return id;
}

// ---- system ----

AudioSystem::AudioSystem(AudioDriveMode mode) : mode_(mode) { EnsureAttached(); }

AudioSystem::~AudioSystem() {
  // Detaches only the audio this system attached to; a newer engine may be current by now, and its
  // audio must stay attached.
  if (auto* e = AudioEngine::InstanceIfAlive(); e && e->id() == attachedTo_) e->Detach();
}

bool AudioSystem::EnsureAttached() {
  AudioEngine* e = detail::EngineAudio(Engine::CurrentOrNull(), true);
  if (!e) return false;
  // Ids are compared and not addresses, since a new audio engine may occupy the memory of an ended
  // one.
  if (e->id() != attachedTo_) {
    e->Attach(mode_);
    attachedTo_ = e->id();
  }
  return true;
}

void AudioSystem::OnInput() {
  // Fixes the mapping at input time, before game code stamps its sounds. Instance cannot throw
  // here, because EnsureAttached has just found the audio.
  if (EnsureAttached()) AudioEngine::Instance().BeginFrame();
}

void AudioSystem::OnFrameEnd() {
  // Runs after the frame's game code, so its commands are queued before EndFrame renders and
  // collects.
  if (EnsureAttached()) AudioEngine::Instance().EndFrame();
}

}  // namespace platform
