#pragma once
// 2D drawing: images and PNG, sprites and sprite sheets, materials, sprite renderers, sorting
// groups, textured meshes, particle emitters, the orthographic camera, render targets and the
// screen. A frame is built as textured triangles and drawn through SDL_Renderer: in the window
// with its renderer (the GPU where there is one), for screenshots with SDL's software renderer
// onto a surface, so a window pinned to the software renderer shows exactly the screenshot.
//
// Screen coordinates are pixels of the game frame with the origin at the lower-left corner;
// world coordinates are units, y up. Texture coordinates run 0..1 from the image's top-left.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/resources.h"
#include "platform/scene.h"

struct SDL_Renderer;

namespace platform {

class Engine;

/// An RGBA8 image. Rows are stored from the top; GetPixel and SetPixel count y from the bottom
/// row, as screen coordinates do.
class Texture2D {
 public:
  /// An empty image (0 x 0).
  Texture2D() = default;
  /// An image of one colour (transparent black by default).
  Texture2D(int width, int height, Color fill = Color::Clear());
  /// Size in pixels.
  int width() const { return width_; }
  int height() const { return height_; }  ///< in pixels
  /// Point filtering samples the nearest texel; bilinear blends four.
  bool pointFilter = false;
  /// width*height*4 bytes, top row first. Taking the writable bytes counts as a change; call
  /// MarkChanged after writing through a reference kept from earlier.
  std::vector<uint8_t>& data() {
    Resident();
    ++version_;
    source_.clear();  // changed: no longer the file's pixels
    return pixels_;
  }
  /// The bytes, read-only (no change counted).
  const std::vector<uint8_t>& data() const {
    Resident();
    return pixels_;
  }
  /// The pixel at (x, y), clamped to the image; y from the bottom.
  Color GetPixel(int x, int y) const;
  /// Sets a pixel; outside the image nothing happens.
  void SetPixel(int x, int y, Color c);
  /// Resizes, dropping the content (transparent black).
  void Reinitialize(int width, int height);
  /// PNG bytes of the image.
  std::vector<uint8_t> EncodeToPNG() const;
  /// The file the pixels were read from (empty when made in memory).
  const std::filesystem::path& source() const { return source_; }
  /// Frees the pixels of an image read from a file once the renderer holds them; size and
  /// version stay, and the next read of the pixels loads the file again.
  void DropPixels() const;
  /// False while the pixels are dropped (they load again when read).
  bool pixelsResident() const { return !dropped_; }
  /// Replaces the image with decoded PNG (or other stb-readable) bytes; false when they are
  /// not an image (the image is left as it was).
  bool LoadImage(const std::vector<uint8_t>& bytes);
  /// Decodes bytes; throws LoadError naming `what` when they are not an image.
  static std::shared_ptr<Texture2D> Decode(const std::vector<uint8_t>& bytes, std::string_view what);
  /// Reads a PNG file; throws LoadError naming the path when missing or damaged.
  static std::shared_ptr<Texture2D> ReadPNG(const std::filesystem::path& file);
  /// Writes a PNG file atomically; throws FileError naming the path when it cannot be written.
  void WritePNG(const std::filesystem::path& file) const;
  /// Bumped on every change through this interface (backends re-upload on change).
  uint64_t version() const { return version_; }
  /// Counts a change made through a kept reference to data().
  void MarkChanged() {
    ++version_;
    source_.clear();
  }

 private:
  void Resident() const {
    if (dropped_) Reload();
  }
  void Reload() const;
  int width_ = 0, height_ = 0;
  mutable std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
  std::filesystem::path source_;
  mutable bool dropped_ = false;
};
/// Images are shared by the sprites cut from them.
using TexturePtr = std::shared_ptr<Texture2D>;

/// A rectangle of an image drawn as one picture.
struct Sprite {
  std::string name;    ///< the atlas name, or the file name of a single sprite
  TexturePtr texture;  ///< the whole image the rectangle is cut from
  /// Pixel rectangle in the image, x and y from the top-left.
  int x = 0, y = 0, w = 0, h = 0;
  /// 0..1 within the rectangle, from its lower-left corner.
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  /// Nine-slice borders in pixels (left, bottom, right, top); zero for none.
  float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
  bool HasBorder() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }
  /// Size in world units.
  Vec2 Size() const { return {w / pixelsPerUnit, h / pixelsPerUnit}; }
  /// A sprite over a whole image.
  static std::shared_ptr<Sprite> Create(TexturePtr texture, float pixelsPerUnit = 100, Vec2 pivot = {0.5f, 0.5f});
};
/// Loaded sprites are shared and never change.
using SpritePtr = std::shared_ptr<const Sprite>;

