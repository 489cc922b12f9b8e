/*
 * Rasterises triangles in software into a Texture2D of four bytes per pixel. DrawTriangles fetches
 * the premultiplied texels once and hands each index triple to Triangle, which snaps the corners
 * to a sub-pixel grid, solves the covered run of every row from integer edge functions and passes
 * it to a Span loop chosen once per triangle. Span samples, tints and blends; colours are
 * premultiplied on the way and straight again in the target. With a SpanCache, repeated flat
 * textured triangles have their source pixels recorded and replayed, and SpanCache::EndFrame must
 * run once per frame to drop those no longer drawn.
 */
#include "platform/engine/render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace platform::raster {

namespace {

// Corners are rounded to this grid, so 10.3 becomes 165 sixteenths, and coverage is then exact
// integer arithmetic. It has to stay even, since pixel centres lie at kSub / 2.
constexpr int kSub = 16;  // sub-pixel steps per pixel

// C++ division truncates towards zero, which is wrong for corners left of or above the target: -7
// / 16 gives 0, while the pixel is -1.
inline int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  if ((n % d != 0) && (n < 0)) --q;
  return q;
}
inline int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// Rounded x / 255 without a division, for products of two bytes: 255 * 255 gives 255.
inline uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// A borrowed view of the texture for one DrawTriangles call; `owner` and `version` serve only to
// build the cache key.
struct Texels {
  const uint32_t* data = nullptr;  // premultiplied 0xAABBGGRR
  int w = 0, h = 0;
  bool point = false;
  const Texture2D* owner = nullptr;
  uint64_t version = 0;
};

// Premultiplied source over the destination, which is stored with straight alpha.
[[gnu::always_inline]] inline void Blend(uint8_t* d, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t sa) {
  if (sa == 0) return;
  if (sa >= 255) {
    d[0] = static_cast<uint8_t>(std::min<uint32_t>(sr, 255));
    d[1] = static_cast<uint8_t>(std::min<uint32_t>(sg, 255));
    d[2] = static_cast<uint8_t>(std::min<uint32_t>(sb, 255));
    d[3] = 255;
    return;
  }
  const uint32_t inv = 255 - sa;
  // An opaque destination stays opaque, so its alpha needs no write and the colour no division:
  // 128 at alpha 128 over 255 gives 128 + 127 = 255.
  if (d[3] == 255) {
    d[0] = static_cast<uint8_t>(std::min<uint32_t>(sr + Div255(d[0] * inv), 255));
    d[1] = static_cast<uint8_t>(std::min<uint32_t>(sg + Div255(d[1] * inv), 255));
    d[2] = static_cast<uint8_t>(std::min<uint32_t>(sb + Div255(d[2] * inv), 255));
    return;
  }
  // A translucent destination (render targets): out = src + dst (1 - sa), back to straight.
  const uint32_t da = Div255(d[3] * inv);
  // At least 1 here because sa is, so the division below is defined. Red 128 at alpha 128 over
  // black at alpha 128 gives da 64, oa 192 and a straight red of 170.
  const uint32_t oa = sa + da;
  const uint32_t s[3] = {sr, sg, sb};
  for (int i = 0; i < 3; ++i) d[i] = static_cast<uint8_t>(std::min<uint32_t>((s[i] * 255 + d[i] * da + oa / 2) / oa, 255));
  d[3] = static_cast<uint8_t>(std::min<uint32_t>(oa, 255));
}

// Whether pixels exactly on the edge a->b belong to this triangle. Antisymmetric in the
// edge direction, so exactly one of two triangles sharing an edge takes them.
inline bool OwnsEdge(int64_t dx, int64_t dy) { return dy > 0 || (dy == 0 && dx < 0); }

