/*
 * Builds new images and sprites out of existing images or encoded bytes, and answers questions
 * about pixels, renderers and the screen. Methods that take a sprite reach its pixels through
 * ImageOf, which rejects a sprite without an image before anything is read. Those that compose an
 * image fill a fresh texture and leave their input as it was, while Resize rewrites the texture it
 * is given. Each method that writes pixels calls MarkChanged after its last write. GetPixel and
 * SetPixel count rows from the bottom, but the raw bytes that ConvertSpriteToTexture copies start
 * at the top row.
 */
#include "util/UltilsImages.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/GameConfig.h"
#include "platform/log.h"

namespace VantorFramework {

namespace {

using platform::Color;
using platform::Texture2D;
using platform::TexturePtr;

std::string SizeText(const Texture2D& t) { return std::to_string(t.width()) + " x " + std::to_string(t.height()); }

// The sprite's pivot in pixels of its rectangle, over the size of its whole image.
platform::Vec2 ImagePivot(const platform::Sprite& sprite) {
  // The texture is dereferenced unchecked, so callers go through ImageOf first. With a
  // 16-pixel-wide sprite, a 64-pixel-wide image and pivot.x 0.5, the result is 8 / 64 = 0.125.
  const auto& t = *sprite.texture;
  return {sprite.pivot.x * static_cast<float>(sprite.w) / static_cast<float>(t.width()),
          sprite.pivot.y * static_cast<float>(sprite.h) / static_cast<float>(t.height())};
}

// The reference points into the sprite's own texture, so it is good only while something keeps
// that texture alive.
const Texture2D& ImageOf(const platform::Sprite& sprite) {
  if (!sprite.texture) throw std::invalid_argument("sprite '" + sprite.name + "' has no image");
  return *sprite.texture;
}

// Alpha is mixed like the colour channels. t is not clamped, so a value outside 0..1 goes past the
// two colours; callers keep it in range.
Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Sample(const Texture2D& t, float u, float v, FilterMode filter) {
  // u, v in pixels of the source, rows from the bottom, pixel centres at +0.5.
  if (filter == FilterMode::Point) {
    // Floor picks the pixel whose square holds u, and the clamp keeps u equal to the width on the
    // last column.
    const int x = std::clamp(static_cast<int>(std::floor(u)), 0, t.width() - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v)), 0, t.height() - 1);
    return t.GetPixel(x, y);
  }
  // Taking off half a pixel puts pixel centres on whole numbers, so the integer part names the
  // left or lower neighbour and the fraction is the weight of the next one. For u = 2.0, fx is 1.5
  // and pixels 1 and 2 weigh half each.
  const float fx = u - 0.5f, fy = v - 0.5f;
  // Floor, not a plain cast, because fx is negative near the edge: u = 0.25 gives -0.25, and x0
  // must be -1 for tx to come out as 0.75 rather than negative.
  const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  const float tx = fx - x0, ty = fy - y0;
  // Neighbours beyond the image repeat its edge pixel, so borders do not blend with anything
  // foreign.
  auto at = [&](int x, int y) { return t.GetPixel(std::clamp(x, 0, t.width() - 1), std::clamp(y, 0, t.height() - 1)); };
  return Lerp(Lerp(at(x0, y0), at(x0 + 1, y0), tx), Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx), ty);
}

}  // namespace

TexturePtr UltilsImages::ToTexture2D(const platform::RenderTexture& rTex) { return rTex.ReadPixels(); }

std::shared_ptr<platform::Sprite> UltilsImages::CreateSpriteFromTexture(TexturePtr _texture, float _pixelPerUnit,
                                                                        platform::Vec2 pivot) {
  if (!_texture) throw std::invalid_argument("CreateSpriteFromTexture: no image");
  return platform::Sprite::Create(std::move(_texture), _pixelPerUnit, pivot);
}

std::shared_ptr<platform::Sprite> UltilsImages::CreateSpriteFromTexture(TexturePtr _texture, platform::Vec2 pivot) {
  // 100 is the same pixels per unit that the header gives as the default of the other overload.
  return CreateSpriteFromTexture(std::move(_texture), 100, pivot);
}

std::shared_ptr<platform::Sprite> UltilsImages::CreateSpriteFromByteArray(const std::vector<uint8_t>& data,
                                                                          FilterMode filterMode, float pixelperunit,
                                                                          platform::Vec2 pivot) {
  auto texture = Texture2D::Decode(data, "image bytes");
  // The filter is set on the decoded image before the sprite takes the pointer over; after the
  // move, texture can no longer be used here.
  texture->pointFilter = filterMode == FilterMode::Point;
  return platform::Sprite::Create(std::move(texture), pixelperunit, pivot);
}

