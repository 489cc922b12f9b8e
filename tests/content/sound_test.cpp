// What a listener hears in the shipped clips, measured: pitched parts in tune and on their
// mode's scale, no DC, no click when a clip starts from silence through the real mixer, and
// the parts of one role sounding different from mode to mode. Each check prints its figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <set>

#include "clips.h"
#include "platform/audio.h"
#include "platform/engine/audio/audio_engine.h"
#include "platform/resources.h"

namespace {

using content_test::CharacterConfig;
using content_test::kRoot;
using content_test::ReadClip;
using content_test::ReadConfig;
using content_test::ReadFile;
using content_test::Wav;

constexpr double kRate = 48000;

// What the pattern files say of each beat: its mode, role and whether it is tuned.
struct BeatInfo {
  std::string id, family;
  int mode = 0;
  bool tuned = false;
  std::set<int> scale;  // pitch classes, C = 0
  std::vector<Wav> clips;
};

std::set<int> Scale(const std::string& tonic, const std::string& kind) {
  static const std::map<std::string, int> names = {{"C", 0}, {"C#", 1}, {"Db", 1}, {"D", 2},  {"Eb", 3}, {"E", 4},
                                                   {"F", 5}, {"F#", 6}, {"Gb", 6}, {"G", 7},  {"Ab", 8}, {"A", 9},
                                                   {"Bb", 10}, {"B", 11}};
  static const std::map<std::string, std::vector<int>> steps = {
      {"major", {0, 2, 4, 5, 7, 9, 11}}, {"minor", {0, 2, 3, 5, 7, 8, 10}}, {"dorian", {0, 2, 3, 5, 7, 9, 10}}};
  std::set<int> s;
  if (!names.count(tonic) || !steps.count(kind)) return s;
  for (int k : steps.at(kind)) s.insert((names.at(tonic) + k) % 12);
  return s;
}

std::vector<BeatInfo> ReadBeats() {
  static const std::set<std::string> kTunedRoles = {"bass", "keys", "pad", "arp", "lead", "vox", "bells"};
  std::vector<BeatInfo> beats;
  for (int mode = 1; mode <= 5; mode++) {
    std::istringstream in(ReadFile(std::filesystem::path(LC_PATTERN_DIR) / ("mode" + std::to_string(mode) + ".txt")));
    std::set<int> scale;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string key, a, b;
      words >> key >> a >> b;
      if (key == "key") scale = Scale(a, b);
      if (key == "beat") beats.push_back({a, "", mode, false, scale, {}});
      if (key == "family" && !beats.empty()) {
        beats.back().family = a;
        beats.back().tuned = kTunedRoles.count(a) > 0;
      }
      if (key == "tuned" && !beats.empty()) beats.back().tuned = a == "yes";
    }
    EXPECT_FALSE(scale.empty()) << "mode " << mode << " names no key the check knows";
  }
  for (auto& b : beats) {
    const CharacterConfig cfg = ReadConfig(ReadFile(kRoot / ("Characters/" + b.id + ".json")));
    for (const auto& c : cfg.clips) b.clips.push_back(ReadClip(c));
  }
  return beats;
}

const std::vector<BeatInfo>& Beats() {
  static const std::vector<BeatInfo> beats = [] {
    platform::Resources::SetRoot(kRoot);
    return ReadBeats();
  }();
  return beats;
}

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w0 = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; k++) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= w0;
      }
    }
  }
}

// Power spectrum of the beat's clips back to back, mono, Hann-windowed, zero-padded to a power
// of two (about 0.2 Hz a bin for the longest beats).
struct Spectrum {
  std::vector<double> power;
  double binHz = 0;
};

Spectrum PowerSpectrum(const BeatInfo& b) {
  std::vector<double> mono;
  for (const auto& w : b.clips)
    for (size_t i = 0; i < w.frames(); i++) mono.push_back(0.5 * (w.samples[2 * i] + w.samples[2 * i + 1]));
  size_t n = 1;
  while (n < mono.size()) n <<= 1;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < mono.size(); i++)
    a[i] = mono[i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(mono.size())));
  Fft(a);
  Spectrum s;
  s.binHz = kRate / static_cast<double>(n);
  s.power.resize(n / 2);
  for (size_t k = 0; k < n / 2; k++) s.power[k] = std::norm(a[k]);
  return s;
}