// Four texels blended with 8-bit weights: across in 8.8 fixed point, then down, all four
// channels at once. No lane can overflow: a row blend is at most 255 * 256.
[[gnu::always_inline]] inline uint32_t Bilerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t wx, uint32_t wy) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Bytes widened to 16-bit lanes: the left texel in the low four, the right one in the high four.
  const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p00)), _mm_cvtsi32_si128(static_cast<int>(p10))), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p01)), _mm_cvtsi32_si128(static_cast<int>(p11))), zero);
  // The arguments run from the highest lane down, so wx meets the right texel and 256 - wx the
  // left.
  const __m128i wxs = _mm_set_epi16(short(wx), short(wx), short(wx), short(wx), short(256 - wx), short(256 - wx), short(256 - wx), short(256 - wx));
  __m128i t = _mm_mullo_epi16(top, wxs), b = _mm_mullo_epi16(bottom, wxs);
  t = _mm_add_epi16(t, _mm_srli_si128(t, 8));  // 8.8 per channel in the low four lanes
  b = _mm_add_epi16(b, _mm_srli_si128(b, 8));
  // t * (256 - wy) + b * wy in 32 bits: interleave the two and their weights, multiply-add.
  const __m128i tb = _mm_unpacklo_epi16(t, b);
  const __m128i wys = _mm_set1_epi32(static_cast<int>((256 - wy) | (wy << 16)));
  // The row blends reach 65280, beyond a signed 16-bit lane, so the high halves need the unsigned
  // multiply.
  const __m128i lo = _mm_mullo_epi16(tb, wys), hi = _mm_mulhi_epu16(tb, wys);
  const __m128i p0 = _mm_unpacklo_epi16(lo, hi), p1 = _mm_unpackhi_epi16(lo, hi);  // channel products, interleaved
  // p0 holds (t0 iy, b0 wy, t1 iy, b1 wy), p1 the same for channels 2 and 3.
  const __m128i s0 = _mm_add_epi32(p0, _mm_srli_epi64(p0, 32)), s1 = _mm_add_epi32(p1, _mm_srli_epi64(p1, 32));
  // The sums sit in 32-bit lanes 0 and 2 of each half; the shuffles bring the four channels side
  // by side in order.
  const __m128i sums = _mm_unpacklo_epi64(_mm_shuffle_epi32(s0, _MM_SHUFFLE(3, 3, 2, 0)), _mm_shuffle_epi32(s1, _MM_SHUFFLE(3, 3, 2, 0)));
  const __m128i c = _mm_srli_epi32(sums, 16);
  const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(c, c), zero);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
#else
  const uint32_t ix = 256 - wx, iy = 256 - wy;
  auto lerp2 = [&](int sh) {
    // Two channels per word, eight bits each with eight spare above, so one multiply serves both
    // without a carry between them. Shift 0 takes red and blue, shift 8 green and alpha.
    const uint64_t q00 = (p00 >> sh) & 0x00ff00ffu, q10 = (p10 >> sh) & 0x00ff00ffu, q01 = (p01 >> sh) & 0x00ff00ffu, q11 = (p11 >> sh) & 0x00ff00ffu;
    const uint64_t top = q00 * ix + q10 * wx, bottom = q01 * ix + q11 * wx;
    const uint64_t lo = ((top & 0xffff) * iy + (bottom & 0xffff) * wy) >> 16;
    const uint64_t hi = (((top >> 16) & 0xffff) * iy + ((bottom >> 16) & 0xffff) * wy) >> 16;
    return static_cast<uint32_t>(lo | (hi << 16));
  };
  return lerp2(0) | (lerp2(8) << 8);
#endif
}

// One maps to 256, not 255, so that multiplying and shifting by 8 leaves a full channel unchanged:
// 255 * 256 >> 8 is 255.
inline uint32_t ToUnit(float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 256.f + 0.5f); }

// u, v, l0 and l1 hold for the centre of the first pixel and the d-values are steps per pixel;
// `m`, `fillK` and `dark` are factors where 256 means one.
struct SpanArgs {
  uint8_t* d;
  int count;
  float u, v, dudx, dvdx, l0, l1, l0dx, l1dx;
  const Vertex *a, *b, *c;
  uint32_t m[4];
  uint32_t fillK, dark;
  const Texels* tex;
  uint32_t* rec;  // where a recorded span keeps its source pixels
};

