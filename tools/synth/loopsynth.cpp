// loopsynth: renders the beat clips of one pattern file into 48 kHz stereo Ogg Vorbis files.
//
//   loopsynth PATTERN_FILE ASSET_ROOT
//
// Instruments are our own synthesis, General MIDI presets played by FluidSynth from a
// soundfont (LC_SOUNDFONT, default the packaged FluidR3 GM), and a sung or spoken voice whose
// words espeak-ng pronounces and whose pitch is ours.
//
// Every beat is rendered as one pass (its clips back to back) plus a long tail; the tail is then
// folded onto the start, which is exactly the steady state of the pass played in a loop, so the
// wrap from the last clip to the first is seamless. After folding, each beat is scaled to its
// target peak, and the whole mode is scaled so that any set of its beats, in any alignment of
// their passes, sums below the stage ceiling. The grammar is described in docs/content.md.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fluidsynth.h>
#include <vorbis/vorbisenc.h>

namespace {

// Carries a pattern through in one direction: Parse fills a Song, RenderBeat plays its events
// through RenderNote into one buffer, adds echo and reverb, folds the tail and sets the peak, and
// WriteOgg cuts the pass into clips. Voices receive a small Voice by value whose references lead
// to the lane's noise generator and the beat's buffer, so they add to what earlier notes left
// there. main renders the whole set of beats before it writes one, because the common scale
// depends on the looping beats together. Failures travel as exceptions and end the run in main.
constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
constexpr double kStageCeiling = 0.87;  // about -1.2 dBFS

// A type of its own lets Parse tell these messages, which may already name the file and line, from
// those of std::stod and std::stoi, which need the position put in front.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Deterministic noise so that rebuilding gives identical files.
struct Rng {
  // State of a xorshift generator, for which zero is a fixed point that would give constant
  // output; the added constant keeps seed 0 away from it.
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  double Next() {  // uniform in [-1, 1)
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // The top 53 bits fit a double exactly: 0 to 2^53 - 1 divided by 2^52 lies in [0, 2), and
    // taking 1 away centres it.
    return (double)(s >> 11) / (double)(1ull << 52) - 1.0;
  }
};

// Byte-wise xor and multiply, relying on unsigned wrap-around. The value seeds the noise in
// RenderBeat and gives the stream serial in WriteOgg, so a change here changes the rendered files.
uint64_t Hash(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Zero-delay-feedback state-variable filter; stable under per-sample cutoff changes.
struct Svf {
  // Integrator memory carried from one sample to the next. Two signals must not share one filter,
  // which is why stereo voices keep a pair.
  double ic1 = 0, ic2 = 0;
  double lp = 0, bp = 0, hp = 0;
  void Run(double x, double cutoff, double q) {
    // The cutoff is relative to kRate, so the input must already be at the output rate. The upper
    // limit, 21600 Hz, keeps tan away from its pole: Tom asks for four times its pitch, which at
    // MIDI 120 would be about 33.5 kHz. q is a divisor below and must not be zero.
    cutoff = std::clamp(cutoff, 10.0, kRate * 0.45);
    const double g = std::tan(kPi * cutoff / kRate);
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - ic2;
    // Band-pass and low-pass are solved together for the current sample, so the feedback has no
    // delay of one sample in it. The states are advanced only afterwards, since both equations
    // need the old ones.
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    lp = v2;
    bp = v1;
    // The three outputs satisfy x = hp + k * bp + lp. The band-pass is not normalised: at the
    // cutoff its gain is q, so a narrower band is also a louder one.
    hp = x - k * v1 - v2;
  }
};

// Fractions of a semitone are allowed, as a lane's `tr` may give them. 69 gives 440 Hz and 81
// gives 880 Hz.
double MidiToHz(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

// Band-limited enough for our purposes: a naive saw with a one-sample polyBLEP correction.
double PolyBlep(double t, double dt) {
  // Smooths the first sample after the wrap. At t = 0 the result is -1, which lifts the saw from
  // -1 to 0, the middle of its jump; the branch below does the same just before the wrap.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
// phase must already be wrapped into [0, 1), since the correction looks only at its two ends. dt
// is the phase step per sample and sets how wide the corrected zone is.
double Saw(double phase, double dt) { return 2.0 * phase - 1.0 - PolyBlep(phase, dt); }
// Centred: a pulse narrower than half a period has no DC of its own.
double Square(double phase, double dt, double duty = 0.5) {
  // The mean is taken off: with duty 0.3 the levels become 1.4 and -0.6, and 0.3 * 1.4 equals 0.7
  // * 0.6.
  double v = (phase < duty ? 1.0 : -1.0) - (2 * duty - 1);
  v += PolyBlep(phase, dt);
  // The falling edge at `duty` is a second jump. Its phase is shifted so that the edge sits at 0,
  // and its correction is subtracted because the jump goes down.
  double p2 = phase - duty;
  if (p2 < 0) p2 += 1.0;
  v -= PolyBlep(p2, dt);
  return v;
}

// Steps count from the start of the clip. midi is empty for hits written as x, X, o or a dot;
// voices that loop over the pitches stay silent on those, while Tom and Effect fall back on a
// default pitch. A lane's last event is a sentinel with len 0, not a note.
struct Event {
  int step = 0;
  int len = 1;  // in steps, holds included
  std::vector<double> midi;
  double vel = 1.0;
};

struct Lane {
  std::string instrument;
  std::map<std::string, std::string> params;
  std::vector<Event> events;
  int line = 0;
  // Values stay text until a voice asks for them, so a value that is not a number surfaces as a
  // std::stod exception while rendering, not while parsing.
  double P(const std::string& key, double fallback) const {
    auto it = params.find(key);
    if (it == params.end()) return fallback;
    return std::stod(it->second);
  }
  std::string S(const std::string& key, const std::string& fallback) const {
    auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
  }
};

struct Clip {
  std::vector<Lane> lanes;
};

// peakDb is the peak before main's common scale, which can lower it further. `out` is both the
// output path below the asset root and, through its "Beats/" prefix, what makes main count the
// beat as part of the stage.
struct Beat {
  std::string id;
  std::string out;
  // Song loops that one clip spans: with 16 steps per loop and cycle 2, each lane of the clip must
  // come to 32 steps.
  int cycle = 1;
  double peakDb = -12;
  bool oneshot = false;
  double delaySteps = 0, delayFeedback = 0, delayMix = 0;
  double reverb = 0, reverbSize = 0.8;
  std::vector<Clip> clips;
  int line = 0;
};

struct Song {
  std::string file;
  std::string mode;
  double bpm = 120;
  int meter = 4;
  int stepsPerBeat = 4;
  int bars = 1;
  // Fraction of a step by which odd-numbered steps are played late.
  double swing = 0;
  std::vector<Beat> beats;
  // Rendering, folding and cutting use whole sample positions, so a tempo that does not divide
  // evenly is refused. 120 bpm with 4 beats and 1 bar gives 96000 samples; 140 bpm gives 82285.71
  // and throws. The tolerance absorbs floating-point rounding only.
  long SamplesPerLoop() const {
    const double s = 60.0 / bpm * meter * bars * kRate;
    const long n = std::lround(s);
    if (std::fabs(s - n) > 1e-6) throw Error(file + ": the loop is not a whole number of samples");
    return n;
  }
  int StepsPerLoop() const { return meter * stepsPerBeat * bars; }
};

// ---------------------------------------------------------------------------------------------
// Parsing

int NoteNumber(const std::string& tok, const std::string& where) {
  // Semitones above C, indexed from A because the letters start there. Octaves therefore turn over
  // at C: C4 is 0 + 12 * 5 = 60, and A4 is 9 + 60 = 69.
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (tok.empty() || tok[0] < 'A' || tok[0] > 'G') throw Error(where + ": bad note '" + tok + "'");
  int n = base[tok[0] - 'A'];
  size_t i = 1;
  while (i < tok.size() && (tok[i] == '#' || tok[i] == 'b')) n += tok[i++] == '#' ? 1 : -1;
  if (i >= tok.size()) throw Error(where + ": note without octave '" + tok + "'");
  // Signs before the octave have been added up by now, so Eb3 is 4 - 1 + 12 * 4 = 51. A minus sign
  // is read as part of the octave: C-1 is 0. Text that is no number throws from std::stoi, and
  // Parse adds the position.
  int octave = std::stoi(tok.substr(i));
  return n + 12 * (octave + 1);
}

// Cannot mistake a note for a run of steps, because a note starts with a capital from A to G and
// none of these is in the set.
bool IsStepString(const std::string& tok) {
  return tok.find_first_not_of("xXo.-_") == std::string::npos;
}

// Step tokens: a run of x X o . - _ gives one step per character (hit, accent, medium, ghost,
// rest, hold); a note or chord (C4, Eb3+G3+Bb3, with an optional @velocity) is one step.
std::vector<Event> ParseSteps(std::istringstream& in, const std::string& where) {
  std::vector<Event> events;
  int step = 0;
  // A hold lengthens the last event only when that event ends exactly at the current step. `x__`
  // makes one event of 3 steps, while `x-_` throws, because after the rest the event ends at step
  // 1 and the hold stands at step 2.
  auto hold = [&](const std::string& tokWhere) {
    if (events.empty() || events.back().step + events.back().len != step)
      throw Error(tokWhere + ": '_' holds nothing");
    events.back().len++;
  };
  std::string tok;
  while (in >> tok) {
    if (IsStepString(tok)) {
      for (char c : tok) {
        // A rest adds no event but still moves the step counter on, which is what leaves the gap.
        if (c == '-') {
        } else if (c == '_') {
          hold(where);
        } else {
          Event e;
          e.step = step;
          e.vel = c == 'X' ? 1.25 : c == 'x' ? 1.0 : c == 'o' ? 0.6 : 0.3;
          events.push_back(e);
        }
        step++;
      }
      continue;
    }
    Event e;
    e.step = step;
    std::string notes = tok;
    if (auto at = tok.find('@'); at != std::string::npos) {
      notes = tok.substr(0, at);
      e.vel = std::stod(tok.substr(at + 1));
    }
    std::stringstream parts(notes);
    std::string part;
    while (std::getline(parts, part, '+')) e.midi.push_back(NoteNumber(part, where));
    events.push_back(e);
    step++;
  }
  // Added even to a lane without steps, so back() is valid for the callers. Loops over the events
  // stop one short of the end to leave it unplayed.
  events.push_back(Event{step, 0, {}, -1});  // sentinel: the lane's length in steps
  return events;
}

// Reads line by line, with `beat` and `clip` as the place where later lines land. Song-wide
// keywords are matched first and so are accepted at any point; the others need an open beat, and a
// lane also needs an open clip.
Song Parse(const std::string& path) {
  std::ifstream f(path);
  if (!f) throw Error(path + ": cannot open");
  Song song;
  song.file = path;
  std::string line;
  int lineNo = 0;
  // Both point into vectors that may move when they grow, so they are set again right after each
  // emplace_back. A new beat also clears `clip`, which keeps a lane from landing in the previous
  // beat.
  Beat* beat = nullptr;
  Clip* clip = nullptr;
  while (std::getline(f, line)) {
    lineNo++;
    // `C#4` survives because no space follows its sharp, while `bpm 120 # quick` is cut to `bpm
    // 120 `.
    if (auto hash = line.find('#'); hash != std::string::npos) {
      // '#' also spells sharps inside notes and colours; a comment starts at "# " or line start.
      auto c = line.find("# ");
      if (line.find_first_not_of(" \t") == hash) line.clear();
      else if (c != std::string::npos) line = line.substr(0, c);
    }
    std::istringstream in(line);
    std::string key;
    if (!(in >> key)) continue;
    const std::string where = path + ":" + std::to_string(lineNo);
    auto rest = [&] {
      std::string r;
      std::getline(in, r);
      auto b = r.find_first_not_of(" \t");
      return b == std::string::npos ? std::string() : r.substr(b);
    };
    try {
      if (key == "mode") song.mode = rest();
      else if (key == "bpm") in >> song.bpm;
      else if (key == "meter") in >> song.meter;
      else if (key == "steps") in >> song.stepsPerBeat;
      else if (key == "bars") in >> song.bars;
      else if (key == "swing") in >> song.swing;
      else if (key == "title" || key == "key" || key == "theme" || key == "name" || key == "family" ||
               key == "lock" || key == "look" || key == "delayPlay" || key == "tuned")
        continue;  // read by the content generator, not by the synthesiser
      else if (key == "beat") {
        song.beats.emplace_back();
        beat = &song.beats.back();
        beat->line = lineNo;
        in >> beat->id;
        // The output name starts as the id, and a later `out` line replaces it.
        beat->out = beat->id;
        clip = nullptr;
      } else if (!beat) {
        throw Error("'" + key + "' outside a beat");
      } else if (key == "out") beat->out = rest();
      else if (key == "cycle") in >> beat->cycle;
      else if (key == "peak") in >> beat->peakDb;
      else if (key == "oneshot") beat->oneshot = true;
      else if (key == "delay") in >> beat->delaySteps >> beat->delayFeedback >> beat->delayMix;
      else if (key == "reverb") in >> beat->reverb >> beat->reverbSize;
      else if (key == "clip") {
        beat->clips.emplace_back();
        clip = &beat->clips.back();
      } else if (key == "lane") {
        if (!clip) throw Error("lane before clip");
        Lane lane;
        lane.line = lineNo;
        in >> lane.instrument;
        std::string tok;
        // The colon must stand as a word of its own: parameters are read up to it, and ParseSteps
        // takes the rest of the same stream.
        while (in >> tok && tok != ":") {
          auto eq = tok.find('=');
          if (eq == std::string::npos) throw Error("lane parameter without '=': " + tok);
          lane.params[tok.substr(0, eq)] = tok.substr(eq + 1);
        }
        if (tok != ":") throw Error("lane without ':'");
        lane.events = ParseSteps(in, where);
        // Copies the events `repeat` times, leaving out the old sentinel and adding one for the
        // new length: 8 steps with repeat=4 give a sentinel at step 32. The copies are separate
        // events, so the cycling of words and vowels by event index runs on across them.
        if (lane.params.count("repeat")) {
          const int times = std::stoi(lane.params["repeat"]);
          const int len = lane.events.back().step;
          std::vector<Event> tiled;
          for (int t = 0; t < times; t++)
            for (size_t k = 0; k + 1 < lane.events.size(); k++) {
              Event e = lane.events[k];
              e.step += t * len;
              tiled.push_back(e);
            }
          tiled.push_back(Event{len * times, 0, {}, -1});
          lane.events = std::move(tiled);
        }
        clip->lanes.push_back(std::move(lane));
      } else {
        throw Error("unknown keyword '" + key + "'");
      }
    } catch (const Error& e) {
      // ParseSteps and NoteNumber already put the position in front of their messages, whereas the
      // throws in this function do not; the test keeps it from appearing twice.
      throw Error(std::string(e.what()).find(path) == 0 ? e.what() : where + ": " + e.what());
    } catch (const std::exception& e) {
      throw Error(where + ": " + e.what());
    }
    // Running out of text also sets the fail bit, and is the normal end of a lane, so only a
    // failure before the end counts as a bad value. Optional values rest on this: `reverb 0.2`
    // leaves the size at its default of 0.8.
    if (in.fail() && !in.eof()) throw Error(where + ": bad value for '" + key + "'");
  }
  return song;
}

// ---------------------------------------------------------------------------------------------
// Voices. Each renders one note (all of its pitches) into a mono or stereo buffer, starting at
// sample `at`, with `gate` samples of key-down time; it writes its own release tail.

struct Stereo {
  // The two sides must keep the same length, since size() looks at the left one alone.
  std::vector<double> l, r;
  explicit Stereo(size_t n = 0) : l(n), r(n) {}
  size_t size() const { return l.size(); }
};

// Cheap to copy, but it owns nothing: lane, event, generator and buffer must outlive the call. pan
// runs from -1 (left) to 1 (right), gain is a linear factor, and `at` and `gate` are in output
// samples.
struct Voice {
  const Lane& lane;
  const Event& ev;
  long at;
  long gate;
  Rng& rng;
  Stereo& out;
  double pan;
  double gain;

  void Put(long i, double v) { Put2(i, v, v); }
  void Put2(long i, double vl, double vr) {
    const long n = at + i;
    // Samples beyond the buffer are dropped, so a voice can write its full tail without knowing
    // where the pass ends.
    if (n < 0 || n >= (long)out.size()) return;
    // Constant-power panning: the angle runs from 0 to a quarter turn. At the centre cosine and
    // sine are both 0.7071, and the factor of root two makes that exactly unity gain, so an
    // unpanned mono voice keeps its level.
    const double p = (pan + 1) * 0.25 * kPi;
    out.l[n] += vl * std::cos(p) * gain * 1.41421356;
    out.r[n] += vr * std::sin(p) * gain * 1.41421356;
  }
  // Linear attack, exponential-ish decay to sustain, cosine release after the gate.
  double Adsr(long i, double atk, double dec, double sus, double rel) const {
    // The release starts from the level reached at the gate, not from the sustain level, so a note
    // let go during its attack does not jump. With a gate of 0.1 s and an attack of 0.18 s it
    // falls from about 0.56.
    const double t = (double)i / kRate;
    const double g = (double)gate / kRate;
    auto held = [&](double tt) {
      if (tt < atk) return tt / atk;
      return sus + (1 - sus) * std::exp(-(tt - atk) / std::max(dec, 1e-4));
    };
    if (t < g) return held(t);
    const double r = (t - g) / rel;
    if (r >= 1) return 0.0;
    return held(g) * 0.5 * (1 + std::cos(kPi * r));
  }
  // Samples a voice must render to cover gate and release; the extra one keeps the loop from being
  // empty when both are zero.
  long Length(double rel) const { return gate + (long)(rel * kRate) + 1; }
};

constexpr double kDeclick = 0.0015;  // every sound starts with at least this attack

// Like the other drum voices it ignores the gate and lasts as long as its decay: after six time
// constants the envelope is at about 0.0025.
void Kick(Voice v) {
  const double tune = v.lane.P("tune", 48), punch = v.lane.P("punch", 170), dec = v.lane.P("dec", 0.32);
  const double drive = v.lane.P("drive", 1.6);
  double ph = 0;
  const long n = (long)((dec * 6) * kRate);
  Svf click;
  for (long i = 0; i < n; i++) {
    const double t = (double)i / kRate;
    const double f = tune + (punch - tune) * std::exp(-t / 0.032);
    // The phase is summed step by step because the frequency changes; computing the sine from t *
    // f directly would bend the pitch wrongly during the fall from `punch` to `tune`.
    ph += f / kRate;
    const double env = std::min(1.0, t / kDeclick) * std::exp(-t / dec);
    click.Run(v.rng.Next(), 3500, 0.7);
    double s = std::sin(2 * kPi * ph) * env + click.lp * 0.5 * std::exp(-t / 0.004) * std::min(1.0, t / kDeclick);
    // Dividing by tanh(drive) keeps a full-scale input at full scale, so drive changes the tone
    // more than the peak; drive must not be zero. Velocity comes after the saturation, so soft
    // hits keep the same tone.
    s = std::tanh(s * drive) / std::tanh(drive);
    v.Put(i, s * v.ev.vel);
  }
}

void Snare(Voice v) {
  const double tone = v.lane.P("tone", 190), dec = v.lane.P("dec", 0.17), snap = v.lane.P("snap", 0.7);
  const double cut = v.lane.P("cut", 5200);
  const long n = (long)(dec * 7 * kRate);
  Svf hp, lp;
  double ph1 = 0, ph2 = 0;
  for (long i = 0; i < n; i++) {
    const double t = (double)i / kRate;
    const double a = std::min(1.0, t / kDeclick);
    ph1 += tone * (1 + 0.5 * std::exp(-t / 0.01)) / kRate;
    ph2 += tone * 1.72 / kRate;
    // The two-partial body has its own fixed decay, so `dec` lengthens only the noise. `snap`
    // shifts the balance: at 0.7 the body is scaled by 0.65 and the noise by 1.26.
    const double body = (std::sin(2 * kPi * ph1) + 0.4 * std::sin(2 * kPi * ph2)) * std::exp(-t / 0.055);
    hp.Run(v.rng.Next(), 900, 0.7);
    lp.Run(hp.hp, cut, 0.7);
    const double noise = lp.lp * std::exp(-t / dec) * snap * 1.8;
    v.Put(i, a * (body * (1 - snap * 0.5) + noise) * v.ev.vel);
  }
}

void Clap(Voice v) {
  const double dec = v.lane.P("dec", 0.14), cut = v.lane.P("cut", 1300);
  const long n = (long)(dec * 7 * kRate);
  Svf bp;
  for (long i = 0; i < n; i++) {
    const double t = (double)i / kRate;
    double env = 0;
    // Three short bursts start 11 ms apart, and the long tail joins at the third, 22 ms in. Taking
    // the largest envelope instead of the sum keeps the overlap from rising above 1.
    for (int k = 0; k < 3; k++) {
      const double tk = t - k * 0.011;
      if (tk >= 0) env = std::max(env, std::min(1.0, tk / kDeclick) * std::exp(-tk / 0.007));
    }
    if (t > 0.022) env = std::max(env, std::exp(-(t - 0.022) / dec) * 0.8);
    bp.Run(v.rng.Next(), cut, 1.4);
    v.Put(i, bp.bp * env * 2.2 * v.ev.vel);
  }
}

// Six detuned squares through a high-pass: the metallic noise of analogue cymbals.
void Hat(Voice v) {
  static const double freqs[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  const double dec = v.lane.P("dec", 0.045), cut = v.lane.P("cut", 7500), noiseMix = v.lane.P("noise", 0.4);
  const long n = (long)(dec * 7 * kRate) + 64;
  // Staggered starting phases keep the six squares from switching together at the start of the
  // hit.
  double ph[6] = {0.1, 0.3, 0.5, 0.7, 0.2, 0.9};
  Svf hp, hp2;
  for (long i = 0; i < n; i++) {
    const double t = (double)i / kRate;
    double s = 0;
    for (int k = 0; k < 6; k++) {
      ph[k] += freqs[k] * 1.0 / kRate * v.lane.P("pitch", 1.0);
      ph[k] -= std::floor(ph[k]);
      s += ph[k] < 0.5 ? 1 : -1;
    }
    s = s / 6 * (1 - noiseMix) + v.rng.Next() * noiseMix;
    hp.Run(s, cut, 0.9);
    // A second high-pass somewhat below the first steepens the cut: with the default of 7500 Hz it
    // sits at 6000 Hz.
    hp2.Run(hp.hp, cut * 0.8, 0.7);
    const double env = std::min(1.0, t / kDeclick) * std::exp(-t / dec);
    v.Put(i, hp2.hp * env * 1.6 * v.ev.vel);
  }
}

void Shaker(Voice v) {
  const double dec = v.lane.P("dec", 0.06), cut = v.lane.P("cut", 6000);
  const long n = (long)((0.02 + dec * 7) * kRate);
  Svf hp;
  for (long i = 0; i < n; i++) {
    const double t = (double)i / kRate;
    const double env = t < 0.018 ? t / 0.018 : std::exp(-(t - 0.018) / dec);
    hp.Run(v.rng.Next(), cut, 0.8);
    v.Put(i, hp.hp * env * v.ev.vel);
  }
}

// Pitched percussion: a sine falling onto its pitch (toms, congas, wood, rim).
void Tom(Voice v) {
  // A written note wins over the `freq` parameter, and of a chord only the first pitch sounds.
  const double freq = v.ev.midi.empty() ? v.lane.P("freq", 140) : MidiToHz(v.ev.midi[0]);
  const double dec = v.lane.P("dec", 0.22), bend = v.lane.P("bend", 0.6), noise = v.lane.P("noise", 0.1);
  const long n = (long)(dec * 7 * kRate);
  double ph = 0;
  Svf bp;
  for (long i = 0; i < n; i++) {
    const double t = (double)i / kRate;
    // The bend is relative to the pitch: with the defaults the fall starts at 140 * 1.6 = 224 Hz.
    ph += freq * (1 + bend * std::exp(-t / 0.02)) / kRate;
    bp.Run(v.rng.Next(), freq * 4, 1.0);
    const double env = std::min(1.0, t / kDeclick) * std::exp(-t / dec);
    v.Put(i, (std::sin(2 * kPi * ph) + bp.bp * noise * std::exp(-t / 0.01) * 4) * env * v.ev.vel);
  }
}

void Cowbell(Voice v) {
  const double dec = v.lane.P("dec", 0.09);
  const long n = (long)(dec * 7 * kRate);
  double p1 = 0, p2 = 0;
  Svf bp;
  for (long i = 0; i < n; i++) {
    const double t = (double)i / kRate;
    p1 += 587.0 / kRate;
    p2 += 845.0 / kRate;
    p1 -= std::floor(p1);
    p2 -= std::floor(p2);
    bp.Run((p1 < 0.5 ? 1 : -1) + (p2 < 0.5 ? 1 : -1), 900, 2.5);
    // Two decays are mixed, 0.7 of the long one and 0.3 of a 15 ms one, which gives a sharp start
    // without raising the peak above 1.
    const double env = std::min(1.0, t / kDeclick) * (0.7 * std::exp(-t / dec) + 0.3 * std::exp(-t / 0.015));
    v.Put(i, bp.bp * env * v.ev.vel);
  }
}

// Oscillator-and-filter voices: bass, lead, pad, stab.
void Subtractive(Voice v, const std::string& kind) {
  // The kind mostly picks defaults that lane parameters can override. The number of unison
  // oscillators is the exception: it follows from the kind alone.
  const bool pad = kind == "pad", bass = kind == "bass" || kind == "reese";
  const double atk = std::max(kDeclick, v.lane.P("atk", pad ? 0.18 : 0.004));
  const double dec = v.lane.P("dec", pad ? 1.5 : bass ? 0.25 : 0.3);
  const double sus = v.lane.P("sus", pad ? 0.8 : bass ? 0.6 : 0.5);
  const double rel = v.lane.P("rel", pad ? 0.7 : bass ? 0.05 : 0.15);
  const double cut = v.lane.P("cut", pad ? 1600 : bass ? 500 : 2600);
  const double envAmt = v.lane.P("env", pad ? 500 : bass ? 1400 : 2000);
  const double fdec = v.lane.P("fdec", pad ? 1.2 : 0.12);
  const double res = v.lane.P("res", 1.1);
  const double detune = v.lane.P("detune", kind == "reese" ? 18 : pad ? 12 : kind == "supersaw" ? 22 : 6);
  const double sub = v.lane.P("sub", bass ? 0.6 : 0);
  const double vib = v.lane.P("vib", kind == "lead" ? 0.18 : 0);
  const std::string wave = v.lane.S("wave", "saw");
  const double duty = v.lane.P("duty", 0.5);
  const int unison = kind == "supersaw" ? 5 : (pad || kind == "reese") ? 3 : kind == "lead" ? 2 : 1;
  const long n = v.Length(rel);
  for (double m : v.ev.midi) {
    const double f0 = MidiToHz(m);
    // Left and right have an oscillator each per unison voice. Their random starting phases come
    // from the lane's generator, so the same note struck twice does not sound identical.
    std::vector<double> ph(unison * 2);
    for (size_t k = 0; k < ph.size(); k++) ph[k] = std::fabs(v.rng.Next());
    double subPh = 0;
    Svf fl, fr;
    for (long i = 0; i < n; i++) {
      const double t = (double)i / kRate;
      const double vibAmt = vib * std::min(1.0, std::max(0.0, (t - 0.15) / 0.2));
      const double fm = std::pow(2.0, vibAmt * std::sin(2 * kPi * 5.3 * t) / 12.0);
      double sl = 0, sr = 0;
      for (int u = 0; u < unison; u++) {
        for (int side = 0; side < 2; side++) {
          // Spread runs from -1 to 1 across the unison voices and is mirrored on the right, with 2
          // cents more between the sides. For a pad (3 voices, detune 12) the left gets -14, -2
          // and 10 cents and the right 14, 2 and -10. A single oscillator is handled apart, since
          // the divisor would be zero.
          const double spread = unison == 1 ? 0 : (u - (unison - 1) * 0.5) / ((unison - 1) * 0.5);
          const double cents = detune * spread * (side ? -1 : 1) + (side ? 2 : -2) * (unison > 1);
          const double f = f0 * fm * std::pow(2.0, cents / 1200.0);
          const double dt = f / kRate;
          double& p = ph[u * 2 + side];
          p += dt;
          p -= std::floor(p);
          double s = wave == "square" ? Square(p, dt, duty) : wave == "sine" ? std::sin(2 * kPi * p)
                     : wave == "tri" ? (p < 0.5 ? 4 * p - 1 : 3 - 4 * p) : Saw(p, dt);
          (side ? sr : sl) += s / unison;
        }
      }
      if (sub > 0) {
        subPh += f0 / kRate;  // at the note: an octave lower would sit below small speakers' range
        const double s = std::sin(2 * kPi * subPh) * sub;
        sl += s;
        sr += s;
      }
      const double c = cut + envAmt * std::exp(-t / fdec);
      // The cutoff follows the key slightly: 15 percent higher two octaves above C4, and as much
      // lower two octaves below, so high notes do not turn dull.
      fl.Run(sl, c * (1 + 0.15 * (m - 60) / 24), res);
      fr.Run(sr, c * (1 + 0.15 * (m - 60) / 24), res);
      // Dividing by the root of the number of notes keeps a chord at roughly the power of a single
      // note: each of three notes is scaled by 0.577.
      const double env = v.Adsr(i, atk, dec, sus, rel) * v.ev.vel / std::sqrt((double)v.ev.midi.size());
      v.Put2(i, fl.lp * env, fr.lp * env);
    }
  }
}

// Two-operator FM: electric piano (ratio 1 plus a tine), bells and music boxes (inharmonic).
void Fm(Voice v, const std::string& kind) {
  const bool ep = kind == "ep";
  const double ratio = v.lane.P("ratio", ep ? 1.0 : kind == "musicbox" ? 4.0 : 3.5);
  const double index = v.lane.P("index", ep ? 1.6 : 2.2);
  const double idec = v.lane.P("idec", ep ? 0.5 : 0.25);
  const double dec = v.lane.P("dec", ep ? 1.6 : kind == "musicbox" ? 0.9 : 1.4);
  const double rel = v.lane.P("rel", ep ? 0.25 : 0.4);
  const double trem = v.lane.P("trem", 0);
  const long n = v.Length(rel);
  for (double m : v.ev.midi) {
    const double f = MidiToHz(m);
    double pc = 0, pm = 0, pt = 0;
    for (long i = 0; i < n; i++) {
      const double t = (double)i / kRate;
      pm += f * ratio / kRate;
      pc += f / kRate;
      pt += f * 14.0 / kRate;
      // The modulation depth decays to a small floor, so the tone is brightest when struck and
      // never becomes a bare sine.
      const double I = index * std::exp(-t / idec) + (ep ? 0.25 : 0.05);
      double s = std::sin(2 * kPi * pc + I * std::sin(2 * kPi * pm));
      if (ep) s += 0.12 * std::sin(2 * kPi * pt) * std::exp(-t / 0.03);
      // Sustain is zero, so a held note still dies away with `dec`, as a struck instrument does;
      // the gate only decides when the shorter release takes over.
      const double gateEnv = v.Adsr(i, kDeclick, dec, 0.0, rel);
      const double tr = 1 - trem * 0.5 * (1 + std::sin(2 * kPi * 4.5 * t));
      v.Put(i, s * gateEnv * tr * v.ev.vel / std::sqrt((double)v.ev.midi.size()));
    }
  }
}

// Karplus-Strong string: plucks, harps, pizzicato. The loop's delay is exactly one period: the
// line's fractional read plus the loss filter's own delay of `a` samples.
void Pluck(Voice v) {
  const double damp = v.lane.P("damp", 0.5), bright = v.lane.P("bright", 0.6), rel = v.lane.P("rel", 0.08);
  const double dec = v.lane.P("dec", 0);  // extra decay time constant; 0 keeps the string's own
  const long n = v.Length(rel) + (long)(0.4 * kRate);
  // The loss filter mixes the current and the previous output with weight `a`, which delays low
  // frequencies by about `a` samples. That is taken off the line's length, or strings would sound
  // flat. With damp 0.5, A4 needs 109.09 - 0.25 = 108.84 samples.
  const double a = damp * 0.5;
  for (double m : v.ev.midi) {
    const double delay = kRate / MidiToHz(m) - a;
    const long size = (long)delay + 2;
    std::vector<double> line(size);  // index t mod size holds time t; the noise fills t < 0
    Svf init;
    for (auto& x : line) {
      init.Run(v.rng.Next(), 800 + bright * 9000, 0.7);
      x = init.lp;
    }
    double last = 0;
    for (long i = 0; i < n; i++) {
      const double t = (double)i - delay;
      const long k = (long)std::floor(t);
      const double fr = t - k;
      // For roughly the first period k is negative, and % keeps the sign in C++, so the index is
      // brought back into range by hand. With a line of 110 samples, the first read for A4 has k =
      // -109 and takes slot 1, part of the starting noise.
      const double y = line[((k % size) + size) % size] * (1 - fr) + line[(((k + 1) % size) + size) % size] * fr;
      // The loss applies once per period, so high strings fade faster: at 440 Hz this factor alone
      // leaves about half the level after a second. The slot is written after the read above,
      // because the oldest samples are still needed there.
      line[i % size] = ((1 - a) * y + a * last) * 0.9985;
      last = y;
      // Sustain is 1, so this envelope adds only the attack and the release; the decay of a held
      // string comes from the loop itself.
      double env = v.Adsr(i, kDeclick, 10.0, 1.0, rel);
      if (dec > 0) env *= std::exp(-(double)i / kRate / dec);
      v.Put(i, y * env * 1.6 * v.ev.vel / std::sqrt((double)v.ev.midi.size()));
    }
  }
}

// Formant voice: a buzzy source through three vowel resonances.
void Vox(Voice v, int noteIndex) {
  static const std::map<char, std::array<double, 3>> formants = {
      {'a', {800, 1150, 2900}}, {'e', {400, 2000, 2600}}, {'i', {280, 2250, 2900}},
      {'o', {450, 800, 2830}},  {'u', {325, 700, 2530}}};
  const std::string vowels = v.lane.S("vowels", "a");
  // The index counts the lane's events, not its steps, so rests use up no vowel, and the list
  // starts again when it runs out.
  const char vo = vowels[noteIndex % vowels.size()];
  const char vo2 = v.lane.S("glide", "").empty() ? vo : v.lane.S("glide", "")[noteIndex % v.lane.S("glide", "").size()];
  if (!formants.count(vo) || !formants.count(vo2)) throw Error("unknown vowel");
  const auto& F = formants.at(vo);
  const auto& F2 = formants.at(vo2);
  const double atk = v.lane.P("atk", 0.03), rel = v.lane.P("rel", 0.12), breath = v.lane.P("breath", 0.08);
  const double vib = v.lane.P("vib", 0.25);
  const long n = v.Length(rel);
  for (double m : v.ev.midi) {
    const double f0 = MidiToHz(m);
    double ph = 0;
    Svf b[3];
    for (long i = 0; i < n; i++) {
      const double t = (double)i / kRate;
      const double vibAmt = vib * std::min(1.0, t / 0.3);
      const double f = f0 * std::pow(2.0, vibAmt * std::sin(2 * kPi * 5.6 * t) / 12.0);
      ph += f / kRate;
      ph -= std::floor(ph);
      const double src = Saw(ph, f / kRate) + breath * v.rng.Next();
      // Moves from the first vowel to the `glide` vowel over the gate and stays there during the
      // release. Without a glide both are the same and nothing moves.
      const double g = std::min(1.0, (double)i / std::max<long>(1, v.gate));
      double s = 0;
      const double amps[3] = {1.0, 0.6, 0.25};
      for (int k = 0; k < 3; k++) {
        const double fk = F[k] + (F2[k] - F[k]) * g;
        // Q is chosen to give bandwidths of 60, 90 and 120 Hz whatever the centre frequency: the
        // first resonance of 'a' gets 800 / 60 = 13.3.
        b[k].Run(src, fk, fk / (60.0 + 30 * k));
        s += b[k].bp * amps[k];
      }
      const double env = v.Adsr(i, atk, 0.4, 0.85, rel) * v.ev.vel / std::sqrt((double)v.ev.midi.size());
      v.Put(i, s * env * 0.9);
    }
  }
}

void Flute(Voice v) {
  const double atk = v.lane.P("atk", 0.05), rel = v.lane.P("rel", 0.12);
  const long n = v.Length(rel);
  for (double m : v.ev.midi) {
    const double f0 = MidiToHz(m);
    double ph = 0;
    Svf bp;
    for (long i = 0; i < n; i++) {
      const double t = (double)i / kRate;
      // The vibrato grows to its full 0.15 semitone over the first 0.4 s, so short notes stay
      // nearly straight.
      const double f = f0 * std::pow(2.0, 0.15 * std::min(1.0, t / 0.4) * std::sin(2 * kPi * 5 * t) / 12.0);
      ph += f / kRate;
      bp.Run(v.rng.Next(), f0 * 2, 3);
      const double s = std::sin(2 * kPi * ph) + 0.25 * std::sin(4 * kPi * ph) + 0.08 * std::sin(6 * kPi * ph) + bp.bp * 0.5;
      v.Put(i, s * v.Adsr(i, atk, 0.5, 0.8, rel) * v.ev.vel);
    }
  }
}

// Effects: noise riser, laser zap, vinyl bed, sub drop, siren, chime sparkle.
void Effect(Voice v, const std::string& kind) {
  const double rel = v.lane.P("rel", 0.04);
  const long n = v.Length(rel);
  double ph = 0, ph2 = 0;
  Svf f1, f2;
  const double gateSec = (double)v.gate / kRate;
  const double base = v.ev.midi.empty() ? 440.0 : MidiToHz(v.ev.midi[0]);
  for (long i = 0; i < n; i++) {
    const double t = (double)i / kRate;
    // Progress through the gate from 0 to 1, held at 1 during the release. The floor under the
    // divisor covers a gate of zero length.
    const double x = std::min(1.0, t / std::max(gateSec, 1e-3));
    double s = 0;
    if (kind == "riser") {
      // Exponential, so the rise is even to the ear: the noise band climbs from 300 to 6000 Hz
      // while the saw climbs two octaves, from half the base pitch to twice it.
      f1.Run(v.rng.Next(), 300 * std::pow(20.0, x), 2.5);
      ph += (base * 0.5 * std::pow(4.0, x)) / kRate;
      s = (f1.bp * 1.8 + 0.25 * Saw(ph - std::floor(ph), 0.01)) * x * x;
    } else if (kind == "down") {
      f1.Run(v.rng.Next(), 6000 * std::pow(0.05, x), 2.0);
      s = f1.bp * 2 * std::exp(-t / (gateSec * 0.5 + 0.01));
    } else if (kind == "zap") {
      ph += base * 4 * std::exp(-t / v.lane.P("sweep", 0.06)) / kRate + 60.0 / kRate;
      s = Square(ph - std::floor(ph), 0.01, 0.3) * 0.5 * std::exp(-t / v.lane.P("dec", 0.18));
    } else if (kind == "vinyl") {
      f1.Run(v.rng.Next(), 2500, 0.5);
      // Next spans a width of 2, so a sample passes the threshold with a chance of 0.00035, about
      // 17 crackles a second at this rate.
      const double crack = v.rng.Next() > 0.9993 ? v.rng.Next() * 4 : 0;
      f2.Run(crack, 3000, 0.7);
      s = f1.lp * 0.12 + f2.bp * 1.5;
    } else if (kind == "drop") {
      ph += (base * (1 + 1.5 * std::exp(-t / 0.25))) / kRate;
      s = std::sin(2 * kPi * ph) * std::exp(-t / v.lane.P("dec", 0.9));
    } else if (kind == "siren") {
      // Swings between the note and its fifth, dwelling on both.
      ph2 += v.lane.P("rate", 3.0) / kRate;
      // The exponent swings smoothly between 0 and 7 semitones and starts on the note itself.
      ph += base * std::pow(2.0, 7.0 / 12 * (0.5 - 0.5 * std::cos(2 * kPi * ph2))) / kRate;
      f1.Run(Saw(ph - std::floor(ph), base / kRate), 2500, 1.2);
      s = f1.lp * 0.6;
    } else if (kind == "sweep") {
      // The filter opens from 200 to 6000 Hz at the middle of the gate and closes again by its
      // end.
      const double c = 200 * std::pow(30.0, 0.5 - 0.5 * std::cos(2 * kPi * x));
      ph += base / kRate;
      ph2 += base * 1.005 / kRate;
      f1.Run(Saw(ph - std::floor(ph), base / kRate) + Saw(ph2 - std::floor(ph2), base / kRate), c, 3.0);
      s = f1.lp * 0.6;
    } else {
      // RenderNote sends names it does not know here, so a misspelt instrument in a pattern is
      // reported by this line.
      throw Error("unknown effect '" + kind + "'");
    }
    const double edge = std::min(1.0, t / v.lane.P("atk", 0.005));
    v.Put(i, s * edge * v.Adsr(i, kDeclick, 100, 1, rel) * v.ev.vel);
  }
}

// Fixed in pitch and length: neither the written note nor the gate changes it, only velocity, pan
// and gain.
void Click(Voice v) {
  const long n = (long)(0.05 * kRate);
  double ph = 0;
  Svf bp;
  for (long i = 0; i < n; i++) {
    const double t = (double)i / kRate;
    ph += (1800 + 2200 * std::exp(-t / 0.004)) / kRate;
    bp.Run(v.rng.Next(), 4000, 1.5);
    const double env = std::min(1.0, t / 0.0008) * std::exp(-t / 0.009);
    v.Put(i, (std::sin(2 * kPi * ph) * 0.8 + bp.bp * 0.6) * env * v.ev.vel);
  }
}

// A voice that says words at our pitches. espeak-ng pronounces each word once, at its own pace;
// its speech is analysed into 5 ms frames (an all-pole envelope as reflection coefficients, a
// gain, how voiced it is), and the frames are replayed over our own glottal pulses at the note's
// pitch: the consonants as espeak-ng made them, the vowel held as long as the note.
constexpr int kSpeechRate = 22050;
constexpr int kOrder = 16;
// At 22050 samples a second this is about 5 ms. Analyse steps by it and Sing turns sample
// positions back into frame positions with it, so both must use the same value.
constexpr int kHop = 110;

// Reflection coefficients are stored because frames get blended: as long as each lies between -1
// and 1 the filter is stable, and a blend of two such values lies there too. Blending direct
// filter coefficients gives no such guarantee. k[0] stays unused.
struct SpeechFrame {
  std::array<double, kOrder + 1> k{};  // reflection coefficients 1..kOrder
  double gain = 0;                     // RMS of the prediction error
  double voiced = 0;                   // 0..1
};

// peak is never after holdEnd. Sing plays the frames up to peak and from holdEnd on at their own
// pace, and stretches or squeezes only those between.
struct Speech {
  std::vector<SpeechFrame> frames;
  int peak = 0, holdEnd = 0;  // the vowel: from its loudest frame to the end of its voiced run
};

// Runs espeak-ng once and returns its speech as samples in [-1, 1). The word goes into a shell
// command inside double quotes, so only characters that are plain there are let through; an
// apostrophe is one of them.
std::vector<double> Espeak(const std::string& word, const std::string& voice, int speed) {
  if (word.empty() || word.find_first_not_of("abcdefghijklmnopqrstuvwxyz' ") != std::string::npos)
    throw Error("a sung word may hold only lower-case letters, spaces and apostrophes: '" + word + "'");
  // The voice name stands unquoted in the command, so unlike the word it may hold no space.
  if (voice.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-") != std::string::npos)
    throw Error("bad espeak-ng voice name '" + voice + "'");
  const std::string cmd = "espeak-ng -v " + voice + " -s " + std::to_string(speed) + " --stdout \"" + word + "\"";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) throw Error("cannot run espeak-ng");
  std::string bytes;
  char buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, p)) > 0) bytes.append(buf, got);
  // Checked only after the pipe has been read to its end, when the exit status is known. 44 bytes
  // is the size of a plain WAV header, which the fixed offset below relies on.
  if (pclose(p) != 0 || bytes.size() < 44) throw Error("espeak-ng failed on '" + word + "' (install espeak-ng)");
  const auto data = bytes.find("data");
  uint32_t rate = 0;
  // A WAV header holds the sample rate at byte 24. It must match kSpeechRate, because the frame
  // length and the pitch search are laid out for that rate.
  std::memcpy(&rate, bytes.data() + 24, 4);
  if (data == std::string::npos || rate != kSpeechRate) throw Error("espeak-ng gave an unexpected WAV stream");
  std::vector<double> x;
  // Samples start after the four letters and the four-byte size. The size is not used: the rest of
  // the stream is read as 16-bit mono.
  for (size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
    int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    x.push_back(v / 32768.0);
  }
  return x;
}

// Each combination of voice, speed and word is spoken and analysed once and then kept. The
// returned reference stays valid because a std::map does not move its entries and nothing is
// removed.
const Speech& Analyse(const std::string& word, const std::string& voice, int speed) {
  static std::map<std::string, Speech> cache;
  const std::string key = voice + "/" + std::to_string(speed) + "/" + word;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const std::vector<double> x = Espeak(word, voice, speed);
  Speech sp;
  constexpr int kWin = 441;
  std::vector<double> w(kWin), pre(kWin), raw(kWin);
  double wsum = 0;
  // Energy of the window itself, divided out of the prediction error below, so that the gain
  // describes the signal and not the window.
  for (int i = 0; i < kWin; i++) wsum += std::pow(0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / kWin), 2);
  double loudest = 0;
  std::vector<double> rms;
  // Windows of 20 ms overlap, starting every 5 ms. Speech shorter than one window yields no frame
  // and is reported after the loop.
  for (size_t start = 0; start + kWin <= x.size(); start += kHop) {
    for (int i = 0; i < kWin; i++) {
      const double h = 0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / kWin);
      const double cur = x[start + i], prev = start + i > 0 ? x[start + i - 1] : 0;
      pre[i] = (cur - 0.9 * prev) * h;  // pre-emphasis: the envelope keeps the tilt, the pulses stay flat
      raw[i] = cur;  // unwindowed: a window would weigh one glottal pulse against the next
    }
    std::array<double, kOrder + 1> r{}, a{}, tmp{};
    for (int lag = 0; lag <= kOrder; lag++)
      for (int i = lag; i < kWin; i++) r[lag] += pre[i] * pre[i - lag];
    SpeechFrame fr;
    // The small additions keep the error above zero for a silent frame, where it would otherwise
    // be a division by zero.
    double err = r[0] * (1 + 1e-4) + 1e-12;
    a[0] = 1;
    // Levinson-Durbin recursion: each round raises the predictor's order by one and shrinks the
    // error by 1 - k * k. The copy in tmp is needed because a[j] and a[i - j] must both be read as
    // they were before the round.
    for (int i = 1; i <= kOrder; i++) {
      double acc = r[i];
      for (int j = 1; j < i; j++) acc += a[j] * r[i - j];
      const double k = std::clamp(-acc / err, -0.999, 0.999);
      tmp = a;
      for (int j = 1; j < i; j++) a[j] = tmp[j] + k * tmp[i - j];
      a[i] = k;
      err *= 1 - k * k;
    }
    // espeak-ng's formants are narrower than a throat's: widened by about 140 Hz so that they
    // do not ring at their own pitch between our pulses; then back to reflection coefficients.
    for (int i = 1; i <= kOrder; i++) a[i] *= std::pow(0.98, i);
    // The recursion run backwards: the last coefficient of each order is its reflection
    // coefficient, so it must go from the highest order down. The clamp keeps 1 - k * k from
    // reaching zero.
    for (int i = kOrder; i >= 1; i--) {
      const double k = std::clamp(a[i], -0.999, 0.999);
      fr.k[i] = k;
      tmp = a;
      for (int j = 1; j < i; j++) a[j] = (tmp[j] - k * tmp[i - j]) / (1 - k * k);
    }
    fr.gain = std::sqrt(std::max(err, 0.0) / wsum);
    // Voicing: the highest normalised correlation of the frame with itself 2.5-14 ms later.
    double e0 = 1e-12, best = 0;
    for (int i = 0; i < kWin; i++) e0 += raw[i] * raw[i];
    // Lags from 55 to 315 samples, meaning pitches from about 400 down to 70 Hz. Each lag is
    // normalised by the energy of its own two stretches, so long lags, which have fewer terms, are
    // not put at a disadvantage.
    for (int lag = kSpeechRate / 400; lag <= kSpeechRate / 70; lag++) {
      double c = 0, ea = 1e-12, eb = 1e-12;
      for (int i = lag; i < kWin; i++) {
        c += raw[i] * raw[i - lag];
        ea += raw[i] * raw[i];
        eb += raw[i - lag] * raw[i - lag];
      }
      best = std::max(best, c / std::sqrt(ea * eb));
    }
    // A correlation of 0.4 or less counts as unvoiced and 0.75 or more as fully voiced, with a
    // straight line between: 0.575 gives 0.5.
    fr.voiced = std::clamp((best - 0.4) / 0.35, 0.0, 1.0);
    rms.push_back(std::sqrt(e0 / kWin));
    loudest = std::max(loudest, rms.back());
    sp.frames.push_back(fr);
  }
  if (sp.frames.empty()) throw Error("espeak-ng said nothing for '" + word + "'");
  sp.peak = (int)(std::max_element(rms.begin(), rms.end()) - rms.begin());
  sp.holdEnd = sp.peak;
  // The vowel ends where voicing drops to half or less, or the level falls to a fifth of the
  // loudest frame, whichever comes first.
  while (sp.holdEnd + 1 < (int)sp.frames.size() && sp.frames[sp.holdEnd + 1].voiced > 0.5 && rms[sp.holdEnd + 1] > 0.2 * loudest)
    sp.holdEnd++;
  sp.holdEnd = std::max(sp.peak, sp.holdEnd - 3);  // the last voiced frames end the word
  return cache.emplace(key, std::move(sp)).first->second;
}