std::shared_ptr<platform::Sprite> UltilsImages::CreateSpriteFromByteArray(const std::vector<uint8_t>& data,
                                                                          platform::Vec2Int /*defSize*/) {
  return CreateSpriteFromByteArray(data, FilterMode::Point, 100, {0.5f, 0.5f});
}

TexturePtr UltilsImages::ConvertSpriteToTexture(const platform::Sprite& sprite) {
  const auto& source = ImageOf(sprite);
  // The row copies below work on raw pointers with no bounds check, so a rectangle that sticks out
  // of the image must be stopped here.
  if (sprite.x < 0 || sprite.y < 0 || sprite.w <= 0 || sprite.h <= 0 || sprite.x + sprite.w > source.width() ||
      sprite.y + sprite.h > source.height())
    throw std::invalid_argument("sprite '" + sprite.name + "' lies outside its " + SizeText(source) + " image");
  auto out = std::make_shared<Texture2D>(sprite.w, sprite.h);
  out->pointFilter = true;
  // Both images store rows from the top, and the sprite rectangle is measured from the top.
  for (int row = 0; row < sprite.h; ++row) {
    // Four array entries make one pixel. In a 64-wide image, a rectangle at x = 8, y = 2 starts at
    // (2 * 64 + 8) * 4 = 544. The size_t cast comes first so that the product is not computed in
    // int.
    const auto* from = source.data().data() + (static_cast<size_t>(sprite.y + row) * source.width() + sprite.x) * 4;
    std::copy(from, from + static_cast<size_t>(sprite.w) * 4,
              out->data().data() + static_cast<size_t>(row) * sprite.w * 4);
  }
  out->MarkChanged();
  return out;
}

std::shared_ptr<platform::Sprite> UltilsImages::CreateSpriteOverlay(const platform::Sprite& spriteOrigin,
                                                                    Color colorResult, float pixelPerUnit) {
  const auto& source = ImageOf(spriteOrigin);
  auto out = std::make_shared<Texture2D>(source.width(), source.height());
  out->pointFilter = true;
  // Any alpha above 0 gets the full colorResult, its alpha included, so soft edges of the source
  // turn hard.
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      out->SetPixel(x, y, source.GetPixel(x, y).a > 0 ? colorResult : Color::Clear());
  out->MarkChanged();
  // The new sprite covers the whole image, not just the origin's rectangle, so the pivot has to be
  // restated as a fraction of the image.
  return platform::Sprite::Create(std::move(out), pixelPerUnit, ImagePivot(spriteOrigin));
}

TexturePtr UltilsImages::AddWaterMark(const Texture2D& _texture, const Texture2D& watermarkTexture, TextAnchor anchor) {
  const int W = _texture.width(), H = _texture.height();
  const int w = watermarkTexture.width(), h = watermarkTexture.height();
  // With the mark no larger than the image, every anchor below gives an offset that keeps the
  // whole mark inside, so the blend loop needs no bounds checks.
  if (w > W || h > H)
    throw std::invalid_argument("a " + SizeText(watermarkTexture) + " watermark does not fit a " + SizeText(_texture) +
                                " image");
  // (x, y) is the mark's lower left corner in the image. Rows count from the bottom, hence H - h
  // for the upper anchors and 0 for the lower ones.
  int x = 0, y = 0;
  switch (anchor) {
    case TextAnchor::UpperLeft:
      x = 0, y = H - h;
      break;
    case TextAnchor::UpperCenter:
      // Both halves are rounded down separately, so this can differ by one from (W - w) / 2: W = 4
      // and w = 3 give 2 - 1 = 1, and the mark fills columns 1 to 3.
      x = W / 2 - w / 2, y = H - h;
      break;
    case TextAnchor::UpperRight:
      x = W - w, y = H - h;
      break;
    case TextAnchor::MiddleLeft:
      x = 0, y = H / 2 - h / 2;
      break;
    case TextAnchor::MiddleCenter:
      x = W / 2 - w / 2, y = H / 2 - h / 2;
      break;
    case TextAnchor::MiddleRight:
      x = W - w, y = H / 2 - h / 2;
      break;
    case TextAnchor::LowerCenter:
      x = W / 2 - w / 2, y = 0;
      break;
    case TextAnchor::LowerRight:
      x = W - w, y = 0;
      break;
    case TextAnchor::LowerLeft:
      x = 0, y = 0;
      break;
  }
  // Work starts from a full copy, so pixels outside the mark keep their values.
  auto out = std::make_shared<Texture2D>(_texture);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const Color mark = watermarkTexture.GetPixel(i, j);
      // A mark alpha of 0.25 keeps three quarters of the image's colour and takes one quarter of
      // the mark's. The clamp stops Lerp from overshooting.
      out->SetPixel(x + i, y + j, Lerp(out->GetPixel(x + i, y + j), mark, std::clamp(mark.a, 0.f, 1.f)));
    }
  out->MarkChanged();
  return out;
}