// One row of a triangle; the flags make one loop per combination, free of branches.
template <bool Textured, bool Bilinear, bool Flat, bool Fill, bool Record = false>
void Span(const SpanArgs& s) {
  uint8_t* d = s.d;
  uint32_t mr = s.m[0], mg = s.m[1], mb = s.m[2], ma = s.m[3];
  float l0 = s.l0, l1 = s.l1;
  float u = s.u, v = s.v;
  // Bilinear coordinates in 16.16 texels, half a texel back to the texel centres.
  int32_t U = 0, V = 0, dU = 0, dV = 0;
  int tw = 1, th = 1;
  const uint32_t* texels = nullptr;
  if constexpr (Textured) {
    tw = s.tex->w;
    th = s.tex->h;
    texels = s.tex->data;
    if constexpr (Bilinear) {
      U = static_cast<int32_t>(u * tw * 65536.f) - 32768;
      V = static_cast<int32_t>(v * th * 65536.f) - 32768;
      dU = static_cast<int32_t>(s.dudx * tw * 65536.f);
      dV = static_cast<int32_t>(s.dvdx * th * 65536.f);
    }
  }
  for (int i = 0; i < s.count; ++i, d += 4) {
    if constexpr (!Flat) {
      const Vertex &a = *s.a, &b = *s.b, &c = *s.c;
      // The three weights sum to one, so only two are stepped along the row.
      const float l2 = 1.f - l0 - l1;
      const float va = l0 * a.a + l1 * b.a + l2 * c.a;
      mr = ToUnit((l0 * a.r + l1 * b.r + l2 * c.r) * va);
      mg = ToUnit((l0 * a.g + l1 * b.g + l2 * c.g) * va);
      mb = ToUnit((l0 * a.b + l1 * b.b + l2 * c.b) * va);
      ma = ToUnit(va);
      l0 += s.l0dx;
      l1 += s.l1dx;
    }
    // Without a texture the texel is opaque white and the colour comes from the multipliers alone.
    uint32_t t = 0xffffffffu;
    if constexpr (Textured) {
      if constexpr (Bilinear) {
        int x0 = U >> 16, y0 = V >> 16;
        // The top eight fraction bits are the weights: u = 0.5 on a texture 4 wide gives U =
        // 98304, or 1.5 texels, hence x0 = 1 and wx = 128.
        const uint32_t wx = (static_cast<uint32_t>(U) >> 8) & 255, wy = (static_cast<uint32_t>(V) >> 8) & 255;
        // The right and lower neighbours are taken before x0 and y0 are clamped. At x0 = -1 both
        // columns become 0 and the border texel repeats; clamping first would blend in column 1.
        const int x1 = std::clamp(x0 + 1, 0, tw - 1), y1 = std::clamp(y0 + 1, 0, th - 1);
        x0 = std::clamp(x0, 0, tw - 1);
        y0 = std::clamp(y0, 0, th - 1);
        const uint32_t* r0 = texels + static_cast<size_t>(y0) * tw;
        const uint32_t* r1 = texels + static_cast<size_t>(y1) * tw;
        const uint32_t p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
        // Four equal texels need no filtering, which is common in plain areas; the
        // non-short-circuit & makes it a single branch.
        if ((p00 == p10) & (p01 == p11) & (p00 == p01)) {
          t = p00;
        } else {
          t = Bilerp(p00, p10, p01, p11, wx, wy);
        }
        U += dU;
        V += dV;
      } else {
        // The clamp also covers u = 1, which would otherwise index one texel past the row.
        const int x = std::clamp(static_cast<int>(u * tw), 0, tw - 1), y = std::clamp(static_cast<int>(v * th), 0, th - 1);
        t = texels[static_cast<size_t>(y) * tw + x];
        u += s.dudx;
        v += s.dvdx;
      }
    }
    const uint32_t ta = t >> 24;
    const uint32_t sa = (ta * ma) >> 8;
    // A zero word tells Replay to leave this pixel alone.
    if (sa == 0) {
      if constexpr (Record) s.rec[i] = 0;
      continue;
    }
    uint32_t sr = ((t & 255) * mr) >> 8, sg = (((t >> 8) & 255) * mg) >> 8, sb = (((t >> 16) & 255) * mb) >> 8;
    if constexpr (Fill) {
      // The weights add up to 256. At full fill a red of 200 has lum 60, and `dark` 141 turns all
      // three channels into 33.
      const uint32_t lum = (77 * sr + 150 * sg + 29 * sb) >> 8;
      sr = (((sr * (256 - s.fillK) + lum * s.fillK) >> 8) * s.dark) >> 8;
      sg = (((sg * (256 - s.fillK) + lum * s.fillK) >> 8) * s.dark) >> 8;
      sb = (((sb * (256 - s.fillK) + lum * s.fillK) >> 8) * s.dark) >> 8;
    }
    // Each channel is at most 255 by now, so the packed fields cannot run into each other.
    if constexpr (Record) s.rec[i] = sr | (sg << 8) | (sb << 16) | (sa << 24);
    Blend(d, sr, sg, sb, sa);
  }
}

