// Clip decoding: WAV (RIFF) and Ogg Vorbis into 48 kHz stereo, 16-bit sources kept as int16.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>

#include "platform/audio.h"
#include "platform/log.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace platform {
namespace {

// Clips are decoded whole into memory: ten minutes is 230 MB at the mixer's rate, and no sound
// of the game comes near it. A few kilobytes of Vorbis can claim hours of silence.
constexpr size_t kLongestClipSeconds = 600;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw LoadError("audio clip '" + where + "': " + what);
}

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct Pcm {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, `channels` per frame
};

// Where a WAV file's samples are and how they are encoded: everything checked at load time.
struct WavLayout {
  uint16_t format = 1;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  bool isFloat = false;
  size_t dataOffset = 0;
  size_t dataSize = 0;
  size_t frames = 0;
};

// Walks the chunks of a RIFF/WAVE stream of `total` bytes; `read(offset, n, dst)` fetches n
// bytes that are known to lie inside it. Every check needs only the headers and the size, so
// a file is validated without reading its samples.
template <class Read>
WavLayout ParseWav(size_t total, Read&& read, const std::string& where) {
  if (total < 12) Fail(where, "truncated RIFF header");
  size_t off = 12;
  uint8_t fmt[40] = {};
  bool haveFmt = false;
  size_t fmtSize = 0;
  bool haveData = false;
  WavLayout w;
  while (off + 8 <= total) {
    uint8_t h[8];
    read(off, 8, h);
    const uint32_t size = U32(h + 4);
    const size_t body = off + 8;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size > total - body) Fail(where, "truncated fmt chunk");
      haveFmt = true;
      fmtSize = size;
      std::memset(fmt, 0, sizeof fmt);
      read(body, std::min<size_t>(size, sizeof fmt), fmt);
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (size > total - body) Fail(where, "truncated data chunk (" + std::to_string(size) + " bytes declared, " +
                                               std::to_string(total - body) + " present)");
      haveData = true;
      w.dataOffset = body;
      w.dataSize = size;
      break;
    }
    if (size > total - body) break;
    off = body + size + (size & 1);
  }
  if (!haveFmt || fmtSize < 16) Fail(where, "no fmt chunk");
  if (!haveData) Fail(where, "no data chunk");
  w.format = U16(fmt);
  w.channels = U16(fmt + 2);
  const uint32_t rate = U32(fmt + 4);
  w.bits = U16(fmt + 14);
  if (w.format == 0xFFFE) {
    if (fmtSize < 40) Fail(where, "short extensible fmt chunk");
    w.format = U16(fmt + 24);
  }
  if (w.channels < 1 || w.channels > 32) Fail(where, "bad channel count " + std::to_string(w.channels));
  if (rate < 1000 || rate > 768000) Fail(where, "bad sample rate " + std::to_string(rate));
  w.rate = static_cast<int>(rate);
  w.isFloat = w.format == 3;
  if (!(w.format == 1 || w.isFloat)) Fail(where, "unsupported WAV encoding " + std::to_string(w.format));
  if (w.isFloat ? !(w.bits == 32 || w.bits == 64) : !(w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32))
    Fail(where, "unsupported sample size " + std::to_string(w.bits) + " bits");
  w.frames = w.dataSize / (static_cast<size_t>(w.bits / 8) * w.channels);
  if (w.frames == 0) Fail(where, "no audio frames");
  if (w.frames / w.rate > kLongestClipSeconds)
    Fail(where, std::to_string(w.frames / w.rate) + " s of audio, longer than the " + std::to_string(kLongestClipSeconds) +
                    " s a clip may last");
  return w;
}

// 16-bit PCM at the mixer's rate is kept as it is; the rest is converted to float.
bool KeepsPcm16(const WavLayout& w) { return !w.isFloat && w.bits == 16 && w.rate == kAudioSampleRate; }

// Frames after conversion to the mixer's rate (what Resample produces).
int64_t FramesAt48k(int64_t frames, int rate) {
  return rate == kAudioSampleRate ? frames : (frames * kAudioSampleRate + rate / 2) / rate;
}