std::shared_ptr<platform::Sprite> UltilsImages::CreateSpriteFromShape(const platform::Sprite& spriteOrigin,
                                                                      const Texture2D& textureCut,
                                                                      int cntPixelMapping) {
  const auto& source = ImageOf(spriteOrigin);
  const int n = cntPixelMapping;
  if (n <= 0) throw std::invalid_argument("CreateSpriteFromShape: the pixel mapping must be at least 1");
  const int W = source.width(), H = source.height();
  // Cut pixels are read at the same coordinates as they are written, so textureCut must cover the
  // whole enlarged image; whatever it has beyond that is ignored.
  if (textureCut.width() < n * W || textureCut.height() < n * H)
    throw std::invalid_argument("CreateSpriteFromShape: the cut image (" + SizeText(textureCut) + ") is smaller than " +
                                std::to_string(n * W) + " x " + std::to_string(n * H));
  auto out = std::make_shared<Texture2D>(n * W, n * H);
  out->pointFilter = true;
  for (int j = 0; j < H; ++j)
    for (int i = 0; i < W; ++i) {
      const bool opaque = source.GetPixel(i, j).a > 0;
      for (int b = 0; b < n; ++b)
        for (int a = 0; a < n; ++a) {
          // Source pixel (i, j) owns an n x n block. With n = 4, pixel (2, 1) decides columns 8 to
          // 11 and rows 4 to 7.
          const int px = n * i + a, py = n * j + b;
          out->SetPixel(px, py, opaque ? textureCut.GetPixel(px, py) : Color::Clear());
        }
    }
  out->MarkChanged();
  // The pivot is a fraction of the image, so it holds for the enlarged one without scaling by n.
  return platform::Sprite::Create(std::move(out), 100, ImagePivot(spriteOrigin));
}

bool UltilsImages::isHasNearPixelColor(int x, int y, int width, int height, const Texture2D& textureOrigin) {
  for (const auto& d : GameConfig::IndexsAroundTile) {
    const int nx = x + d.x, ny = y + d.y;
    // The limits are the caller's width and height, not the texture's, so neighbours outside the
    // grid are skipped rather than read.
    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
    if (textureOrigin.GetPixel(nx, ny).a > 0) return true;
  }
  return false;
}

void UltilsImages::Resize(Texture2D& texture2D, int targetX, int targetY, bool /*mipmap*/, FilterMode filter) {
  if (targetX <= 0 || targetY <= 0) throw std::invalid_argument("Resize: target size must be positive");
  const int W = texture2D.width(), H = texture2D.height();
  // Sampling needs four stored entries per pixel. When the data does not match the size, the
  // texture is left as it was, whereas a bad target size throws.
  if (W <= 0 || H <= 0 || texture2D.data().size() != static_cast<size_t>(W) * H * 4) {
    platform::Log::Error("Read/Write is not enabled on texture " + SizeText(texture2D));
    return;
  }
  // The old pixels are copied first because Reinitialize and the writes below work on the same
  // texture that is being sampled.
  const Texture2D source = texture2D;
  texture2D.Reinitialize(targetX, targetY);
  // Source pixels per target pixel. Shrinking 4 columns to 2 gives sx = 2, so target column 0
  // samples at 0.5 * 2 = 1.0, the border between source columns 0 and 1, which bilinear filtering
  // mixes equally.
  const float sx = static_cast<float>(W) / targetX, sy = static_cast<float>(H) / targetY;
  for (int y = 0; y < targetY; ++y)
    for (int x = 0; x < targetX; ++x)
      texture2D.SetPixel(x, y, Sample(source, (x + 0.5f) * sx, (y + 0.5f) * sy, filter));
  texture2D.pointFilter = filter == FilterMode::Point;
  texture2D.MarkChanged();
}