// A recorded span blended again: premultiplied source words, 0 where nothing was drawn.
void Replay(uint8_t* d, const uint32_t* src, int count) {
  for (int i = 0; i < count; ++i, d += 4) {
    const uint32_t p = src[i];
    // Alpha 255 replaces the destination, so the word is copied whole; red lands in the first byte
    // on a little-endian machine.
    if (p >= 0xff000000u) std::memcpy(d, &p, 4);
    else if (p >= 0x01000000u) Blend(d, p & 255, (p >> 8) & 255, (p >> 16) & 255, p >> 24);
  }
}

using SpanFn = void (*)(const SpanArgs&);

// Turns the run-time choices into one of the compiled loops, so the decision is made per triangle
// and not per pixel.
template <bool T, bool B>
SpanFn PickSpan(bool flat, bool fill) {
  if (flat) return fill ? Span<T, B, true, true> : Span<T, B, true, false>;
  return fill ? Span<T, B, false, true> : Span<T, B, false, false>;
}

// Flat is fixed to true because Triangle records only triangles of a single colour.
template <bool T, bool B>
SpanFn PickRecordSpan(bool fill) {
  return fill ? Span<T, B, true, true, true> : Span<T, B, true, false, true>;
}

}  // namespace

// An entry is created empty the first time a triangle is seen, filled the second time and replayed
// from then on, so one-off triangles cost no pixel storage.
struct SpanCache::Impl {
  // Everything a recorded triangle's source pixels depend on: its fixed-point corners and
  // texture coordinates, its clipped bounds, the texels and their version, colour and fill.
  struct Key {
    uint64_t w[16];
    bool operator==(const Key& o) const { return std::memcmp(w, o.w, sizeof w) == 0; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = 0x9e3779b97f4a7c15ull;
      for (uint64_t x : k.w) {
        h = (h ^ x) * 0xff51afd7ed558ccdull;
        h ^= h >> 29;
      }
      return static_cast<size_t>(h);
    }
  };
  // One covered run in target pixels. `offset` indexes Entry::pixels rather than pointing into it,
  // because that vector grows while rows are added.
  struct Row {
    int y, x, count;
    uint32_t offset;
  };
  struct Entry {
    bool recorded = false;
    uint64_t lastUsed = 0;
    std::vector<Row> rows;
    std::vector<uint32_t> pixels;
  };
  // A bound on the memory: a few full screens of source pixels.
  static constexpr size_t kMaxPixels = size_t{4} << 20;
  std::unordered_map<Key, Entry, KeyHash> entries;
  uint64_t frame = 1;
  // The total size of all entries' pixels: Triangle adds to it after recording and EndFrame
  // subtracts before erasing, and both must stay in step for the limit to hold.
  size_t pixelCount = 0;
};

SpanCache::SpanCache() : impl(std::make_unique<Impl>()) {}
SpanCache::~SpanCache() = default;

// Drops each entry not looked up during the frame now ending, then advances the counter that marks
// use. A triangle therefore has to appear again before the next call to be recorded.
void SpanCache::EndFrame() {
  auto& c = *impl;
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    if (it->second.lastUsed != c.frame) {
      c.pixelCount -= it->second.pixels.size();
      it = c.entries.erase(it);
    } else {
      ++it;
    }
  }
  ++c.frame;
}