// The first two channels of 16-bit frames (a mono frame on both sides).
std::vector<int16_t> Pcm16Stereo(const WavLayout& w, const uint8_t* data) {
  std::vector<int16_t> out(w.frames * 2);
  const size_t stride = 2 * static_cast<size_t>(w.channels);
  if (w.channels == 2 && std::endian::native == std::endian::little) {
    std::memcpy(out.data(), data, out.size() * 2);
    return out;
  }
  for (size_t i = 0; i < w.frames; ++i) {
    const uint8_t* f = data + i * stride;
    out[2 * i] = static_cast<int16_t>(U16(f));
    out[2 * i + 1] = static_cast<int16_t>(U16(w.channels == 1 ? f : f + 2));
  }
  return out;
}

Pcm WavToFloat(const WavLayout& w, const uint8_t* data) {
  const int bits = w.bits;
  const bool isFloat = w.isFloat;
  const int channels = w.channels;
  const size_t frames = w.frames;
  const size_t bytes = static_cast<size_t>(bits / 8);
  Pcm pcm;
  pcm.rate = w.rate;
  pcm.channels = channels;
  pcm.samples.resize(frames * channels);
  const uint8_t* p = data;
  if (!isFloat && bits == 16) {
    for (size_t i = 0; i < frames * channels; ++i, p += 2) pcm.samples[i] = static_cast<int16_t>(U16(p)) * kPcm16Scale;
    return pcm;
  }
  for (size_t i = 0; i < frames * channels; ++i, p += bytes) {
    float v;
    if (isFloat) {
      if (bits == 32) {
        std::memcpy(&v, p, 4);
      } else {
        double d;
        std::memcpy(&d, p, 8);
        v = static_cast<float>(d);
      }
    } else if (bits == 8) {
      v = (static_cast<int>(p[0]) - 128) / 128.f;
    } else if (bits == 24) {
      int32_t x = p[0] | (p[1] << 8) | (p[2] << 16);
      if (x & 0x800000) x -= 0x1000000;
      v = static_cast<float>(x) / 8388608.f;
    } else {
      v = static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
    }
    pcm.samples[i] = v;
  }
  return pcm;
}

// The comment header (the stream's second packet): 0x03 "vorbis", the vendor text's length and
// text, the comment count, then each comment's length and text.
bool CommentsFit(const std::vector<uint8_t>& p) {
  size_t at = 7;
  auto length = [&](uint32_t& v) {
    if (at > p.size() || p.size() - at < 4) return false;
    v = U32(p.data() + at);
    at += 4;
    return true;
  };
  uint32_t n = 0, count = 0;
  if (!length(n) || n > p.size() - at) return false;
  at += n;
  if (!length(count) || count > (p.size() - at) / 4) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!length(n) || n > p.size() - at) return false;
    at += n;
  }
  return true;
}

// The decoder trusts the comment header's lengths: a count that cannot fit makes an allocation
// fail, and its clean-up then walks the missing list; a length beyond a cut stream has it read
// that many bytes of nothing. So the header is checked first, as far as the stream has it.
bool CommentHeaderFits(std::span<const uint8_t> b) {
  std::vector<uint8_t> packet;
  int packets = 0;
  size_t page = 0;
  while (page + 27 <= b.size() && std::memcmp(b.data() + page, "OggS", 4) == 0) {
    const size_t segments = b[page + 26];
    size_t body = page + 27 + segments;
    if (body > b.size()) break;
    for (size_t s = 0; s < segments; ++s) {
      const size_t len = std::min<size_t>(b[page + 27 + s], b.size() - body);
      if (packets == 1) packet.insert(packet.end(), b.begin() + static_cast<ptrdiff_t>(body), b.begin() + static_cast<ptrdiff_t>(body + len));
      body += len;
      if (len < 255 && ++packets == 2) return CommentsFit(packet);
    }
    page = body;
  }
  // Cut (or broken) inside the comment header: what is there must hold its lengths.
  return packets != 1 || CommentsFit(packet);
}

struct OggDecoder {
  std::unique_ptr<char[]> arena;
  std::unique_ptr<stb_vorbis, void (*)(stb_vorbis*)> v{nullptr, &stb_vorbis_close};
  int rate = 0, channels = 0;
  unsigned total = 0;  // the last page's claim
};

