// Clip decoding: WAV encodings, conversion to 48 kHz stereo, and load errors naming the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio.h"

using namespace platform;

namespace {

// Builds WAV files in memory, decodes them with AudioClip and compares the samples with the
// function that generated them; damaged input has to end in a LoadError that names the clip. Wav()
// assembles a file from Put, which writes the low byte first as RIFF requires, and Tag, while
// ErrorOf turns the error into text to search. Whatever the source's rate and channel count, the
// decoded clip is interleaved 48 kHz stereo, so frame i is read at 2 * i and 2 * i + 1. Ogg Vorbis
// is tested on a fixture file instead.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Takes exactly four characters and no terminator, so shorter names need their padding, as in 'fmt
// '.
void Tag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

// A WAV file of `frames` frames whose samples come from value(frame, channel) in -1..1.
std::vector<uint8_t> Wav(int format, int bits, int channels, int rate, int frames,
                         const std::function<double(int, int)>& value, bool extensible = false) {
  // The samples are encoded first because the data chunk's size has to be written ahead of them.
  std::vector<uint8_t> data;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const double v = value(i, c);
      // Format 3 is IEEE float, and the copy keeps its bit pattern; the other branches write
      // integer PCM.
      if (format == 3 && bits == 32) {
        float f = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Put(data, u, 4);
      } else if (bits == 8) {
        // 8-bit WAV samples are unsigned around 128: 0.9 becomes 114 + 128 = 242.
        Put(data, static_cast<uint32_t>(std::lround(v * 127) + 128), 1);
      } else {
        // Full scale is 2^(bits-1) - 1, so 32767 for 16 bits. Put keeps only the low bytes, which
        // are the two's complement form: -0.5 becomes -16384 and is written as 00 C0.
        const double scale = std::ldexp(1.0, bits - 1) - 1;
        Put(data, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * scale))), bits / 8);
      }
    }
  std::vector<uint8_t> b;
  Tag(b, "RIFF");
  // Placeholder for the RIFF size, filled in at the end once the length is known.
  Put(b, 0, 4);
  Tag(b, "WAVE");
  Tag(b, "LIST");  // an unrelated chunk before fmt must be skipped
  Put(b, 3, 4);
  b.insert(b.end(), {'a', 'b', 'c', 0});  // odd size plus pad byte
  Tag(b, "fmt ");
  Put(b, extensible ? 40 : 16, 4);
  // 0xFFFE marks the extensible header, where the real format stands in the subformat field
  // further on.
  Put(b, extensible ? 0xFFFE : format, 2);
  Put(b, channels, 2);
  Put(b, rate, 4);
  Put(b, rate * channels * bits / 8, 4);
  Put(b, channels * bits / 8, 2);
  Put(b, bits, 2);
  if (extensible) {
    // The 22 extra bytes are 2 for the valid bits, 4 for the channel mask and 16 for the
    // subformat, which brings the chunk to 16 + 2 + 22 = 40.
    Put(b, 22, 2);
    Put(b, bits, 2);
    Put(b, 0, 4);
    Put(b, format, 2);
    // The rest of the subformat is left zero, so decoding succeeds only if the format is taken
    // from its first two bytes.
    for (int i = 0; i < 14; ++i) b.push_back(0);
  }
  Tag(b, "data");
  Put(b, static_cast<uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  // The RIFF size leaves out its own tag and size field, 8 bytes together.
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(&b[4], &riff, 4);
  return b;
}

