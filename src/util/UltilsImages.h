#pragma once
// The image and screen part of the toolbox: sprites from images and bytes, silhouettes,
// watermarks, resizing, opaque bounds, and helpers that read the screen, renderers and 2D
// bodies. Images count rows from the bottom, as Texture2D::GetPixel does.
#include <memory>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/physics2d.h"
#include "platform/render2d.h"
#include "platform/scene.h"
#include "util/ToolboxTypes.h"

namespace VantorFramework {

/// Where a watermark sits on an image.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

/// How an image is sampled.
enum class FilterMode { Point, Bilinear };

/// Static image helpers; see the file comment.
class UltilsImages {
 public:
  UltilsImages() = delete;

  /// A copy of the render target's pixels.
  static platform::TexturePtr ToTexture2D(const platform::RenderTexture& rTex);
  /// A sprite over the whole image.
  static std::shared_ptr<platform::Sprite> CreateSpriteFromTexture(platform::TexturePtr _texture,
                                                                   float _pixelPerUnit = 100,
                                                                   platform::Vec2 pivot = {0.5f, 0.5f});
  /// A sprite over the whole image with the default 100 pixels per unit.
  static std::shared_ptr<platform::Sprite> CreateSpriteFromTexture(platform::TexturePtr _texture, platform::Vec2 pivot);
  /// Decodes PNG (or other image) bytes into a new image and a sprite over all of it; bytes
  /// that are not an image throw platform::LoadError.
  static std::shared_ptr<platform::Sprite> CreateSpriteFromByteArray(const std::vector<uint8_t>& data,
                                                                     FilterMode filterMode, float pixelperunit,
                                                                     platform::Vec2 pivot);
  /// The same with point filtering, centre pivot and 100 pixels per unit; the image takes the
  /// decoded size whatever `defSize` says.
  static std::shared_ptr<platform::Sprite> CreateSpriteFromByteArray(const std::vector<uint8_t>& data,
                                                                     platform::Vec2Int defSize);
  /// A new image holding the pixels of the sprite's rectangle, point filtered.
  static platform::TexturePtr ConvertSpriteToTexture(const platform::Sprite& sprite);
  /// A silhouette of the sprite's whole image: `colorResult` where alpha is above 0,
  /// transparent black elsewhere; point filtered, pivot kept.
  static std::shared_ptr<platform::Sprite> CreateSpriteOverlay(const platform::Sprite& spriteOrigin,
                                                               platform::Color colorResult, float pixelPerUnit);
  /// A copy of `_texture` with the watermark blended in at `anchor` by the mark's alpha; a
  /// mark larger than the image throws std::invalid_argument.
  static platform::TexturePtr AddWaterMark(const platform::Texture2D& _texture,
                                           const platform::Texture2D& watermarkTexture, TextAnchor anchor);
  /// An image `cntPixelMapping` times the size of the sprite's image: each block copies
  /// `textureCut` where the source pixel is opaque, transparent elsewhere.
  static std::shared_ptr<platform::Sprite> CreateSpriteFromShape(const platform::Sprite& spriteOrigin,
                                                                 const platform::Texture2D& textureCut,
                                                                 int cntPixelMapping);
  /// True when one of the eight neighbours of (x, y) inside width x height has alpha above 0.
  static bool isHasNearPixelColor(int x, int y, int width, int height, const platform::Texture2D& textureOrigin);
  /// Resamples the image to targetX x targetY with `filter` (mipmaps are not kept by this
  /// renderer); an image without readable pixels is left alone with a log line.
  static void Resize(platform::Texture2D& texture2D, int targetX, int targetY, bool mipmap, FilterMode filter);
  /// The world corners of the part of the renderer's sprite image whose alpha is above
  /// `markAlphaRemove`; far outside the renderer when no pixel passes.
  static std::pair<platform::Vec3, platform::Vec3> GetBoundsSpriteRenderWithoutAlpha(
      const platform::SpriteRenderer& targetSprite, float markAlphaRemove);
  /// True when the pointer sits on the screen's edge or beyond.
  static bool IsOutScreen();
  /// A box at the root's position grown around every active renderer below it.
  static Bounds CalculateBoundGroupModel(platform::GameObject& go_root);
  /// Sets the body type of every 2D body on the node and its active descendants.
  static void SetRigibody2DTypeChilds(platform::Transform& trParent, platform::RigidbodyType2D bodytype2D);
  /// Height in pixels of an adaptive banner on this screen.
  static float AdHeight();
  /// Height in pixels of an adaptive banner on a screen of `dpi` and `screenHeight` pixels:
  /// 92, 62, 50 or 32 density-independent units by the height in those units.
  static float AdHeight(float dpi, float screenHeight);
};

}  // namespace VantorFramework