// Every check that the headers allow, without decoding any audio.
OggDecoder OpenOgg(std::span<const uint8_t> b, const std::string& where) {
  if (!CommentHeaderFits(b)) Fail(where, "damaged Vorbis comment header (a length beyond the packet)");
  // The decoder sizes its tables from the setup header; a bounded arena keeps a header that
  // claims millions of codebook entries from exhausting memory (and its error paths from leaking).
  constexpr int kDecoderMemory = 4 << 20;
  OggDecoder d;
  d.arena.reset(new char[kDecoderMemory]);
  const stb_vorbis_alloc alloc{d.arena.get(), kDecoderMemory};
  int error = 0;
  // Closed on every way out, the refusals below included.
  d.v.reset(stb_vorbis_open_memory(b.data(), static_cast<int>(b.size()), &error, &alloc));
  if (!d.v && error == VORBIS_outofmem)
    Fail(where, "Vorbis setup needs more than " + std::to_string(kDecoderMemory >> 20) + " MiB of decoder memory");
  if (!d.v) Fail(where, "not a readable Ogg Vorbis stream (decoder error " + std::to_string(error) + ")");
  const stb_vorbis_info info = stb_vorbis_get_info(d.v.get());
  d.rate = static_cast<int>(info.sample_rate);
  d.channels = info.channels;
  if (d.channels < 1 || d.rate < 1000 || d.rate > 768000)
    Fail(where, "bad Vorbis stream parameters (" + std::to_string(d.channels) + " channels at " + std::to_string(d.rate) + " Hz)");
  d.total = stb_vorbis_stream_length_in_samples(d.v.get());
  // The length is the last page's claim; a stream that does not hold it is refused when decoded.
  if (d.total / static_cast<unsigned>(d.rate) > kLongestClipSeconds)
    Fail(where, "says it holds " + std::to_string(d.total / static_cast<unsigned>(d.rate)) + " s of audio, longer than the " +
                    std::to_string(kLongestClipSeconds) + " s a clip may last");
  return d;
}

Pcm DecodeOgg(std::span<const uint8_t> b, const std::string& where) {
  const OggDecoder d = OpenOgg(b, where);
  stb_vorbis* v = d.v.get();
  const unsigned total = d.total;
  Pcm pcm;
  pcm.rate = d.rate;
  pcm.channels = d.channels;
  stb_vorbis_seek_start(v);
  pcm.samples.reserve(static_cast<size_t>(total) * pcm.channels);
  std::vector<float> buf(4096 * static_cast<size_t>(pcm.channels));
  for (;;) {
    const int got = stb_vorbis_get_samples_float_interleaved(v, pcm.channels, buf.data(), static_cast<int>(buf.size()));
    if (got <= 0) break;
    if ((pcm.samples.size() / pcm.channels + static_cast<size_t>(got)) / static_cast<size_t>(pcm.rate) > kLongestClipSeconds)
      Fail(where, "more than the " + std::to_string(kLongestClipSeconds) + " s of audio a clip may last");
    pcm.samples.insert(pcm.samples.end(), buf.begin(), buf.begin() + static_cast<ptrdiff_t>(got) * pcm.channels);
  }
  if (total > 0 && pcm.samples.size() / pcm.channels + 64 < total)
    Fail(where, "truncated Vorbis stream (" + std::to_string(pcm.samples.size() / pcm.channels) + " of " +
                    std::to_string(total) + " frames)");
  if (pcm.samples.empty()) Fail(where, "Vorbis stream has no audio");
  return pcm;
}

// A 48 kHz stereo stream straight into the 16-bit store the mixer reads (half the memory of
// float; the decoder rounds and clamps).
std::vector<int16_t> DecodeOgg16(std::span<const uint8_t> b, const std::string& where) {
  const OggDecoder d = OpenOgg(b, where);
  if (d.channels != 2 || d.rate != kAudioSampleRate) Fail(where, "not a 48 kHz stereo stream any more");
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(d.total) * 2);
  std::vector<short> buf(4096 * 2);
  for (;;) {
    const int got = stb_vorbis_get_samples_short_interleaved(d.v.get(), 2, buf.data(), static_cast<int>(buf.size()));
    if (got <= 0) break;
    if ((out.size() / 2 + static_cast<size_t>(got)) / static_cast<size_t>(d.rate) > kLongestClipSeconds)
      Fail(where, "more than the " + std::to_string(kLongestClipSeconds) + " s of audio a clip may last");
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<ptrdiff_t>(got) * 2);
  }
  if (d.total > 0 && out.size() / 2 + 64 < d.total)
    Fail(where, "truncated Vorbis stream (" + std::to_string(out.size() / 2) + " of " + std::to_string(d.total) + " frames)");
  if (out.empty()) Fail(where, "Vorbis stream has no audio");
  return out;
}

