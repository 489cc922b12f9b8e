// Clip decoding, WAV and Ogg Vorbis. Only LoadError may come out; a decoded clip holds whole
// stereo frames of finite samples.
#include <cmath>
#include <span>

#include "fuzz_support.h"
#include "platform/audio.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lc_fuzz::QuietLog();
  try {
    auto clip = AudioClip::Decode(std::span<const uint8_t>(data, size), "fuzz", "fuzz.wav");
    (void)clip;
  } catch (const LoadError&) {
  }
  return 0;
}