// Windowed-sinc conversion to the output rate.
std::vector<double> ToOutputRate(const std::vector<double>& in, int rate) {
  // Input samples per output sample, 0.459 for speech. The filter's cutoff below is relative to
  // the input rate, so this suits raising the rate, not lowering it.
  const double ratio = (double)rate / kRate;
  const long n = (long)((double)in.size() / ratio);
  constexpr int kHalf = 16;
  std::vector<double> out(n);
  for (long o = 0; o < n; o++) {
    const double c = o * ratio;
    // Takes the 32 input samples around the position, 16 on either side; those outside the input
    // count as silence.
    const long lo = (long)std::floor(c) - kHalf + 1;
    double acc = 0;
    for (long i = lo; i < lo + 2 * kHalf; i++) {
      if (i < 0 || i >= (long)in.size()) continue;
      // Stretching the sinc puts the cutoff at 95 percent of the input's upper limit, which leaves
      // room for the filter's slope; the same factor in the sum restores unity gain.
      const double t = (i - c) * 0.95;
      const double sinc = std::fabs(t) < 1e-9 ? 1.0 : std::sin(kPi * t) / (kPi * t);
      const double win = 0.5 + 0.5 * std::cos(kPi * (i - c) / kHalf);
      acc += in[i] * sinc * win * 0.95;
    }
    out[o] = acc;
  }
  return out;
}