// What a catalogue's load checks of an Ogg Vorbis file without setting up a decoder: the
// identification header (channels, rate), the comment header's lengths and the last page's
// claimed length. The setup header is read when the clip is first played.
struct OggClaims {
  int channels = 0, rate = 0;
  uint64_t frames = 0;
};

OggClaims PeekOgg(std::span<const uint8_t> b, const std::string& where) {
  if (b.size() < 58 || std::memcmp(b.data(), "OggS", 4) != 0) Fail(where, "not a readable Ogg Vorbis stream (too short)");
  const size_t body = 27 + static_cast<size_t>(b[26]);
  if (body + 30 > b.size() || b[body] != 1 || std::memcmp(b.data() + body + 1, "vorbis", 6) != 0)
    Fail(where, "not a readable Ogg Vorbis stream (no identification header)");
  if (!CommentHeaderFits(b)) Fail(where, "damaged Vorbis comment header (a length beyond the packet)");
  OggClaims c;
  c.channels = b[body + 11];
  uint32_t rate = 0;
  std::memcpy(&rate, b.data() + body + 12, 4);
  c.rate = static_cast<int>(std::min<uint32_t>(rate, 1u << 30));
  if (c.channels < 1 || c.rate < 1000 || c.rate > 768000)
    Fail(where, "bad Vorbis stream parameters (" + std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz)");
  // The last page within the final 64 KiB holds the stream's length as its granule position.
  const size_t from = b.size() > 65536 ? b.size() - 65536 : 0;
  for (size_t at = b.size() - 27; at + 1 > from + 1; --at) {
    if (std::memcmp(b.data() + at, "OggS", 4) != 0) continue;
    uint64_t granule = 0;
    std::memcpy(&granule, b.data() + at + 6, 8);
    c.frames = granule;
    break;
  }
  if (c.frames == 0 || c.frames == ~uint64_t{0}) Fail(where, "Vorbis stream has no audio");
  if (c.frames / static_cast<uint64_t>(c.rate) > kLongestClipSeconds)
    Fail(where, "says it holds " + std::to_string(c.frames / static_cast<uint64_t>(c.rate)) + " s of audio, longer than the " +
                    std::to_string(kLongestClipSeconds) + " s a clip may last");
  return c;
}

std::vector<float> ToStereo(Pcm&& pcm) {
  const size_t frames = pcm.samples.size() / pcm.channels;
  if (pcm.channels == 2) {
    // Already the mixer's layout: sanitised in place rather than copied.
    std::vector<float> out = std::move(pcm.samples);
    for (float& s : out)
      if (!std::isfinite(s)) s = 0;
    return out;
  }
  std::vector<float> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const float* f = &pcm.samples[i * pcm.channels];
    if (pcm.channels == 1) {
      out[2 * i] = out[2 * i + 1] = f[0];
    } else {
      out[2 * i] = f[0];
      out[2 * i + 1] = f[1];
    }
  }
  for (float& s : out)
    if (!std::isfinite(s)) s = 0;
  return out;
}

