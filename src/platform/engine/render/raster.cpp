#include "platform/engine/render/raster.h"

#include <algorithm>
#include <cmath>

namespace platform::raster {

namespace {

constexpr int kSub = 16;  // sub-pixel steps per pixel

struct Sampler {
  const uint8_t* data = nullptr;
  int w = 0, h = 0;
  bool point = false;

  void Sample(float u, float v, float out[4]) const {
    if (point) {
      int x = std::clamp(static_cast<int>(u * w), 0, w - 1);
      int y = std::clamp(static_cast<int>(v * h), 0, h - 1);
      const uint8_t* p = data + (static_cast<size_t>(y) * w + x) * 4;
      for (int i = 0; i < 4; ++i) out[i] = p[i] * (1.f / 255.f);
      return;
    }
    float fx = u * w - 0.5f, fy = v * h - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    int x1 = std::clamp(x0 + 1, 0, w - 1), y1 = std::clamp(y0 + 1, 0, h - 1);
    x0 = std::clamp(x0, 0, w - 1);
    y0 = std::clamp(y0, 0, h - 1);
    const uint8_t* p00 = data + (static_cast<size_t>(y0) * w + x0) * 4;
    const uint8_t* p10 = data + (static_cast<size_t>(y0) * w + x1) * 4;
    const uint8_t* p01 = data + (static_cast<size_t>(y1) * w + x0) * 4;
    const uint8_t* p11 = data + (static_cast<size_t>(y1) * w + x1) * 4;
    // Alpha-weighted, so transparent texels do not bleed their colour into edges.
    float wa[4] = {(1 - tx) * (1 - ty) * p00[3], tx * (1 - ty) * p10[3], (1 - tx) * ty * p01[3], tx * ty * p11[3]};
    float asum = wa[0] + wa[1] + wa[2] + wa[3];
    out[3] = asum * (1.f / 255.f);
    if (asum <= 0) {
      out[0] = out[1] = out[2] = 0;
      return;
    }
    float inv = 1.f / (asum * 255.f);
    for (int i = 0; i < 3; ++i) out[i] = (wa[0] * p00[i] + wa[1] * p10[i] + wa[2] * p01[i] + wa[3] * p11[i]) * inv;
  }
};

inline void Blend(uint8_t* d, const float s[4]) {
  float sa = s[3];
  if (sa <= 0.f) return;
  if (sa >= 1.f) {
    for (int i = 0; i < 3; ++i) d[i] = static_cast<uint8_t>(std::clamp(s[i], 0.f, 1.f) * 255.f + 0.5f);
    d[3] = 255;
    return;
  }
  float da = d[3] * (1.f / 255.f);
  float oa = sa + da * (1 - sa);
  float k = da * (1 - sa);
  for (int i = 0; i < 3; ++i) {
    float c = (std::clamp(s[i], 0.f, 1.f) * sa + d[i] * (1.f / 255.f) * k) / oa;
    d[i] = static_cast<uint8_t>(c * 255.f + 0.5f);
  }
  d[3] = static_cast<uint8_t>(oa * 255.f + 0.5f);
}

// Whether pixels exactly on the edge a->b belong to this triangle. Antisymmetric in the
// edge direction, so exactly one of two triangles sharing an edge takes them.
inline bool OwnsEdge(int64_t dx, int64_t dy) { return dy > 0 || (dy == 0 && dx < 0); }

void Triangle(Texture2D& target, const Vertex& a, Vertex b, Vertex c, const State& st, const Sampler* sampler) {
  int64_t ax = std::lround(a.x * kSub), ay = std::lround(a.y * kSub);
  int64_t bx = std::lround(b.x * kSub), by = std::lround(b.y * kSub);
  int64_t cx = std::lround(c.x * kSub), cy = std::lround(c.y * kSub);
  int64_t area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area == 0) return;
  if (area < 0) {
    std::swap(b, c);
    std::swap(bx, cx);
    std::swap(by, cy);
    area = -area;
  }
  const int W = target.width(), H = target.height();
  int minX = static_cast<int>(std::min({ax, bx, cx}) / kSub) - 1, maxX = static_cast<int>(std::max({ax, bx, cx}) / kSub) + 1;
  int minY = static_cast<int>(std::min({ay, by, cy}) / kSub) - 1, maxY = static_cast<int>(std::max({ay, by, cy}) / kSub) + 1;
  minX = std::max({minX, 0, st.clip.x0});
  minY = std::max({minY, 0, st.clip.y0});
  maxX = std::min({maxX, W - 1, st.clip.x1 - 1});
  maxY = std::min({maxY, H - 1, st.clip.y1 - 1});
  if (minX > maxX || minY > maxY) return;