std::pair<platform::Vec3, platform::Vec3> UltilsImages::GetBoundsSpriteRenderWithoutAlpha(
    const platform::SpriteRenderer& targetSprite, float markAlphaRemove) {
  if (!targetSprite.sprite)
    throw std::invalid_argument("GetBoundsSpriteRenderWithoutAlpha: the renderer has no sprite");
  const auto& image = ImageOf(*targetSprite.sprite);
  // The limits start reversed so that the first passing pixel replaces all four. If none passes
  // they stay reversed, and the first returned corner lies beyond the second.
  long long minColumn = INT_MAX, minRow = INT_MAX, maxColumn = INT_MIN, maxRow = INT_MIN;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.GetPixel(x, y).a > markAlphaRemove) {
        minColumn = std::min<long long>(minColumn, x);
        maxColumn = std::max<long long>(maxColumn, x);
        minRow = std::min<long long>(minRow, y);
        maxRow = std::max<long long>(maxRow, y);
      }
  const auto box = targetSprite.bounds();
  const double ex = box.width / 2.0, ey = box.height / 2.0;
  const double cx = box.x + ex, cy = box.y + ey;
  const double W = image.width(), H = image.height();
  const float z = targetSprite.transform().position().z;
  // Maps a pixel edge to the world by spreading the whole image evenly over the renderer's box. In
  // a 10-column image on a box from x = 0 to 1, column 2 maps to 0.2.
  auto corner = [&](long long column, long long row) {
    return platform::Vec3(static_cast<float>(cx - ex + 2 * ex * column / W),
                          static_cast<float>(cy - ey + 2 * ey * row / H), z);
  };
  // A column number stands for the pixel's left edge, so 1 is added to take in the last pixel's
  // full width and height.
  return {corner(minColumn, minRow), corner(maxColumn + 1, maxRow + 1)};
}

bool UltilsImages::IsOutScreen() {
  const auto p = platform::Input::mousePosition();
  // The last pixel has index width - 1, so on a 1920-wide screen an x of 1919 already counts.
  return p.x == 0 || p.y == 0 || p.x >= platform::Screen::width() - 1 || p.y >= platform::Screen::height() - 1;
}

Bounds UltilsImages::CalculateBoundGroupModel(platform::GameObject& go_root) {
  // Starts as a box of no size at the root, so the root's position is always inside the result,
  // and a root without active renderers returns just that point.
  Bounds bounds{go_root.transform().position(), {}};
  std::vector<platform::Renderer2D*> renderers;
  go_root.GetComponentsInChildren(renderers);
  for (auto* r : renderers) {
    if (!r->isActiveAndEnabled()) continue;
    const auto box = r->bounds();
    const float z = r->transform().position().z;
    // Bounds holds a centre and half sizes, hence the halved width and height. Depth is 0, so z
    // grows only through the renderers' positions.
    bounds.Encapsulate(Bounds{{box.x + box.width / 2, box.y + box.height / 2, z}, {box.width / 2, box.height / 2, 0}});
  }
  return bounds;
}

void UltilsImages::SetRigibody2DTypeChilds(platform::Transform& trParent, platform::RigidbodyType2D bodytype2D) {
  for (auto& c : trParent.gameObject().components())
    if (auto* body = dynamic_cast<platform::Rigidbody2D*>(c.get())) body->bodyType = bodytype2D;
  for (int i = 0; i < trParent.childCount(); ++i) {
    auto* child = trParent.GetChild(i);
    // An inactive child stops the descent, so active flags further down that branch do not matter.
    // The node first passed in is changed without such a check.
    if (child->gameObject().activeSelf()) SetRigibody2DTypeChilds(*child, bodytype2D);
  }
}

float UltilsImages::AdHeight() {
  return AdHeight(platform::Screen::dpi(), static_cast<float>(platform::Screen::height()));
}

float UltilsImages::AdHeight(float dpi, float screenHeight) {
  // One unit is one pixel at 160 dpi. At 320 dpi and 1600 pixels the scale is 2 and the height 800
  // units, which picks 62 units and returns 124 pixels.
  const float scale = dpi / 160.f;
  const float height = screenHeight / scale;
  float units = 32;
  // The comparisons are strict and run from the tallest down: exactly 720 units falls through to
  // 50.
  if (height > 920)
    units = 92;
  else if (height > 720)
    units = 62;
  else if (height > 400)
    units = 50;
  return units * scale;
}

}  // namespace VantorFramework