// lane sing words=la,doo voice=en-us+f3 [speed=S] [vib=semitones] [breath=0..1] [cut=Hz] : notes
void Sing(Voice v, int noteIndex) {
  std::vector<std::string> words;
  std::stringstream list(v.lane.S("words", "la"));
  for (std::string w; std::getline(list, w, ',');) words.push_back(w);
  // Spaces separate a lane's parameters, so several words on one note are written with
  // underscores.
  for (auto& w : words) std::replace(w.begin(), w.end(), '_', ' ');
  const Speech& sp = Analyse(words[noteIndex % words.size()], v.lane.S("voice", "en-us"), (int)v.lane.P("speed", 150));
  const double vib = v.lane.P("vib", 0.2), breath = v.lane.P("breath", 0.06);
  // The gate is converted to the speech rate, in which the whole note is built before it is
  // resampled.
  const double gate = (double)v.gate / kRate * kSpeechRate;
  const double onset = sp.peak * kHop;
  // A gate shorter than the way to the vowel does not cut the opening consonants; the note runs
  // longer instead. With peak at frame 12, the onset takes 1320 samples, about 60 ms.
  const double holdTo = std::max(gate, onset);
  const long total = (long)(holdTo + (sp.frames.size() - sp.holdEnd) * kHop);
  for (double m : v.ev.midi) {
    const double f0 = MidiToHz(m);
    std::vector<double> y(total);
    std::array<double, kOrder + 1> g{};
    double ph = 0, emph = 0;
    for (long j = 0; j < total; j++) {
      // Up to the onset one frame passes per hop, during the hold the position creeps from peak to
      // holdEnd however long that takes, and then the remaining frames play at their own pace. The
      // pieces meet at the same frame, so the spectrum does not jump.
      double fp;  // frame position
      if (j < onset) fp = (double)j / kHop;
      else if (j < holdTo) fp = sp.peak + (j - onset) / std::max(1.0, holdTo - onset) * (sp.holdEnd - sp.peak);
      else fp = sp.holdEnd + (j - holdTo) / kHop;
      const long i0 = std::min<long>((long)fp, (long)sp.frames.size() - 1);
      const long i1 = std::min<long>(i0 + 1, (long)sp.frames.size() - 1);
      const double u = std::clamp(fp - i0, 0.0, 1.0);
      const SpeechFrame &a = sp.frames[i0], &b = sp.frames[i1];
      const double t = (double)j / kSpeechRate;
      const double f = f0 * std::pow(2.0, vib * std::min(1.0, std::max(0.0, t - 0.25) / 0.3) * std::sin(2 * kPi * 5.5 * t) / 12);
      ph += f / kSpeechRate;
      ph -= std::floor(ph);
      // Harmonics up to 45 percent of the speech rate, which avoids aliasing: 45 of them at 220
      // Hz.
      const int harmonics = std::max(1, (int)(kSpeechRate * 0.45 / f));
      const double sn = std::sin(kPi * ph);
      // Closed form of the sum of cos(2 pi n ph) for n from 1 to `harmonics`. At the wrap it would
      // be zero divided by zero, and the sum there is simply the number of harmonics.
      const double pulse = std::fabs(sn) < 1e-9 ? harmonics : (std::sin((2 * harmonics + 1) * kPi * ph) / (2 * sn) - 0.5);
      // Uniform noise has an RMS of one over root three, so this brings it to 1. The pulses are
      // divided by their own RMS below, and the frame's gain thus means the same level for vowels
      // and consonants.
      const double noise = v.rng.Next() * 1.7320508;
      const double voiced = a.voiced + (b.voiced - a.voiced) * u;
      const double src = voiced * (pulse / std::sqrt(harmonics / 2.0) * (1 - breath) + noise * breath) + (1 - voiced) * noise;
      double fm = src * (a.gain + (b.gain - a.gain) * u);
      // All-pole lattice filter. It must run from the highest order down, since g[q] takes the old
      // g[q - 1], which the next round overwrites.
      for (int q = kOrder; q >= 1; q--) {
        const double k = a.k[q] + (b.k[q] - a.k[q]) * u;
        fm -= k * g[q - 1];
        g[q] = k * fm + g[q - 1];
      }
      g[0] = fm;
      // Undoes the pre-emphasis of Analyse; the two factors of 0.9 must stay equal.
      emph = fm + 0.9 * emph;
      y[j] = emph;
    }
    std::vector<double> out = ToOutputRate(y, kSpeechRate);
    if (const double cut = v.lane.P("cut", 0); cut > 0) {  // a duller, farther voice
      Svf lp;
      for (double& s : out) {
        lp.Run(s, cut, 0.7);
        s = lp.lp;
      }
    }
    // The last 20 ms fade out, or the whole note if it is shorter, so that the end of the frames
    // makes no click.
    const long fade = std::min<long>((long)out.size(), kRate / 50);
    for (long i = 0; i < (long)out.size(); i++) {
      double env = std::min(1.0, (double)i / (kDeclick * kRate));
      if (i >= (long)out.size() - fade) env *= (double)(out.size() - i) / fade;
      v.Put(i, out[i] * env * v.ev.vel / std::sqrt((double)v.ev.midi.size()));
    }
  }
}