  // Edge e_i is opposite vertex i: e0 = b->c, e1 = c->a, e2 = a->b; value > 0 inside.
  struct Edge {
    int64_t A, B, C;
    bool owns;
  };
  auto make = [](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    Edge e;
    e.A = -(y1 - y0);
    e.B = (x1 - x0);
    e.C = -(e.A * x0 + e.B * y0);
    e.owns = OwnsEdge(x1 - x0, y1 - y0);
    return e;
  };
  const Edge e[3] = {make(bx, by, cx, cy), make(cx, cy, ax, ay), make(ax, ay, bx, by)};
  const float invArea = 1.f / static_cast<float>(area);
  uint8_t* pixels = target.data().data();
  const float fill = std::clamp(st.fillPhase * 2.f, 0.f, 1.f);

  for (int py = minY; py <= maxY; ++py) {
    const int64_t sy = static_cast<int64_t>(py) * kSub + kSub / 2;
    int64_t w[3];
    const int64_t sx0 = static_cast<int64_t>(minX) * kSub + kSub / 2;
    for (int i = 0; i < 3; ++i) w[i] = e[i].A * sx0 + e[i].B * sy + e[i].C;
    uint8_t* row = pixels + static_cast<size_t>(py) * W * 4;
    for (int px = minX; px <= maxX; ++px) {
      bool inside = true;
      for (int i = 0; i < 3; ++i)
        if (w[i] < 0 || (w[i] == 0 && !e[i].owns)) inside = false;
      if (inside) {
        const float l0 = w[0] * invArea, l1 = w[1] * invArea, l2 = 1.f - l0 - l1;
        float s[4] = {l0 * a.r + l1 * b.r + l2 * c.r, l0 * a.g + l1 * b.g + l2 * c.g, l0 * a.b + l1 * b.b + l2 * c.b,
                      l0 * a.a + l1 * b.a + l2 * c.a};
        if (sampler) {
          float t[4];
          sampler->Sample(l0 * a.u + l1 * b.u + l2 * c.u, l0 * a.v + l1 * b.v + l2 * c.v, t);
          for (int i = 0; i < 4; ++i) s[i] *= t[i];
        }
        if (fill > 0) {
          const float lum = 0.299f * s[0] + 0.587f * s[1] + 0.114f * s[2];
          const float dark = 1.f - 0.45f * fill;
          for (int i = 0; i < 3; ++i) s[i] = (s[i] + (lum - s[i]) * fill) * dark;
        }
        Blend(row + static_cast<size_t>(px) * 4, s);
      }
      for (int i = 0; i < 3; ++i) w[i] += e[i].A * kSub;
    }
  }
}

}  // namespace

void DrawTriangles(Texture2D& target, const Vertex* vertices, const uint16_t* indices, size_t indexCount, const State& state) {
  if (target.width() == 0 || target.height() == 0) return;
  Sampler sampler;
  const Sampler* sp = nullptr;
  if (state.texture && state.texture->width() > 0 && state.texture->height() > 0) {
    sampler.data = state.texture->data().data();
    sampler.w = state.texture->width();
    sampler.h = state.texture->height();
    sampler.point = state.texture->pointFilter;
    sp = &sampler;
  }
  for (size_t i = 0; i + 2 < indexCount; i += 3)
    Triangle(target, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]], state, sp);
}

void Clear(Texture2D& target, Color c, ClipRect area) {
  const uint8_t px[4] = {static_cast<uint8_t>(std::clamp(c.r, 0.f, 1.f) * 255.f + 0.5f),
                         static_cast<uint8_t>(std::clamp(c.g, 0.f, 1.f) * 255.f + 0.5f),
                         static_cast<uint8_t>(std::clamp(c.b, 0.f, 1.f) * 255.f + 0.5f),
                         static_cast<uint8_t>(std::clamp(c.a, 0.f, 1.f) * 255.f + 0.5f)};
  int x0 = std::max(0, area.x0), y0 = std::max(0, area.y0);
  int x1 = std::min(target.width(), area.x1), y1 = std::min(target.height(), area.y1);
  uint8_t* pixels = target.data().data();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint8_t* d = pixels + (static_cast<size_t>(y) * target.width() + x) * 4;
      d[0] = px[0];
      d[1] = px[1];
      d[2] = px[2];
      d[3] = px[3];
    }
}

}  // namespace platform::raster