// Windowed-sinc resampling (Blackman window, 32 zero crossings a side at the lower of the two
// rates); the kernel is tabulated so a long clip converts in a fraction of a second.
std::vector<float> Resample(std::vector<float>&& in, int rate) {
  if (rate == kAudioSampleRate) return std::move(in);
  const int64_t inFrames = static_cast<int64_t>(in.size() / 2);
  const int64_t outFrames = (inFrames * kAudioSampleRate + rate / 2) / rate;
  const double ratio = static_cast<double>(rate) / kAudioSampleRate;  // input frames per output frame
  const double cutoff = std::min(1.0, 1.0 / ratio) * 0.97;
  constexpr int kHalf = 32;
  constexpr int kSteps = 512;  // table entries per input frame
  const double halfWidth = kHalf / cutoff;
  const int tableSize = static_cast<int>(std::ceil(halfWidth * kSteps)) + 2;
  std::vector<float> table(static_cast<size_t>(tableSize));
  for (int j = 0; j < tableSize; ++j) {
    const double x = static_cast<double>(j) / kSteps;
    if (x >= halfWidth) continue;
    const double t = x * cutoff;
    const double sinc = t < 1e-12 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
    const double w = 0.42 + 0.5 * std::cos(M_PI * x / halfWidth) + 0.08 * std::cos(2 * M_PI * x / halfWidth);
    table[static_cast<size_t>(j)] = static_cast<float>(sinc * w * cutoff);
  }
  std::vector<float> out(static_cast<size_t>(outFrames) * 2);
  for (int64_t o = 0; o < outFrames; ++o) {
    const double center = static_cast<double>(o) * ratio;
    const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(center - halfWidth)));
    const int64_t hi = std::min<int64_t>(inFrames - 1, static_cast<int64_t>(std::floor(center + halfWidth)));
    float l = 0, r = 0;
    for (int64_t i = lo; i <= hi; ++i) {
      const double pos = std::abs(static_cast<double>(i) - center) * kSteps;
      const int j = static_cast<int>(pos);
      if (j + 1 >= tableSize) continue;
      const float f = static_cast<float>(pos - j);
      const float k = table[static_cast<size_t>(j)] + (table[static_cast<size_t>(j) + 1] - table[static_cast<size_t>(j)]) * f;
      l += k * in[2 * i];
      r += k * in[2 * i + 1];
    }
    out[2 * o] = l;
    out[2 * o + 1] = r;
  }
  return out;
}

}  // namespace

// A WAV file whose samples are still on disk: what was checked at load, so a file changed
// since then is noticed rather than misread.
struct AudioClip::Pending {
  std::filesystem::path file;
  uintmax_t size = 0;
  WavLayout layout;
  bool ogg = false;  // an Ogg Vorbis file whose headers were peeked at; decoded when first played
  std::future<std::vector<int16_t>> early;  // a long one, already decoding on a worker
};

AudioClip::AudioClip(std::string name, std::vector<float> interleavedStereo)
    : name_(std::move(name)), f32_(std::move(interleavedStereo)) {
  if (f32_.size() % 2) f32_.pop_back();
  frames_ = static_cast<int64_t>(f32_.size() / 2);
}

AudioClip::AudioClip(std::string name, std::vector<int16_t> interleavedStereo)
    : name_(std::move(name)), format_(ClipFormat::Int16), pcm16_(std::move(interleavedStereo)) {
  if (pcm16_.size() % 2) pcm16_.pop_back();
  frames_ = static_cast<int64_t>(pcm16_.size() / 2);
}

AudioClip::AudioClip(std::string name, int64_t frames, ClipFormat format, std::unique_ptr<Pending> pending)
    : name_(std::move(name)), frames_(frames), format_(format), resident_(false), pending_(std::move(pending)) {}

AudioClip::~AudioClip() = default;

namespace {

// Converts a validated WAV layout's samples into what a clip stores.
void StoreWav(const WavLayout& w, const uint8_t* data, std::vector<float>& f32, std::vector<int16_t>& pcm16) {
  if (KeepsPcm16(w)) {
    pcm16 = Pcm16Stereo(w, data);
    return;
  }
  f32 = Resample(ToStereo(WavToFloat(w, data)), w.rate);
}

}  // namespace

namespace {

std::atomic<uint64_t> samplesRead{0};

// The workers Prefetch started (main thread only). At exit each stops after the clip it is on.
struct Prefetches {
  std::atomic<bool> stop{false};
  std::vector<std::future<void>> running;
  ~Prefetches() {
    stop = true;
    running.clear();
  }
};

Prefetches& Running() {
  static Prefetches p;
  return p;
}

}  // namespace

uint64_t AudioClip::SamplesRead() { return samplesRead.load(); }