// General MIDI presets from a soundfont, one note at a time from a reset synthesiser, so each
// note is the same whatever was rendered before it (no reverb or chorus: the beat adds its own).
struct Fluid {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int font = -1;
  static Fluid& Get() {
    // Built on the first gm or kit note and kept until the program ends, so a pattern without
    // those lanes needs no soundfont. If the initialiser throws, the static counts as not yet
    // built.
    static Fluid f = [] {
      Fluid x;
      const char* env = std::getenv("LC_SOUNDFONT");
      const std::string path = env && *env ? env : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
      x.settings = new_fluid_settings();
      fluid_settings_setnum(x.settings, "synth.sample-rate", kRate);
      fluid_settings_setint(x.settings, "synth.reverb.active", 0);
      fluid_settings_setint(x.settings, "synth.chorus.active", 0);
      fluid_settings_setint(x.settings, "synth.polyphony", 64);
      fluid_settings_setint(x.settings, "synth.cpu-cores", 1);
      fluid_settings_setnum(x.settings, "synth.gain", 0.5);
      fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
      fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
      x.synth = new_fluid_synth(x.settings);
      // A synthesiser that could not be created is given the font number of a failed load, so one
      // test covers both.
      x.font = x.synth ? fluid_synth_sfload(x.synth, path.c_str(), 1) : -1;
      if (x.font < 0) throw Error("cannot load the soundfont " + path + " (install fluid-soundfont-gm or set LC_SOUNDFONT)");
      return x;
    }();
    return f;
  }
};