// An empty result means nothing was thrown; the searches in the caller then fail, so accepted
// bytes do not go unnoticed.
std::string ErrorOf(const std::vector<uint8_t>& bytes) {
  try {
    AudioClip::Decode(bytes, "x", "Sounds/broken");
  } catch (const LoadError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

// The tolerance is about two steps of the encoding, and zero for float. Wav() scales 16-bit
// samples by 32767 but they are read back over 32768: 0.9 is stored as 29490 and returns as
// 0.899963, off by 0.000037 where 0.000061 is allowed.
struct WavCase {
  const char* name;
  int format, bits, channels;
  bool extensible;
  float tolerance;
};

TEST(AudioClip, DecodesEveryWavEncodingToStereoFloat) {
  const WavCase cases[] = {
      {"pcm16 stereo", 1, 16, 2, false, 2.f / 32768},
      {"pcm24 stereo", 1, 24, 2, false, 2.f / 8388608},
      {"pcm8 mono", 1, 8, 1, false, 2.f / 128},
      {"pcm32 stereo", 1, 32, 2, false, 1e-6f},
      {"float32 stereo", 3, 32, 2, false, 0},
      {"float32 extensible", 3, 32, 2, true, 0},
      {"pcm16 four channels", 1, 16, 4, false, 2.f / 32768},
  };
  // The channel number shifts the phase, so swapped or mixed channels would show.
  auto value = [](int i, int c) { return std::sin(i * 0.05 + c) * 0.9; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto clip = AudioClip::Decode(Wav(c.format, c.bits, c.channels, 48000, 500, value, c.extensible), "Sounds/x", "f");
    ASSERT_EQ(clip->samples(), 500);
    EXPECT_EQ(clip->name(), "Sounds/x");
    for (int i = 0; i < 500; ++i) {
      EXPECT_NEAR(clip->data()[2 * i], value(i, 0), c.tolerance + 1e-7);
      // Mono is repeated on the right; of four channels the first two are kept.
      EXPECT_NEAR(clip->data()[2 * i + 1], value(i, c.channels == 1 ? 0 : 1), c.tolerance + 1e-7);
    }
  }
}

TEST(AudioClip, OtherRatesAreResampledKeepingPitchAndLength) {
  // Covers both directions: two rates below 48 kHz and one above.
  for (int rate : {44100, 22050, 96000}) {
    SCOPED_TRACE(rate);
    const int frames = rate;  // one second of 1 kHz
    auto clip = AudioClip::Decode(
        Wav(1, 16, 1, rate, frames, [rate](int i, int) { return 0.5 * std::sin(2 * M_PI * 1000.0 * i / rate); }), "s", "f");
    EXPECT_EQ(clip->samples(), 48000);
    EXPECT_DOUBLE_EQ(clip->lengthSeconds(), 1.0);
    // Away from the edges the result is the 1 kHz sine at 48 kHz.
    double err = 0;
    for (int i = 2000; i < 46000; ++i)
      err = std::max(err, std::fabs(clip->data()[2 * i] - 0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000)));
    // A slight error in pitch would drift out of phase over the 44000 frames compared and far
    // exceed this bound.
    EXPECT_LT(err, 2e-3);
  }
}

TEST(AudioClip, BadBytesAreLoadErrorsNamingTheFile) {
  auto good = Wav(1, 16, 2, 48000, 100, [](int, int) { return 0.1; });
  auto truncated = good;
  // The data chunk still claims 400 bytes, but only 350 are left.
  truncated.resize(truncated.size() - 50);
  auto badBits = Wav(1, 12, 2, 48000, 10, [](int, int) { return 0.1; });
  // The RIFF header takes 12 bytes, the LIST chunk 12 and the fmt chunk 24, so 48 bytes stop just
  // before the data tag.
  auto noData = std::vector<uint8_t>(good.begin(), good.begin() + 48);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* what;
  } cases[] = {
      {"empty", {}, "empty file"},
      {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a WAV or Ogg"},
      {"truncated data", truncated, "truncated data chunk"},
      {"12-bit", badBits, "unsupported sample size"},
      {"no data chunk", noData, "no data chunk"},
      {"damaged ogg", std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 2, 3, 4, 5}, "Ogg Vorbis"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = ErrorOf(c.bytes);
    EXPECT_NE(err.find("Sounds/broken"), std::string::npos) << err;
    EXPECT_NE(err.find(c.what), std::string::npos) << err;
  }
}

TEST(AudioClip, MissingFileIsALoadErrorNamingThePath) {
  Resources::SetRoot(std::filesystem::temp_directory_path() / "lc_audio_missing_root");
  // The folder exists, so the error is about the clip and not about its root.
  std::filesystem::create_directories(Resources::Root());
  try {
    LoadAudioClip("Sounds/nothing_here");
    FAIL() << "no error";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("Sounds/nothing_here"), std::string::npos) << e.what();
  }
}

TEST(AudioClip, DecodesOggVorbisAndConvertsItsRate) {
  // Half a second of a 1 kHz tone at amplitude 0.49, stereo, 44.1 kHz, encoded with oggenc.
  const auto file = std::filesystem::path(__FILE__).parent_path() / "fixtures/tone_44k_1khz.ogg";
  auto clip = AudioClip::FromFile(file, "Beats/tone");
  // Half a second at the output rate: 0.5 * 48000.
  EXPECT_EQ(clip->samples(), 24000);
  int crossings = 0;
  float peak = 0;
  // Leaves out 0.05 s at either end, where the codec and the resampler may stray from the steady
  // tone.
  for (int64_t i = 2400; i < 21600; ++i) {
    const float a = clip->data()[2 * i - 2], b = clip->data()[2 * i];
    if ((a < 0) != (b < 0)) ++crossings;
    peak = std::max(peak, std::fabs(b));
    // Both channels carry the same tone; the allowance is for lossy coding.
    EXPECT_NEAR(clip->data()[2 * i + 1], b, 0.02f);
  }
  EXPECT_NEAR(crossings, 800, 4);  // 0.4 s of 1 kHz: two crossings a period
  EXPECT_NEAR(peak, 0.49f, 0.03f);

  // The same stream cut short is a load error, never a crash.
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(bytes.size() / 2);
  try {
    auto cut = AudioClip::Decode(bytes, "x", "Beats/cut");
    // Returning the shorter clip that half the stream would give also counts as a failure.
    ADD_FAILURE() << "decoded " << cut->samples() << " frames of a cut stream";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("Beats/cut"), std::string::npos) << e.what();
  }
}