// Spectral peaks of the pitch range within 30 dB of the strongest: where each lies against the
// equal-tempered grid (A = 440 Hz) and how much energy it holds.
struct Peak {
  double cents;  // from A4
  double energy;
};

std::vector<Peak> Peaks(const Spectrum& s) {
  const size_t lo = static_cast<size_t>(50 / s.binHz), hi = static_cast<size_t>(5000 / s.binHz);
  double top = 0;
  for (size_t k = lo; k < hi; k++) top = std::max(top, s.power[k]);
  std::vector<Peak> peaks;
  for (size_t k = lo; k < hi; k++) {
    const double p = s.power[k];
    if (p < top * 1e-3 || p <= s.power[k - 1] || p < s.power[k + 1]) continue;
    // A short note's spectrum ripples around its pitch: only the highest point within a third
    // of a semitone is a pitch, and it holds the energy of that span.
    const size_t w = std::max<size_t>(3, static_cast<size_t>(0.02 * static_cast<double>(k)));
    bool highest = true;
    double e = 0;
    for (size_t j = k - w; j <= k + w && highest; j++) {
      highest = s.power[j] <= p;
      e += s.power[j];
    }
    if (!highest) continue;
    const double a = std::log(s.power[k - 1] + 1e-30), b = std::log(p), c = std::log(s.power[k + 1] + 1e-30);
    const double d = a - 2 * b + c < 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
    peaks.push_back({1200 * std::log2((static_cast<double>(k) + d) * s.binHz / 440.0), e});
  }
  return peaks;
}

// The energy-weighted median of the peaks' distance from their nearest semitone: the part's
// tuning, undisturbed by the few harmonics that lie off the grid.
double Tuning(std::vector<Peak> peaks) {
  for (auto& p : peaks) p.cents -= 100 * std::round(p.cents / 100);
  std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.cents < b.cents; });
  double total = 0, run = 0;
  for (const auto& p : peaks) total += p.energy;
  for (const auto& p : peaks)
    if ((run += p.energy) >= total / 2) return p.cents;
  return 0;
}

// The share of pitch energy on the scale. A peak at a whole multiple of a lower one that is
// not much weaker is
// that note's harmonic and counts as that note: a natural tone's fifth harmonic is a major third
// away, which a minor key does not hold, yet no one hears it as a note.
double OnScale(const std::vector<Peak>& peaks, const std::set<int>& scale) {
  std::vector<double> pitch(peaks.size());
  for (size_t i = 0; i < peaks.size(); i++) {
    pitch[i] = peaks[i].cents;
    for (size_t j = 0; j < i; j++) {
      const double ratio = std::pow(2.0, (peaks[i].cents - peaks[j].cents) / 1200);
      if (peaks[j].energy >= 0.3 * peaks[i].energy && ratio > 1.9 && std::fabs(ratio - std::round(ratio)) < 0.015 * ratio) {
        pitch[i] = pitch[j];
        break;
      }
    }
  }
  double on = 0, total = 0;
  for (size_t i = 0; i < peaks.size(); i++) {
    const int pc = ((static_cast<int>(std::lround(pitch[i] / 100)) + 9) % 12 + 12) % 12;
    total += peaks[i].energy;
    if (scale.count(pc)) on += peaks[i].energy;
  }
  return total > 0 ? on / total : 1;
}

// Third-octave band levels from 50 Hz to 16 kHz, in dB below the loudest band (floored at 60).
std::vector<double> Timbre(const Spectrum& s) {
  std::vector<double> bands;
  for (double f = 50; f < 16000; f *= std::pow(2.0, 1.0 / 3)) {
    double e = 1e-30;
    for (size_t k = static_cast<size_t>(f / s.binHz); k < static_cast<size_t>(f * std::pow(2.0, 1.0 / 3) / s.binHz); k++)
      e += s.power[k];
    bands.push_back(10 * std::log10(e));
  }
  const double top = *std::max_element(bands.begin(), bands.end());
  for (double& b : bands) b = std::max(b - top, -60.0);
  return bands;
}

double Distance(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum / static_cast<double>(a.size()));
}

}  // namespace