// lane gm prog=N [bank=B] [vel=V] [cents=C] [rel=S]: a melodic preset playing the lane's notes;
// lane kit kit=N note=K: a drum kit's key K on every hit.
void Gm(Voice v, bool kit) {
  Fluid& fl = Fluid::Get();
  // Channel 9, counted from zero, is General MIDI's drum channel, and 128 is the bank under which
  // FluidSynth files drum kits.
  const int chan = kit ? 9 : 0;
  // The reset also clears the channel's program and pitch bend, so it must come before both are
  // set.
  fluid_synth_system_reset(fl.synth);
  const int bank = kit ? 128 : (int)v.lane.P("bank", 0);
  const int prog = (int)v.lane.P(kit ? "kit" : "prog", 0);
  if (fluid_synth_program_select(fl.synth, chan, fl.font, bank, prog) != FLUID_OK)
    throw Error("the soundfont has no preset " + std::to_string(bank) + ":" + std::to_string(prog));
  std::vector<int> keys;
  if (kit) keys.push_back((int)v.lane.P("note", 36));
  // MIDI keys are whole numbers, so a fractional transposition is rounded here; finer tuning goes
  // through `cents`.
  for (double m : v.ev.midi) keys.push_back((int)std::lround(m));
  // An accent of 1.25 on the default 100 gives 125. The lower limit is 1 because a note-on with
  // velocity 0 means note-off in MIDI.
  const int vel = std::clamp((int)std::lround(v.lane.P("vel", 100) * std::min(v.ev.vel, 1.27)), 1, 127);
  const double cents = v.lane.P("cents", 0);
  // 8192 is the centre, and a full bend counts as 200 cents, two semitones: 50 cents give 10240.
  if (cents != 0) fluid_synth_pitch_bend(fl.synth, chan, std::clamp((int)std::lround(8192 + cents / 200 * 8192), 0, 16383));
  for (int k : keys) fluid_synth_noteon(fl.synth, chan, k, vel);
  const long tail = (long)(v.lane.P("rel", kit ? 1.2 : 1.5) * kRate);
  const long n = (kit ? 0 : v.gate) + tail;
  constexpr int kBlock = 64;
  std::vector<float> l(kBlock), r(kBlock);
  int quiet = 0;
  // A drum hit counts as released from the start: no note-off is sent and the gate is ignored, so
  // it rings out in full.
  bool released = kit;
  for (long i = 0; i < n; i += kBlock) {
    if (!released && i >= v.gate) {
      for (int k : keys) fluid_synth_noteoff(fl.synth, chan, k);
      released = true;
    }
    // The block before the gate is shortened so that the note-off falls on its exact sample. With
    // a gate of 100, blocks of 64 and 36 samples come first.
    const int len = (int)std::min<long>(kBlock, released ? n - i : std::min<long>(n - i, std::max<long>(1, v.gate - i)));
    std::fill(l.begin(), l.end(), 0.f);
    std::fill(r.begin(), r.end(), 0.f);
    fluid_synth_write_float(fl.synth, len, l.data(), 0, 1, r.data(), 0, 1);
    float peak = 0;
    for (int k = 0; k < len; k++) {
      const double declick = std::min(1.0, (double)(i + k) / (kDeclick * kRate));
      v.Put2(i + k, l[k] * declick, r[k] * declick);
      peak = std::max({peak, std::fabs(l[k]), std::fabs(r[k])});
    }
    // Makes up for a short block, since the loop header always adds kBlock: after the 36 samples
    // from 64 on, i goes to 36 and then to 100.
    if (len < kBlock) i -= kBlock - len;
    // Stops early after 17 silent blocks in a row, about 23 ms, and only once the key is up, so a
    // slow attack is not taken for the end.
    quiet = released && peak < 1e-5f ? quiet + 1 : 0;
    if (quiet > 16) break;
  }
  fluid_synth_all_sounds_off(fl.synth, chan);
}