void AudioClip::Prefetch(std::vector<std::shared_ptr<const AudioClip>> clips) {
  std::erase_if(clips, [](const auto& c) { return !c || c->resident(); });
  Prefetches& r = Running();
  std::erase_if(r.running, [](const auto& f) { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  if (clips.empty()) return;
  // One worker per call, in the order given: a mode's clips cost one core for a moment rather
  // than every core while the frame that asked is still being drawn.
  r.running.push_back(std::async(std::launch::async, [clips = std::move(clips), &stop = r.stop] {
    for (const auto& clip : clips) {
      if (stop.load()) return;
      // One the main thread is reading already is left to it rather than waited for.
      std::unique_lock lock(clip->reading_, std::try_to_lock);
      if (lock && !clip->resident_.load(std::memory_order_relaxed)) clip->ReadPending();
    }
  }));
}

void AudioClip::WaitForPrefetch() {
  for (auto& f : Running().running) f.wait();
  Running().running.clear();
}

// Under reading_, once; resident on every way out, with the samples (or none) stored.
void AudioClip::ReadPending() const {
  const struct Publish {
    std::atomic<bool>& resident;
    ~Publish() { resident.store(true, std::memory_order_release); }
  } publish{resident_};
  if (!pending_) return;
  samplesRead.fetch_add(1);
  const std::unique_ptr<Pending> p = std::move(pending_);
  const std::string where = p->file.string();
  try {
    if (p->early.valid()) {
      pcm16_ = p->early.get();
      pcm16_.resize(static_cast<size_t>(frames_) * 2);
      return;
    }
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(p->file, ec);
    if (ec) Fail(where, "cannot open the file any more (" + ec.message() + ")");
    if (size != p->size)
      Fail(where, "the file changed since it was loaded (" + std::to_string(size) + " bytes, was " +
                      std::to_string(p->size) + ")");
    std::ifstream in(p->file, std::ios::binary);
    if (p->ogg) {
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        Fail(where, "cannot read the file");
      // The mixer reads frames_ frames: a stream shorter than its claim plays silence after it.
      if (format_ == ClipFormat::Int16) {
        pcm16_ = DecodeOgg16(bytes, where);
        pcm16_.resize(static_cast<size_t>(frames_) * 2);
      } else {
        Pcm pcm = DecodeOgg(bytes, where);
        const int rate = pcm.rate;
        f32_ = Resample(ToStereo(std::move(pcm)), rate);
        f32_.resize(static_cast<size_t>(frames_) * 2);
      }
      return;
    }
    const WavLayout& w = p->layout;
    in.seekg(static_cast<std::streamoff>(w.dataOffset));
    auto readInto = [&](void* dst, size_t n) {
      if (!in || !in.read(static_cast<char*>(dst), static_cast<std::streamsize>(n))) Fail(where, "cannot read the samples");
    };
    if (KeepsPcm16(w) && w.channels == 2 && std::endian::native == std::endian::little) {
      // The file's frames are the stored layout: read in place.
      pcm16_.resize(w.frames * 2);
      readInto(pcm16_.data(), pcm16_.size() * 2);
    } else {
      std::vector<uint8_t> bytes(w.dataSize);
      readInto(bytes.data(), bytes.size());
      StoreWav(w, bytes.data(), f32_, pcm16_);
    }
  } catch (const LoadError& e) {
    // Called from Play or a seek: the clip plays as silence rather than ending the game.
    Log::Error(std::string(e.what()) + "; it plays as silence");
    f32_.clear();
    pcm16_.clear();
  }
}

ClipSamples AudioClip::data() const {
  if (!resident_.load(std::memory_order_acquire)) {
    // A background read of this clip may be under way: it finishes first, and is not repeated.
    std::lock_guard lock(reading_);
    if (!resident_.load(std::memory_order_relaxed)) ReadPending();
  }
  if (format_ == ClipFormat::Int16) return {pcm16_.data(), pcm16_.size()};
  return {f32_.data(), f32_.size()};
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::span<const uint8_t> bytes, const std::string& name,
                                             const std::string& where) {
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
    const WavLayout w = ParseWav(
        bytes.size(), [&](size_t off, size_t n, uint8_t* dst) { std::memcpy(dst, bytes.data() + off, n); }, where);
    std::vector<float> f32;
    std::vector<int16_t> pcm16;
    StoreWav(w, bytes.data() + w.dataOffset, f32, pcm16);
    if (KeepsPcm16(w)) return std::make_shared<AudioClip>(name, std::move(pcm16));
    return std::make_shared<AudioClip>(name, std::move(f32));
  }
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    Pcm pcm = DecodeOgg(bytes, where);
    if (pcm.samples.empty()) Fail(where, "no audio frames");
    const int rate = pcm.rate;
    return std::make_shared<AudioClip>(name, Resample(ToStereo(std::move(pcm)), rate));
  }
  Fail(where, bytes.empty() ? "empty file" : "not a WAV or Ogg Vorbis file");
}

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::filesystem::path& file, const std::string& name) {
  const std::string where = file.string();
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) Fail(where, "cannot open the file");
  const std::streamoff size = in.tellg();
  if (size < 0) Fail(where, "cannot read the file");
  auto read = [&](size_t off, size_t n, uint8_t* dst) {
    in.seekg(static_cast<std::streamoff>(off));
    if (!in.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n))) Fail(where, "cannot read the file");
  };
  uint8_t magic[12] = {};
  if (size >= 12) read(0, 12, magic);
  if (size >= 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0) {
    // Only the headers now: a catalogue loads every clip at start-up and plays a few.
    auto pending = std::make_unique<Pending>();
    pending->file = file;
    pending->size = static_cast<uintmax_t>(size);
    pending->layout = ParseWav(static_cast<size_t>(size), read, where);
    const WavLayout& w = pending->layout;
    const int64_t frames = FramesAt48k(static_cast<int64_t>(w.frames), w.rate);
    const ClipFormat format = KeepsPcm16(w) ? ClipFormat::Int16 : ClipFormat::Float32;
    return std::shared_ptr<AudioClip>(new AudioClip(name, frames, format, std::move(pending)));
  }
  // One read of the known size: copying through stream iterators byte by byte cost more than
  // decoding.
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) read(0, bytes.size(), bytes.data());
  if (size >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    // Headers now, audio on first use: a catalogue loads every clip and plays a few.
    const OggClaims c = PeekOgg(bytes, where);
    auto pending = std::make_unique<Pending>();
    pending->file = file;
    pending->size = static_cast<uintmax_t>(size);
    pending->ogg = true;
    const ClipFormat format = c.channels == 2 && c.rate == kAudioSampleRate ? ClipFormat::Int16 : ClipFormat::Float32;
    // A long clip (the music) would hold up the frame that first plays it: it decodes on a
    // worker from now on, and its first use waits for what is left.
    constexpr uint64_t kEarlyFrames = 10 * kAudioSampleRate;
    if (format == ClipFormat::Int16 && c.frames > kEarlyFrames)
      pending->early = std::async(std::launch::async, [b = std::move(bytes), where] { return DecodeOgg16(b, where); });
    return std::shared_ptr<AudioClip>(
        new AudioClip(name, FramesAt48k(static_cast<int64_t>(c.frames), c.rate), format, std::move(pending)));
  }
  return Decode(bytes, name, where);
}