namespace {

// Packs the bit patterns, not rounded values, so any change in a coordinate gives another key.
inline uint64_t Bits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return x | (uint64_t{y} << 32);
}
// The cast to 32 bits keeps a negative `a` from spreading its sign over the half that holds `b`.
inline uint64_t Pair(int a, int b) { return static_cast<uint32_t>(a) | (uint64_t{static_cast<uint32_t>(b)} << 32); }

// Draws one triangle of either winding. `b` and `c` are copies because they may be swapped below.
void Triangle(Texture2D& target, uint8_t* pixels, const Vertex& a, Vertex b, Vertex c, const State& st, const Texels* tex) {
  int64_t ax = std::lround(a.x * kSub), ay = std::lround(a.y * kSub);
  int64_t bx = std::lround(b.x * kSub), by = std::lround(b.y * kSub);
  int64_t cx = std::lround(c.x * kSub), cy = std::lround(c.y * kSub);
  // Twice the signed area in squared sub-pixels; zero means the corners fall on one line after
  // snapping and nothing is drawn.
  int64_t area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area == 0) return;
  // Swapping two corners makes the area positive, so the inner side of all three edges is the
  // positive one. The vertices must move with their coordinates or the attributes would be
  // mirrored.
  if (area < 0) {
    std::swap(b, c);
    std::swap(bx, cx);
    std::swap(by, cy);
    area = -area;
  }
  const int W = target.width(), H = target.height();
  int minX = static_cast<int>(FloorDiv(std::min({ax, bx, cx}), kSub)), maxX = static_cast<int>(FloorDiv(std::max({ax, bx, cx}), kSub));
  int minY = static_cast<int>(FloorDiv(std::min({ay, by, cy}), kSub)), maxY = static_cast<int>(FloorDiv(std::max({ay, by, cy}), kSub));
  // Limits the box to the target and the clip, whose far edges are exclusive. The row loop relies
  // on this for staying inside the pixel buffer.
  minX = std::max({minX, 0, st.clip.x0});
  minY = std::max({minY, 0, st.clip.y0});
  maxX = std::min({maxX, W - 1, st.clip.x1 - 1});
  maxY = std::min({maxY, H - 1, st.clip.y1 - 1});
  if (minX > maxX || minY > maxY) return;

  // Edge e_i is opposite vertex i: e0 = b->c, e1 = c->a, e2 = a->b; value >= t_i inside.
  struct Edge {
    int64_t A, B, C, t;
  };
  auto make = [](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    Edge e;
    // A * x + B * y + C is zero along the edge and grows inwards. For (0,0) to (160,0) it is 160 *
    // y, so points with larger y are inside.
    e.A = -(y1 - y0);
    e.B = (x1 - x0);
    e.C = -(e.A * x0 + e.B * y0);
    // Values are integers, so a threshold of 1 means strictly inside, while 0 also takes centres
    // lying on an owned edge.
    e.t = OwnsEdge(x1 - x0, y1 - y0) ? 0 : 1;
    return e;
  };
  // The order matters: e[0] divided by the area is the weight of a, and e[1] that of b.
  const Edge e[3] = {make(bx, by, cx, cy), make(cx, cy, ax, ay), make(ax, ay, bx, by)};
  const float invArea = 1.f / static_cast<float>(area);
  // Barycentric steps per pixel, for the attributes.
  const float l0dx = e[0].A * kSub * invArea, l1dx = e[1].A * kSub * invArea;
  const float dudx = l0dx * (a.u - c.u) + l1dx * (b.u - c.u), dvdx = l0dx * (a.v - c.v) + l1dx * (b.v - c.v);
  const bool flat = a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b && a.b == c.b && a.a == b.a && a.a == c.a;
  // The colour multiplier, premultiplied, in 0..256.
  uint32_t mr = ToUnit(a.r * a.a), mg = ToUnit(a.g * a.a), mb = ToUnit(a.b * a.a), ma = ToUnit(a.a);
  // The fill is at full strength from a phase of 0.5 on; `dark` then falls from 256 to 141.
  const float fill = std::clamp(st.fillPhase * 2.f, 0.f, 1.f);
  const uint32_t fillK = static_cast<uint32_t>(fill * 256.f + 0.5f), dark = static_cast<uint32_t>((1.f - 0.45f * fill) * 256.f + 0.5f);
  const SpanFn span = !tex ? PickSpan<false, false>(flat, fillK > 0)
                      : tex->point ? PickSpan<true, false>(flat, fillK > 0)
                                   : PickSpan<true, true>(flat, fillK > 0);

  SpanCache::Impl::Entry* record = nullptr;
  // Only one colour fits the key, so triangles with differing vertex colours are always drawn
  // directly.
  if (st.cache && tex && flat) {
    auto& cache = *st.cache->impl;
    SpanCache::Impl::Key k;
    // Anything that alters a recorded source pixel or its place has to be in here, or stale pixels
    // would be replayed. The multipliers get 16 bits each because they reach 256. The target's
    // width is left out: rows keep x and y, and equal clipped bounds keep them inside.
    const uint64_t key[16] = {static_cast<uint64_t>(ax), static_cast<uint64_t>(ay), static_cast<uint64_t>(bx),
                              static_cast<uint64_t>(by), static_cast<uint64_t>(cx), static_cast<uint64_t>(cy),
                              Bits(a.u, a.v), Bits(b.u, b.v), Bits(c.u, c.v), Pair(minX, maxX), Pair(minY, maxY),
                              reinterpret_cast<uintptr_t>(tex->owner), tex->version, Pair(tex->w, tex->h),
                              mr | (uint64_t{mg} << 16) | (uint64_t{mb} << 32) | (uint64_t{ma} << 48),
                              fillK | (uint64_t{dark} << 16) | (uint64_t{tex->point} << 32)};
    std::memcpy(k.w, key, sizeof key);
    auto [it, fresh] = cache.entries.try_emplace(k);
    auto& entry = it->second;
    entry.lastUsed = cache.frame;
    // What is stored is the source before blending, so a replay still mixes with whatever the
    // target holds now.
    if (entry.recorded) {
      for (const auto& row : entry.rows)
        Replay(pixels + (static_cast<size_t>(row.y) * W + row.x) * 4, entry.pixels.data() + row.offset, row.count);
      return;
    }
    // The limit is tested before recording, so the last triangle may pass it. Beyond it, entries
    // stay unrecorded and are drawn the ordinary way.
    if (!fresh && cache.pixelCount < SpanCache::Impl::kMaxPixels) {
      record = &entry;
      entry.recorded = true;
    }
  }
  const SpanFn recordSpan = !record ? nullptr : tex->point ? PickRecordSpan<true, false>(fillK > 0) : PickRecordSpan<true, true>(fillK > 0);

  for (int py = minY; py <= maxY; ++py) {
    // Coverage is sampled at the pixel centre, eight sub-pixels in from its corner.
    const int64_t sy = static_cast<int64_t>(py) * kSub + kSub / 2;
    const int64_t sx0 = static_cast<int64_t>(minX) * kSub + kSub / 2;
    // The covered run as offsets from minX. Each edge narrows it by solving w0 + k * step >= t, so
    // no pixel is tested on its own.
    int64_t kmin = 0, kmax = maxX - minX;
    int64_t w0[3];
    bool empty = false;
    for (int i = 0; i < 3; ++i) {
      w0[i] = e[i].A * sx0 + e[i].B * sy + e[i].C;
      const int64_t step = e[i].A * kSub;
      // A horizontal edge has the same value along the whole row, which is then either wholly in
      // or wholly out for it.
      if (step == 0) {
        if (w0[i] < e[i].t) empty = true;
      } else if (step > 0) {
        // With w0 = -100, t = 0 and step 64 the first k is 2, where the value is 28; at k = 1 it
        // is still -36.
        kmin = std::max(kmin, CeilDiv(e[i].t - w0[i], step));
      } else {
        // With w0 = 100, t = 1 and step -64 the last k is 1, where the value is 36; at k = 2 it is
        // -28.
        kmax = std::min(kmax, FloorDiv(w0[i] - e[i].t, -step));
      }
    }
    if (empty || kmin > kmax) continue;
    const int xs = minX + static_cast<int>(kmin), xe = minX + static_cast<int>(kmax);
    // Weights start afresh from the integers on each row, so rounding in the float steps does not
    // build up from row to row.
    float l0 = (w0[0] + e[0].A * kSub * kmin) * invArea, l1 = (w0[1] + e[1].A * kSub * kmin) * invArea;
    SpanArgs sa;
    sa.d = pixels + (static_cast<size_t>(py) * W + xs) * 4;
    sa.count = xe - xs + 1;
    sa.u = c.u + l0 * (a.u - c.u) + l1 * (b.u - c.u);
    sa.v = c.v + l0 * (a.v - c.v) + l1 * (b.v - c.v);
    sa.dudx = dudx;
    sa.dvdx = dvdx;
    sa.l0 = l0;
    sa.l1 = l1;
    sa.l0dx = l0dx;
    sa.l1dx = l1dx;
    sa.a = &a;
    sa.b = &b;
    sa.c = &c;
    sa.m[0] = mr;
    sa.m[1] = mg;
    sa.m[2] = mb;
    sa.m[3] = ma;
    sa.fillK = fillK;
    sa.dark = dark;
    sa.tex = tex;
    if (record) {
      const auto offset = static_cast<uint32_t>(record->pixels.size());
      record->rows.push_back({py, xs, sa.count, offset});
      record->pixels.resize(offset + static_cast<size_t>(sa.count));
      // Taken after the resize, which may move the storage; the pointer is good for this row only.
      sa.rec = record->pixels.data() + offset;
      recordSpan(sa);
    } else {
      sa.rec = nullptr;
      span(sa);
    }
  }
  if (record) st.cache->impl->pixelCount += record->pixels.size();
}

}  // namespace