void RenderNote(const std::string& instrument, Voice v, int noteIndex) {
  if (instrument == "kick") Kick(v);
  else if (instrument == "snare") Snare(v);
  else if (instrument == "clap") Clap(v);
  else if (instrument == "hat") Hat(v);
  else if (instrument == "shaker") Shaker(v);
  else if (instrument == "tom") Tom(v);
  else if (instrument == "cowbell") Cowbell(v);
  else if (instrument == "bass" || instrument == "reese" || instrument == "lead" || instrument == "pad" ||
           instrument == "stab" || instrument == "supersaw")
    Subtractive(v, instrument);
  else if (instrument == "ep" || instrument == "bell" || instrument == "musicbox") Fm(v, instrument);
  else if (instrument == "pluck") Pluck(v);
  else if (instrument == "vox") Vox(v, noteIndex);
  else if (instrument == "flute") Flute(v);
  else if (instrument == "click") Click(v);
  else if (instrument == "gm" || instrument == "kit") Gm(v, instrument == "kit");
  else if (instrument == "sing") Sing(v, noteIndex);
  else Effect(v, instrument);
}

// ---------------------------------------------------------------------------------------------
// Beat effects and rendering

void PingPong(Stereo& s, long delay, double feedback, double mix) {
  if (delay <= 0 || mix <= 0) return;
  // These hold the echo alone. The mono sum enters on the left and each repeat crosses over: left
  // after one delay, right after two, left after three, scaled by feedback at each crossing. The
  // filters sit inside that path, so every repeat is darker than the one before.
  std::vector<double> dl(s.size()), dr(s.size());
  Svf tl, tr;
  for (size_t i = 0; i < s.size(); i++) {
    const double inL = i >= (size_t)delay ? s.l[i - delay] : 0;
    const double fbL = i >= (size_t)delay ? dr[i - delay] : 0;
    const double fbR = i >= (size_t)delay ? dl[i - delay] : 0;
    tl.Run(inL * 0.5 + (i >= (size_t)delay ? s.r[i - delay] * 0.5 : 0) + fbL * feedback, 4000, 0.7);
    tr.Run(fbR * feedback, 4000, 0.7);
    dl[i] = tl.lp;
    dr[i] = tr.lp;
  }
  // Mixed in only when the echo is complete, because the loop above still reads the dry signal one
  // delay back.
  for (size_t i = 0; i < s.size(); i++) {
    s.l[i] += dl[i] * mix;
    s.r[i] += dr[i] * mix;
  }
}