/// An image with a JSON atlas naming its sprites, in atlas order.
struct SpriteSheet {
  std::string path;                ///< the resource path it was loaded from
  TexturePtr texture;              ///< the image every sprite is cut from
  std::vector<SpritePtr> sprites;  ///< in atlas order
  /// First sprite with exactly this name, or nullptr.
  SpritePtr Find(std::string_view name) const;
};

/// "Sprites/x" loads Sprites/x.png as one sprite, pivot at the centre, 100 pixels per unit.
template <>
struct AssetLoader<Sprite> {
  /// ".png".
  static std::vector<std::string> Extensions();
  /// Reads the image; a damaged file is a LoadError naming it.
  static std::shared_ptr<Sprite> Load(const std::filesystem::path& file, const std::string& logicalPath);
};
/// "Sprites/icons" loads Sprites/icons.json, an atlas
/// `{"image": "icons.png", "pixelsPerUnit": 100, "sprites": [{"name", "x", "y", "w", "h", "pivot", "border"}]}`
/// ("pivot" [x, y] defaults to the centre; "border" [left, bottom, right, top] in pixels, for
/// sliced images)
/// whose image sits beside it.
template <>
struct AssetLoader<SpriteSheet> {
  /// ".json".
  static std::vector<std::string> Extensions();
  /// Reads the atlas and its image; a fault is a LoadError naming the file and the entry.
  static std::shared_ptr<SpriteSheet> Load(const std::filesystem::path& file, const std::string& logicalPath);
};
/// Parses an atlas document; `file` is used for error messages and to find the image.
std::shared_ptr<SpriteSheet> ParseSpriteSheet(std::string_view json, const std::filesystem::path& file, const std::string& logicalPath);

/// A sprite by resource path: "Sprites/x" (a PNG) or "Sprites/sheet,name" (a sheet and the
/// name of one of its sprites, split at the first comma). Nullptr when there is none.
SpritePtr LoadSprite(std::string_view path);
/// Reads a sprite path field; a path that names no sprite is a LoadError naming the field.
SpritePtr LoadSpriteField(Fields& fields, std::string_view name);

/// Shading parameters of a drawing. Known floats: "_FillPhase" (0 normal, 0.5 and above a
/// desaturated, darkened look).
class Material {
 public:
  std::string name;               ///< the resource path, when loaded
  std::string shader = "Sprite";  ///< only "Sprite" is drawn differently from nothing: all draw alike
  /// Sets (or adds) a float property.
  void SetFloat(std::string_view property, float value);
  /// 0 for a property never set.
  float GetFloat(std::string_view property) const;
  /// True once the property was set or loaded.
  bool HasProperty(std::string_view property) const;
  /// Every float property.
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

 private:
  std::map<std::string, float, std::less<>> floats_;
};
/// Materials are shared until a renderer takes its own copy.
using MaterialPtr = std::shared_ptr<Material>;

/// "Characters/CharacterMaterial" loads CharacterMaterial.mat.json (or .mat):
/// `{"shader": "Sprite", "floats": {"_FillPhase": 0}}`.
template <>
struct AssetLoader<Material> {
  /// ".mat.json", then ".mat".
  static std::vector<std::string> Extensions();
  /// Reads the JSON; unknown fields and wrong kinds are LoadErrors naming the file.
  static std::shared_ptr<Material> Load(const std::filesystem::path& file, const std::string& logicalPath);
};

/// The screen the game draws on: the frame's size in pixels, its safe area and density.
class Screen {
 public:
  static int width();      ///< pixels
  static int height();     ///< pixels
  static Rect safeArea();  ///< pixels, origin at the lower-left
  static float dpi();      ///< dots per inch (160 when unknown)
  /// Set by the backend (window resize, headless size). The safe area follows a resize
  /// unless one was set explicitly.
  static void SetSize(int width, int height);
  static void SetSafeArea(Rect area);  ///< set by the backend or a test
  static void SetDpi(float dpi);       ///< set by the backend or a test
};

/// Draw order of a 2D renderer: layer first, then order within the layer.
struct SortKey {
  int layer = 0;  ///< drawn in increasing layer
  int order = 0;  ///< within a layer, in increasing order
};