void PrefetchAudioClips(std::string_view folder) {
  if (!Resources::IsSafePath(folder)) {
    Log::Error("PrefetchAudioClips: refused folder \"" + std::string(folder) + "\"");
    return;
  }
  const std::filesystem::path dir = Resources::Root() / std::filesystem::path(std::string(folder));
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::filesystem::path& f = entry.path();
    if (entry.is_regular_file(ec) && (f.extension() == ".ogg" || f.extension() == ".wav")) names.push_back(f.stem().string());
  }
  if (ec) {
    Log::Error("PrefetchAudioClips: cannot list \"" + dir.string() + "\" (" + ec.message() + ")");
    return;
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::shared_ptr<const AudioClip>> clips;
  for (const auto& name : names) {
    try {
      // The same objects the templates hold: the cache has them since the templates loaded.
      if (auto clip = Resources::Load<AudioClip>(std::string(folder) + "/" + name)) clips.push_back(std::move(clip));
    } catch (const LoadError& e) {
      Log::Error(std::string("PrefetchAudioClips: ") + e.what());
    }
  }
  AudioClip::Prefetch(std::move(clips));
}

std::vector<std::string> AssetLoader<AudioClip>::Extensions() { return {".wav", ".ogg"}; }

std::shared_ptr<AudioClip> AssetLoader<AudioClip>::Load(const std::filesystem::path& file,
                                                        const std::string& logicalPath) {
  return AudioClip::FromFile(file, logicalPath);
}

std::shared_ptr<const AudioClip> LoadAudioClip(std::string_view path) {
  auto clip = Resources::Load<AudioClip>(path);
  if (!clip) throw LoadError("audio clip '" + std::string(path) + "': no such clip (.wav or .ogg) under the asset root");
  return clip;
}

}  // namespace platform