// A small Schroeder reverb: parallel combs into series all-passes, different lengths per side.
void Reverb(Stereo& s, double mix, double size) {
  if (mix <= 0) return;
  static const int combs[2][4] = {{1557, 1617, 1491, 1422}, {1580, 1640, 1514, 1445}};
  static const int alls[2][2] = {{225, 556}, {248, 579}};
  for (int ch = 0; ch < 2; ch++) {
    auto& x = ch ? s.r : s.l;
    std::vector<double> wet(x.size());
    for (int c = 0; c < 4; c++) {
      // The table is written for 44100 Hz and scaled to keep the same times: 1557 becomes 1694
      // samples.
      const int len = (int)(combs[ch][c] * 48000.0 / 44100.0);
      std::vector<double> buf(len);
      double damp = 0;
      for (size_t i = 0; i < x.size(); i++) {
        const double out = buf[i % len];
        damp = out * 0.6 + damp * 0.4;
        // The feedback must stay below 1 or the comb grows without end: size 0.8 gives 0.924, and
        // the limit is reached near size 1.07. The low-pass in the feedback path makes high
        // frequencies die first.
        buf[i % len] = x[i] * 0.25 + damp * (0.7 + 0.28 * size);
        wet[i] += out;
      }
    }
    for (int a = 0; a < 2; a++) {
      const int len = (int)(alls[ch][a] * 48000.0 / 44100.0);
      std::vector<double> buf(len);
      for (size_t i = 0; i < wet.size(); i++) {
        const double b = buf[i % len];
        const double out = -wet[i] + b;
        buf[i % len] = wet[i] + b * 0.5;
        wet[i] = out;
      }
    }
    // The dry signal is changed only here, after the four combs have read it.
    for (size_t i = 0; i < x.size(); i++) x[i] += wet[i] * mix * 0.5;
  }
}

// beat points into the Song's own vector, so the Song must outlive this and its beats must not
// move.
struct Rendered {
  const Beat* beat;
  Stereo pass;  // folded, one sample per frame of the whole pass (all clips)
  long clipLen;
};