TEST(Sound, PitchedClipsAreInTuneAndOnTheirModesScale) {
  double worstTune = 0, worstScale = 1;
  std::string tuneAt, scaleAt;
  for (const auto& b : Beats()) {
    if (!b.tuned) continue;
    const auto peaks = Peaks(PowerSpectrum(b));
    const double tune = Tuning(peaks), onScale = OnScale(peaks, b.scale);
    EXPECT_LE(std::fabs(tune), 8.0) << b.id << " (" << b.family << ") is " << tune << " cents off";
    EXPECT_GE(onScale, 0.85) << b.id << " (" << b.family << ") has " << 100 * onScale << " % of its pitch energy on the scale";
    if (std::fabs(tune) > std::fabs(worstTune)) worstTune = tune, tuneAt = b.id;
    if (onScale < worstScale) worstScale = onScale, scaleAt = b.id;
  }
  std::printf("tuning: worst %+.1f cents (%s); on the scale: worst %.1f %% (%s)\n", worstTune, tuneAt.c_str(),
              100 * worstScale, scaleAt.c_str());
}

// The mean of each channel; and a start from silence through the mixer against the clip's own
// steps at its start when it loops (its last sample before its first).
TEST(Sound, NoClipHasDcOrClicksWhenItStartsFromSilence) {
  double worstDc = -200, worstStart = 0;
  std::string dcAt, startAt;
  for (const auto& b : Beats()) {
    for (size_t c = 0; c < b.clips.size(); c++) {
      const Wav& w = b.clips[c];
      const Wav& before = b.clips[(c + b.clips.size() - 1) % b.clips.size()];
      ASSERT_GT(w.frames(), 480u) << b.id;
      for (int ch = 0; ch < 2; ch++) {
        double sum = 0;
        for (size_t i = 0; i < w.frames(); i++) sum += w.samples[2 * i + ch];
        const double dc = 20 * std::log10(std::fabs(sum) / static_cast<double>(w.frames()) + 1e-12);
        EXPECT_LT(dc, -45.0) << b.id << " clip " << c << " channel " << ch;
        if (dc > worstDc) worstDc = dc, dcAt = b.id;
      }
      auto clip = std::make_shared<platform::AudioClip>("check", std::vector<float>(w.samples));
      platform::Mixer m;
      m.Start(m.AllocateVoice(), 0, 0, clip, 0, {}, false);
      std::vector<float> out(2 * 480);
      m.Render(out.data(), 480);
      for (int ch = 0; ch < 2; ch++) {
        float cold = std::fabs(out[ch]);
        float own = std::fabs(w.samples[ch] - before.samples[before.samples.size() - 2 + ch]);
        for (size_t i = 1; i < 480; i++) {
          cold = std::max(cold, std::fabs(out[2 * i + ch] - out[2 * (i - 1) + ch]));
          own = std::max(own, std::fabs(w.samples[2 * i + ch] - w.samples[2 * (i - 1) + ch]));
        }
        const double ratio = cold / std::max(own, 1e-3f);
        EXPECT_LE(ratio, 3.0) << b.id << " clip " << c << " channel " << ch << ": a step of " << cold
                              << " from silence, " << own << " in the loop";
        if (ratio > worstStart) worstStart = ratio, startAt = b.id;
      }
    }
  }
  std::printf("DC: worst %.1f dBFS (%s); start from silence: worst %.2f times the loop's own step (%s)\n", worstDc,
              dcAt.c_str(), worstStart, startAt.c_str());
}

// Third-octave spectra, level-normalised: beats of one role in two modes must differ by more
// than 5 dB (root mean square over the bands) for each mode to sound like its own band.
TEST(Sound, OneRoleSoundsDifferentInEveryMode) {
  std::map<std::string, std::vector<std::pair<const BeatInfo*, std::vector<double>>>> byRole;
  for (const auto& b : Beats()) byRole[b.family].push_back({&b, Timbre(PowerSpectrum(b))});
  for (const auto& [role, list] : byRole) {
    double closest = 1e9;
    std::string pair;
    for (size_t i = 0; i < list.size(); i++)
      for (size_t j = i + 1; j < list.size(); j++) {
        if (list[i].first->mode == list[j].first->mode) continue;
        const double d = Distance(list[i].second, list[j].second);
        if (d < closest) closest = d, pair = list[i].first->id + "/" + list[j].first->id;
      }
    if (closest == 1e9) continue;
    EXPECT_GT(closest, 5.0) << role << ": " << pair;
    std::printf("timbre %-6s closest pair across modes %.1f dB (%s)\n", role.c_str(), closest, pair.c_str());
  }
}