void DrawTriangles(Texture2D& target, const Vertex* vertices, const uint16_t* indices, size_t indexCount, const State& state) {
  if (target.width() == 0 || target.height() == 0) return;
  Texels texels;
  const Texels* tp = nullptr;
  // A missing or empty texture leaves `tp` null, and the triangles are drawn in their vertex
  // colours.
  if (state.texture && state.texture->width() > 0 && state.texture->height() > 0) {
    texels.data = state.texture->Premultiplied();
    texels.w = state.texture->width();
    texels.h = state.texture->height();
    texels.point = state.texture->pointFilter;
    texels.owner = state.texture;
    texels.version = state.texture->version();
    tp = &texels;
  }
  uint8_t* pixels = target.data().data();
  // One or two indices left over at the end are ignored.
  for (size_t i = 0; i + 2 < indexCount; i += 3)
    Triangle(target, pixels, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]], state, tp);
}

// Overwrites the area, alpha included, instead of blending; an area outside the target does
// nothing.
void Clear(Texture2D& target, Color c, ClipRect area) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  const uint32_t word = byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
  const int x0 = std::max(0, area.x0), y0 = std::max(0, area.y0);
  const int x1 = std::min(target.width(), area.x1), y1 = std::min(target.height(), area.y1);
  if (x0 >= x1 || y0 >= y1) return;
  uint8_t* pixels = target.data().data();
  const size_t rowBytes = static_cast<size_t>(x1 - x0) * 4, stride = static_cast<size_t>(target.width()) * 4;
  uint8_t* first = pixels + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * 4;
  // Four equal bytes, as in opaque white or transparent black, allow a plain memset; opaque black
  // does not qualify.
  if ((word & 0xff) * 0x01010101u == word) {
    for (int y = y0; y < y1; ++y) std::memset(first + (y - y0) * stride, static_cast<int>(word & 0xff), rowBytes);
    return;
  }
  // The first row is written pixel by pixel and then serves as the source for the others.
  for (int x = x0; x < x1; ++x) std::memcpy(first + (x - x0) * 4, &word, 4);
  for (int y = y0 + 1; y < y1; ++y) std::memcpy(first + (y - y0) * stride, first, rowBytes);
}

}  // namespace platform::raster