/// One vertex of a textured mesh: world position, texture coordinate, colour multiplier.
struct Vertex2D {
  Vec2 position;                 ///< world units
  Vec2 uv;                       ///< 0..1 from the texture's top-left
  Color color = Color::White();  ///< multiplies the texel
};

/// The drawing list of one frame pass; renderers add to it from Renderer2D::Draw.
class DrawList {
 public:
  /// A textured triangle mesh in world units (texture null: untextured, the vertex colours).
  void DrawMesh(const Texture2D* texture, const std::vector<Vertex2D>& vertices,
                const std::vector<uint16_t>& indices, const Material* material, SortKey key);
  /// A sprite placed by a world transform, optionally flipped and tinted.
  void DrawSprite(const Sprite& sprite, const Affine2D& toWorld, Color tint, bool flipX, bool flipY,
                  const Material* material, SortKey key);

  struct Impl;
  /// Made by the renderer around its storage.
  explicit DrawList(Impl& impl) : impl_(impl) {}

 private:
  Impl& impl_;
};

/// Groups the renderers of an object and its descendants: the group is sorted as one unit by
/// its own key, its members by theirs inside it.
class SortingGroup : public Component {
 public:
  int sortingLayer = 0;  ///< the group's place among the world's renderers
  int sortingOrder = 0;  ///< the group's place among the world's renderers
  /// Fields: "sortingLayer", "sortingOrder".
  void Deserialize(Fields& fields) override;
};

/// Base of everything drawn in the world pass.
class Renderer2D : public Component {
 public:
  int sortingLayer = 0;  ///< see SortKey
  int sortingOrder = 0;  ///< see SortKey
  /// The material this renderer draws with (a copy of the shared one, made on first call).
  Material& material();
  /// The material as loaded, shared with other renderers.
  MaterialPtr sharedMaterial;
  /// Adds this renderer's drawings in world units.
  virtual void Draw(DrawList& list, SortKey key) = 0;
  /// World-space bounds (x, y lower-left), for capture and culling.
  virtual Rect bounds() const = 0;
  /// Fields: "sortingLayer", "sortingOrder", "material" (a resource path).
  void Deserialize(Fields& fields) override;
  /// The renderer's own material when it has one, else the shared one (may be null).
  const Material* drawMaterial() const { return ownMaterial_ ? ownMaterial_.get() : sharedMaterial.get(); }

 private:
  MaterialPtr ownMaterial_;
};

/// Draws one sprite at its object's transform.
class SpriteRenderer : public Renderer2D {
 public:
  SpritePtr sprite;              ///< nothing is drawn without one
  Color color = Color::White();  ///< tint
  bool flipX = false;            ///< mirror left-right
  bool flipY = false;            ///< mirror top-bottom
  /// The sprite's quad at the object's world transform.
  void Draw(DrawList& list, SortKey key) override;
  /// The transformed quad's bounding box.
  Rect bounds() const override;
  /// Fields: "sprite" (resource path as for LoadSpriteFromPath: "Sheet,name" or a PNG path),
  /// "color", "flipX", "flipY", "sortingLayer", "sortingOrder", "material".
  void Deserialize(Fields& fields) override;
};

/// A simple particle emitter: particles start inside a circle, fly outwards, fade over their
/// lifetime. Simulated on the game clock.
class ParticleSystem : public Renderer2D {
 public:
  float duration = 1;                 ///< seconds of emission of a non-looping play
  bool loop = true;                   ///< emit until stopped
  bool playOnAwake = true;            ///< play on every activation
  float startLifetime = 1;            ///< seconds a particle lives
  float startSpeed = 1;               ///< units per second, away from the centre
  float startSize = 0.1f;             ///< world units across
  Color startColor = Color::White();  ///< fades to transparent over the lifetime
  float shapeRadius = 0.5f;           ///< particles start inside this circle (scaled)
  float rateOverTime = 10;            ///< particles per second while playing
  /// Particles emitted at once when playing starts.
  int burstCount = 0;
  /// Emission stops at this many live particles.
  int maxParticles = 500;
  /// Optional picture of one particle (a soft dot otherwise).
  SpritePtr sprite;
  /// Starts emitting (with the burst).
  void Play();
  /// Stops emitting; live particles finish their lives unless cleared.
  void Stop(bool clear = false);
  /// Emits `count` particles now.
  void Emit(int count);
  bool isPlaying() const { return playing_; }  ///< emitting
  int particleCount() const { return static_cast<int>(particles_.size()); }  ///< alive now
  /// One quad per particle.
  void Draw(DrawList& list, SortKey key) override;
  /// The box around the live particles.
  Rect bounds() const override;
  /// Clears and, with playOnAwake, plays.
  void OnActivate() override;
  /// Simulates one game-clock step.
  void OnUpdate() override;
  /// Fields: the public fields by name, "sprite" as a sprite path.
  void Deserialize(Fields& fields) override;
  /// Advances the simulation (the engine calls it from OnUpdate with the game step).
  void Simulate(float dt);