Rendered RenderBeat(const Song& song, const Beat& beat) {
  const long loop = song.SamplesPerLoop();
  const long clipLen = loop * beat.cycle;
  const int clipSteps = song.StepsPerLoop() * beat.cycle;
  const long stepLen = loop / song.StepsPerLoop();
  // The division above drops a remainder, and this catches it: 96000 samples in 16 steps give
  // exactly 6000 each. Otherwise later steps would drift away from the loop.
  if (stepLen * song.StepsPerLoop() != loop) throw Error(song.file + ": a step is not a whole number of samples");
  if (beat.clips.empty()) throw Error(song.file + ": beat " + beat.id + " has no clip");
  const long passLen = clipLen * (long)beat.clips.size();
  // Room for sounds and echoes that ring past the pass: at least 4 s, or one more pass if that is
  // longer. A one-shot has none and is cut at its own end.
  const long tail = beat.oneshot ? 0 : std::max<long>(4 * kRate, passLen);
  Stereo buf(passLen + tail);
  for (size_t c = 0; c < beat.clips.size(); c++) {
    int laneIndex = 0;
    for (const Lane& lane : beat.clips[c].lanes) {
      const auto& evs = lane.events;
      if (evs.back().step != clipSteps)
        throw Error(song.file + ":" + std::to_string(lane.line) + ": lane has " + std::to_string(evs.back().step) +
                    " steps, the clip needs " + std::to_string(clipSteps));
      // One generator per lane, seeded from the beat's id and the places of clip and lane. Its
      // notes draw from it in turn, so repeated hits differ while a rebuild repeats them; adding a
      // note or moving a lane changes the noise that follows.
      Rng rng(Hash(beat.id) + c * 7919 + laneIndex * 104729);
      const double pan = lane.P("pan", 0), gain = std::pow(10.0, lane.P("gain", 0) / 20.0);
      const double tr = lane.P("tr", 0), gateFrac = lane.P("gate", 0.92);
      for (size_t k = 0; k + 1 < evs.size(); k++) {
        // A copy, because the transposition must not reach the parsed lane. The Voice refers to
        // it, so it has to live through the RenderNote call.
        Event ev = evs[k];
        for (auto& m : ev.midi) m += tr;
        long at = (long)c * clipLen + (long)ev.step * stepLen;
        // Only odd steps move: with swing 0.2 and 6000 samples a step, they start 1200 samples
        // late.
        if (ev.step % 2 == 1) at += (long)(song.swing * stepLen);
        // The default gate leaves a small gap before the next note: two steps of 6000 samples are
        // held for 11040.
        const long gate = (long)(ev.len * stepLen * gateFrac);
        Voice v{lane, ev, at, gate, rng, buf, pan, gain};
        RenderNote(lane.instrument, v, (int)k);
      }
      laneIndex++;
    }
  }
  // An odd number of steps would move a swung note's echo onto the straight grid.
  if (song.swing != 0 && std::fmod(beat.delaySteps, 2.0) != 0)
    throw Error(song.file + ":" + std::to_string(beat.line) + ": a swung mode's echo must be an even number of steps");
  PingPong(buf, (long)std::lround(beat.delaySteps * stepLen), beat.delayFeedback, beat.delayMix);
  // Echo comes before reverb so that the repeats are reverberated too, and both come before the
  // fold so that their tails wrap round with the notes.
  Reverb(buf, beat.reverb, beat.reverbSize);
  Rendered r{&beat, Stereo(passLen), clipLen};
  // The remainder wraps the tail as often as needed: a pass of 96000 samples with a tail of 192000
  // is laid over itself three times.
  for (size_t i = 0; i < buf.size(); i++) {
    r.pass.l[i % passLen] += buf.l[i];
    r.pass.r[i % passLen] += buf.r[i];
  }
  if (!beat.oneshot) {  // a loop carries no DC
    for (auto* x : {&r.pass.l, &r.pass.r}) {
      // One mean for the whole pass, not one per clip: separate corrections would put a step at
      // each clip boundary.
      double mean = 0;
      for (double v : *x) mean += v;
      mean /= (double)x->size();
      for (double& v : *x) v -= mean;
    }
  }
  if (beat.oneshot) {
    // A fade over the last 10 ms, down to zero on the final sample, because the sound may still be
    // ringing where the one-shot is cut.
    const long fade = std::min<long>(passLen, 480);
    for (long i = 0; i < fade; i++) {
      const double g = (double)i / fade;
      r.pass.l[passLen - 1 - i] *= g;
      r.pass.r[passLen - 1 - i] *= g;
    }
  }
  // The tiny starting value keeps a silent beat from dividing by zero.
  double peak = 1e-9;
  for (size_t i = 0; i < r.pass.size(); i++) peak = std::max({peak, std::fabs(r.pass.l[i]), std::fabs(r.pass.r[i])});
  // One factor for both sides and for the clips together, which keeps their balance: -12 dB aims
  // at a peak of 0.251.
  const double scale = std::pow(10.0, beat.peakDb / 20.0) / peak;
  for (size_t i = 0; i < r.pass.size(); i++) {
    r.pass.l[i] *= scale;
    r.pass.r[i] *= scale;
  }
  return r;
}

// Upper bound of the stage's peak: at each position in the loop period, every beat contributes
// the largest magnitude any of its passes has there, whatever the alignment of passes and clips.
double StageBound(const std::vector<Rendered>& beats, long loop) {
  double peak = 0;
  for (int ch = 0; ch < 2; ch++) {
    std::vector<double> sum(loop);
    for (const auto& b : beats) {
      const auto& x = ch ? b.pass.r : b.pass.l;
      std::vector<double> m(loop);
      // A beat plays only one place of its pass at a time, so its loops are combined by the
      // largest value, not the sum: magnitudes of 0.2 and 0.5 at the same position count as 0.5.
      // Different beats do sound together and are added up below.
      for (size_t i = 0; i < x.size(); i++) m[i % loop] = std::max(m[i % loop], std::fabs(x[i]));
      for (long i = 0; i < loop; i++) sum[i] += m[i];
    }
    for (double v : sum) peak = std::max(peak, v);
  }
  return peak;
}

// Quality 9: the worst seam of the shipped clips steps 0.46 of what the content check allows
// (0.59 at quality 8; at 6 one seam is over it). The stream's serial number comes from its
// name, so a rebuild writes the same bytes.
void WriteOgg(const std::filesystem::path& path, const std::string& name, const Stereo& s, long from, long count) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.9f) != 0) throw Error("the Vorbis encoder refused its settings");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // The mask keeps the serial number from going negative when it becomes an int.
  ogg_stream_init(&os, (int)(Hash(name) & 0x7fffffff));
  ogg_packet h0, h1, h2;
  vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
  // Vorbis fixes the order of the three header packets. They are flushed before sound follows,
  // because the audio must begin on a page of its own.
  ogg_stream_packetin(&os, &h0);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_page og;
  auto put = [&](const ogg_page& pg) {
    f.write(reinterpret_cast<const char*>(pg.header), pg.header_len);
    f.write(reinterpret_cast<const char*>(pg.body), pg.body_len);
  };
  while (ogg_stream_flush(&os, &og)) put(og);
  long done = 0;
  bool eos = false;
  while (!eos) {
    const long n = std::min<long>(1024, count - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, (int)n);
      for (long i = 0; i < n; i++) {
        // The encoder takes one array per channel. Clamping guards full scale for files that
        // main's common scale does not touch.
        buf[0][i] = (float)std::clamp(s.l[from + done + i], -1.0, 1.0);
        buf[1][i] = (float)std::clamp(s.r[from + done + i], -1.0, 1.0);
      }
      vorbis_analysis_wrote(&vd, (int)n);
      done += n;
    } else {
      // Writing zero samples tells the encoder that the input is over; it then releases what it
      // still holds and marks the last packet as the end.
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          put(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    if (n <= 0 && !eos) {  // everything flushed: the last page carries the end mark
      while (ogg_stream_flush(&os, &og)) {
        put(og);
        if (ogg_page_eos(&og)) eos = true;
      }
      eos = true;
    }
  }
  // The structures are released in the reverse order of their making, with vi last because vd
  // refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // A stream that failed to open stays failed, so this one test covers that as well as the write
  // errors seen so far.
  if (!f) throw Error(path.string() + ": write failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: loopsynth PATTERN_FILE ASSET_ROOT\n");
    return 2;
  }
  try {
    const Song song = Parse(argv[1]);
    const long loop = song.SamplesPerLoop();
    std::vector<Rendered> rendered;
    for (const Beat& b : song.beats) rendered.push_back(RenderBeat(song, b));
    std::vector<Rendered*> stage;
    // Copies used for measuring only; the scale found from them is applied to `rendered` further
    // down. One-shots and beats outside "Beats/" do not take part and keep their own peak.
    std::vector<Rendered> loops;
    for (auto& r : rendered)
      if (!r.beat->oneshot && r.beat->out.find("Beats/") == 0) loops.push_back(r);
    double scale = 1;
    if (!loops.empty()) {
      const double bound = StageBound(loops, loop);
      // Only ever turns down: a bound of 1.74 gives a scale of 0.5, while a quieter stage is left
      // as it is.
      if (bound > kStageCeiling) scale = kStageCeiling / bound;
      std::printf("%s: %ld samples per loop, stage bound %.2f dBFS, scaled by %.2f dB\n", argv[1], loop,
                  20 * std::log10(bound), 20 * std::log10(scale));
    }
    for (auto& r : rendered) {
      const bool isLoop = !r.beat->oneshot && r.beat->out.find("Beats/") == 0;
      for (size_t i = 0; i < r.pass.size() && isLoop; i++) {
        r.pass.l[i] *= scale;
        r.pass.r[i] *= scale;
      }
      for (size_t c = 0; c < r.beat->clips.size(); c++) {
        std::string name = r.beat->out;
        // Names under "Beats/" carry the clip number even when there is just one clip; elsewhere a
        // single clip keeps the bare name.
        if (r.beat->clips.size() > 1 || r.beat->out.find("Beats/") == 0) name += "_" + std::to_string(c);
        // Clips lie end to end in the pass, so clip c starts at c times clipLen, which is what
        // lets them follow one another without a seam.
        WriteOgg(std::filesystem::path(argv[2]) / (name + ".ogg"), name, r.pass, (long)c * r.clipLen, r.clipLen);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loopsynth: %s\n", e.what());
    return 1;
  }
  return 0;
}
