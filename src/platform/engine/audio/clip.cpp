// Clip decoding: WAV (RIFF) and Ogg Vorbis into 48 kHz stereo float.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace platform {
namespace {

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

Pcm DecodeWav(std::span<const uint8_t> b, const std::string& where) {
  if (b.size() < 12) Fail(where, "truncated RIFF header");
  size_t off = 12;
  const uint8_t* fmt = nullptr;
  size_t fmtSize = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  while (off + 8 <= b.size()) {
    const uint8_t* h = b.data() + off;
    const uint32_t size = U32(h + 4);
    const size_t body = off + 8;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size > b.size() - body) Fail(where, "truncated fmt chunk");
      fmt = h + 8;
      fmtSize = size;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (size > b.size() - body) Fail(where, "truncated data chunk (" + std::to_string(size) + " bytes declared, " +
                                                  std::to_string(b.size() - body) + " present)");
      data = h + 8;
      dataSize = size;
      break;
    }
    if (size > b.size() - body) break;
    off = body + size + (size & 1);
  }
  if (!fmt || fmtSize < 16) Fail(where, "no fmt chunk");
  if (!data) Fail(where, "no data chunk");
  uint16_t format = U16(fmt);
  const int channels = U16(fmt + 2);
  const uint32_t rate = U32(fmt + 4);
  const int bits = U16(fmt + 14);
  if (format == 0xFFFE) {
    if (fmtSize < 40) Fail(where, "short extensible fmt chunk");
    format = U16(fmt + 24);
  }
  if (channels < 1 || channels > 32) Fail(where, "bad channel count " + std::to_string(channels));
  if (rate < 1000 || rate > 768000) Fail(where, "bad sample rate " + std::to_string(rate));
  const bool isFloat = format == 3;
  if (!(format == 1 || isFloat)) Fail(where, "unsupported WAV encoding " + std::to_string(format));
  if (isFloat ? !(bits == 32 || bits == 64) : !(bits == 8 || bits == 16 || bits == 24 || bits == 32))
    Fail(where, "unsupported sample size " + std::to_string(bits) + " bits");
  const size_t bytes = static_cast<size_t>(bits / 8);
  const size_t frameBytes = bytes * channels;
  const size_t frames = dataSize / frameBytes;
  Pcm pcm;
  pcm.rate = static_cast<int>(rate);
  pcm.channels = channels;
  pcm.samples.resize(frames * channels);
  const uint8_t* p = data;
  if (!isFloat && bits == 16) {  // what the shipped clips are: a loop the compiler vectorises
    for (size_t i = 0; i < frames * channels; ++i, p += 2) pcm.samples[i] = static_cast<int16_t>(U16(p)) / 32768.f;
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
    } else if (bits == 16) {
      v = static_cast<int16_t>(U16(p)) / 32768.f;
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
// fail, and its clean-up then walks the missing list. So the header is checked first; a stream
// cut before it is left to the decoder to report.
bool CommentHeaderFits(std::span<const uint8_t> b) {
  std::vector<uint8_t> packet;
  int packets = 0;
  size_t page = 0;
  while (page + 27 <= b.size() && std::memcmp(b.data() + page, "OggS", 4) == 0) {
    const size_t segments = b[page + 26];
    size_t body = page + 27 + segments;
    if (body > b.size()) return true;
    for (size_t s = 0; s < segments; ++s) {
      const size_t len = b[page + 27 + s];
      if (len > b.size() - body) return true;
      if (packets == 1) packet.insert(packet.end(), b.begin() + static_cast<ptrdiff_t>(body), b.begin() + static_cast<ptrdiff_t>(body + len));
      body += len;
      if (len < 255 && ++packets == 2) return CommentsFit(packet);
    }
    page = body;
  }
  return true;
}

Pcm DecodeOgg(std::span<const uint8_t> b, const std::string& where) {
  if (!CommentHeaderFits(b)) Fail(where, "damaged Vorbis comment header (a length beyond the packet)");
  int error = 0;
  stb_vorbis* v = stb_vorbis_open_memory(b.data(), static_cast<int>(b.size()), &error, nullptr);
  if (!v) Fail(where, "not a readable Ogg Vorbis stream (decoder error " + std::to_string(error) + ")");
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  Pcm pcm;
  pcm.rate = static_cast<int>(info.sample_rate);
  pcm.channels = info.channels;
  if (pcm.channels < 1 || pcm.rate < 1000) {
    stb_vorbis_close(v);
    Fail(where, "bad Vorbis stream parameters");
  }
  const unsigned total = stb_vorbis_stream_length_in_samples(v);
  pcm.samples.reserve(static_cast<size_t>(total) * pcm.channels);
  std::vector<float> buf(4096 * static_cast<size_t>(pcm.channels));
  for (;;) {
    const int got = stb_vorbis_get_samples_float_interleaved(v, pcm.channels, buf.data(), static_cast<int>(buf.size()));
    if (got <= 0) break;
    pcm.samples.insert(pcm.samples.end(), buf.begin(), buf.begin() + static_cast<ptrdiff_t>(got) * pcm.channels);
  }
  stb_vorbis_close(v);
  if (total > 0 && pcm.samples.size() / pcm.channels + 64 < total)
    Fail(where, "truncated Vorbis stream (" + std::to_string(pcm.samples.size() / pcm.channels) + " of " +
                    std::to_string(total) + " frames)");
  if (pcm.samples.empty()) Fail(where, "Vorbis stream has no audio");
  return pcm;
}

std::vector<float> ToStereo(Pcm&& pcm) {
  const size_t frames = pcm.samples.size() / pcm.channels;
  if (pcm.channels == 2) {
    // Already the mixer's layout: sanitised in place rather than copied (a full catalogue of
    // clips is decoded at start-up).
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

AudioClip::AudioClip(std::string name, std::vector<float> interleavedStereo)
    : name_(std::move(name)), data_(std::move(interleavedStereo)) {
  if (data_.size() % 2) data_.pop_back();
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::span<const uint8_t> bytes, const std::string& name,
                                             const std::string& where) {
  Pcm pcm;
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
    pcm = DecodeWav(bytes, where);
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    pcm = DecodeOgg(bytes, where);
  } else {
    Fail(where, bytes.empty() ? "empty file" : "not a WAV or Ogg Vorbis file");
  }
  if (pcm.samples.empty()) Fail(where, "no audio frames");
  const int rate = pcm.rate;
  return std::make_shared<AudioClip>(name, Resample(ToStereo(std::move(pcm)), rate));
}

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) Fail(file.string(), "cannot open the file");
  // One read of the known size: copying through stream iterators byte by byte cost more than
  // decoding.
  const std::streamoff size = in.tellg();
  if (size < 0) Fail(file.string(), "cannot read the file");
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) Fail(file.string(), "cannot read the file");
  return Decode(bytes, name, file.string());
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