 private:
  struct Particle {
    Vec2 position, velocity;
    float age = 0, lifetime = 1;
  };
  std::vector<Particle> particles_;
  bool playing_ = false;
  float time_ = 0, emitDebt_ = 0;
  uint32_t rng_ = 12345;
  float Random01();
};

/// A picture that a camera renders into instead of the screen.
class RenderTexture {
 public:
  /// A transparent target of this size.
  RenderTexture(int width, int height) : pixels(std::make_shared<Texture2D>(width, height)) {}
  int width() const { return pixels->width(); }    ///< pixels
  int height() const { return pixels->height(); }  ///< pixels
  /// The pixels of the last frame rendered into it.
  TexturePtr pixels;
  /// A copy of the pixels (the read-back).
  std::shared_ptr<Texture2D> ReadPixels() const { return std::make_shared<Texture2D>(*pixels); }
};

/// An orthographic camera looking down -z at its object's position.
class Camera : public Component {
 public:
  /// Half the visible height in world units.
  float orthographicSize = 5;
  Color backgroundColor{0.1f, 0.1f, 0.12f, 1};  ///< the clear colour
  bool clearWithColor = true;                   ///< false draws over what is there
  /// Cameras render in increasing depth order.
  float depth = 0;
  /// Render into this instead of the screen.
  std::shared_ptr<RenderTexture> targetTexture;

  int pixelWidth() const;   ///< of the target texture, else of the screen
  int pixelHeight() const;  ///< of the target texture, else of the screen
  /// Width over height.
  float aspect() const { return pixelHeight() > 0 ? float(pixelWidth()) / float(pixelHeight()) : 1.f; }
  /// Screen pixels to world; the result's z is the camera's z plus the point's z.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  /// World to screen pixels; the result's z is the distance in front of the camera.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  /// World units to pixels of this camera's target (y down), for the renderer.
  Affine2D WorldToRaster() const;

  /// The camera tagged "MainCamera", else the first active camera; nullptr when none.
  static Camera* main();
  /// Active, enabled cameras, in scene order.
  static std::vector<Camera*> allCameras();

  /// Fields: "orthographicSize", "backgroundColor", "clearWithColor", "depth", "targetSize"
  /// ([w, h]: render into a new target of that size).
  void Deserialize(Fields& fields) override;
};

/// The frame renderer: each camera's world pass, then the canvases. A frame that equals the
/// one before is not drawn again.
class RenderSystem {
 public:
  /// The pixels of the current frame (Screen-sized), drawn by SDL's software renderer when
  /// they are asked for.
  static const Texture2D& Frame();
  /// Renders now: target-texture cameras, then the screen (into the attached output).
  static void RenderFrame();
  /// Draws into this renderer from now on (the window's; nullptr detaches it and frees its
  /// textures). Images read from files then keep no copy of their pixels once uploaded.
  static void AttachOutput(SDL_Renderer* renderer);
  /// Where the frame goes in the output, in its pixels.
  static void SetOutputViewport(int x, int y, int width, int height);
  /// The output lost its picture (exposed, resized): the next render draws it again.
  static void InvalidateOutput();
  /// Draws the latest frame into the output when it has not been; true when it drew.
  static bool DrawOutput();
  /// True once after every frame drawn into the output: it is to be presented.
  static bool TakePresent();
  /// Skips rendering in OnRender (headless runs that need no pictures).
  static void SetEnabled(bool on);
  static bool enabled();  ///< see SetEnabled
};

/// Registers the component types of rendering, UI, input and 2D physics for templates.
void RegisterRenderComponents();

/// Adds the input, UI layout, physics and render systems to an engine (once per engine; the
/// systems live until DetachPresentation or the end of the program).
void AttachPresentation(Engine& engine);
/// Removes those systems and drops input, physics and layout state.
void DetachPresentation(Engine& engine);

}  // namespace platform
