// The world pass, sorting, cameras, the screen and the frame.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "platform/engine/render/device.h"
#include "platform/frame.h"
#include "platform/ui.h"

namespace platform {

// ---- Screen -------------------------------------------------------------------------------

namespace {
// Turns the active scene into one sorted list of draw commands per frame and draws that list to a
// window, to render targets or to a readable image. Refresh runs Build, where Gather walks the
// hierarchy, CameraPass and DrawCanvas fill a shared DrawList, and EndPass moves its sorted
// commands into the frame. Build raises a serial when the result differs from the frame before,
// and the window, the targets and the read-back compare their own stored serial with it to skip
// work. Screen size and frame state sit in function-local statics shared by all callers, so a size
// set on Screen takes effect at the next Build.
struct ScreenState {
  int width = 540, height = 1260;
  Rect safeArea{0, 0, 540, 1260};
  bool safeAreaSet = false;
  float dpi = 160;
};
ScreenState& screen() {
  static ScreenState s;
  return s;
}
}  // namespace

int Screen::width() { return screen().width; }
int Screen::height() { return screen().height; }
Rect Screen::safeArea() { return screen().safeArea; }
float Screen::dpi() { return screen().dpi; }
// Sizes below 1 become 1, so code that divides by them has a non-zero value. The safe area follows
// the full screen until SetSafeArea has been called; after that a resize leaves it alone.
void Screen::SetSize(int width, int height) {
  auto& s = screen();
  s.width = std::max(1, width);
  s.height = std::max(1, height);
  if (!s.safeAreaSet) s.safeArea = {0, 0, float(s.width), float(s.height)};
}
void Screen::SetSafeArea(Rect area) {
  screen().safeArea = area;
  screen().safeAreaSet = true;
}
// Zero, negative and NaN values fall back to 160, the starting value.
void Screen::SetDpi(float dpi) { screen().dpi = dpi > 0 ? dpi : 160; }

// ---- Scene walks --------------------------------------------------------------------------

void WalkActiveFrom(GameObject& root, const std::function<bool(GameObject&)>& fn) {
  // An inactive or dying object hides its whole subtree, since its children are reached only
  // through it.
  if (!root.activeSelf() || root.IsDestroying()) return;
  // Returning false keeps the walk out of this object's children; its siblings are still visited.
  if (!fn(root)) return;
  auto& t = root.transform();
  for (int i = 0; i < t.childCount(); ++i)
    if (auto* c = t.GetChild(i)) WalkActiveFrom(c->gameObject(), fn);
}

// Visits parents before their children, root by root, and does nothing when there is no current
// world.
void WalkActive(const std::function<bool(GameObject&)>& fn) {
  auto* world = World::CurrentOrNull();
  if (!world) return;
  for (auto* root : world->Roots())
    if (root) WalkActiveFrom(*root, fn);
}

// ---- Draw list ----------------------------------------------------------------------------

namespace {
// Clamps first so the cast stays in range, then rounds to nearest: 0.5 gives 127.5 + 0.5, so 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
SDL_Vertex MakeVertex(Vec2 p, float u, float v, Color c) {
  return {{p.x, p.y}, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}, {u, v}};
}
}  // namespace

// Appends one mesh, already in raster pixels, to the shared arrays and records a command for it.
// The sort state (inGroup, unit, the group's layer and order) and the clip are read from the list,
// so the caller sets them before drawing. A fill phase of 0.25 is stored as 128, and no material
// as 0.
void DrawList::Impl::Add(const Texture2D* texture, const SDL_Vertex* v, size_t nv, const uint16_t* idx, size_t ni,
                         const Material* m, SortKey key) {
  if (ni == 0 || nv == 0) return;
  for (size_t i = 0; i < ni; ++i)
    if (idx[i] >= nv) return;  // a mesh with an index past its vertices is dropped whole
  Command c;
  // Keys compare from left to right. In a group the group's layer and order come first, then its
  // unit keeps the members together, and the renderer's own layer and order count only among them:
  // a sprite of order 100 in a group of order 5 is drawn before a loose sprite of order 6 on the
  // same layer. The running number settles ties in call order.
  c.key = inGroup ? std::make_tuple(groupLayer, groupOrder, unit, key.layer, key.order, seq++)
                  : std::make_tuple(key.layer, key.order, unit, 0, 0, seq++);
  c.firstIndex = static_cast<uint32_t>(indices.size());
  c.indexCount = static_cast<uint32_t>(ni);
  c.texture = texture;
  // Kept beside the pointer, so a texture whose pixels changed can be told from the same texture
  // unchanged.
  c.textureVersion = texture ? texture->version() : 0;
  // The muted look is full at a fill phase of 0.5 and above.
  c.fill = m ? ToByte(m->GetFloat("_FillPhase") * 2.f) : 0;
  c.clip = clip;
  // The bounds start from the first vertex, which the empty check above guarantees, and cover
  // vertices no index uses as well.
  c.x0 = c.x1 = v[0].position.x;
  c.y0 = c.y1 = v[0].position.y;
  for (size_t i = 1; i < nv; ++i) {
    c.x0 = std::min(c.x0, v[i].position.x), c.x1 = std::max(c.x1, v[i].position.x);
    c.y0 = std::min(c.y0, v[i].position.y), c.y1 = std::max(c.y1, v[i].position.y);
  }
  // Meshes share one vertex array, so their indices are shifted by what is already there: after 4
  // stored vertices, index 2 becomes 6.
  const int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), v, v + nv);
  for (size_t i = 0; i < ni; ++i) indices.push_back(base + idx[i]);
  commands.push_back(c);
}

void DrawList::DrawMesh(const Texture2D* texture, const std::vector<Vertex2D>& vertices, const std::vector<uint16_t>& indices,
                        const Material* material, SortKey key) {
  // Scratch space that keeps its capacity between calls, so a mesh costs no allocation once the
  // buffer is large enough.
  thread_local std::vector<SDL_Vertex> sv;
  sv.clear();
  sv.reserve(vertices.size());
  for (auto& v : vertices) sv.push_back(MakeVertex(impl_.view.Apply(v.position), v.uv.x, v.uv.y, v.color));
  impl_.Add(texture, sv.data(), sv.size(), indices.data(), indices.size(), material, key);
}

// Builds a quad in local units around the pivot and sends it through the same path as a mesh. A
// sprite without a texture or with no area draws nothing.
void DrawList::DrawSprite(const Sprite& sprite, const Affine2D& toWorld, Color tint, bool flipX, bool flipY,
                          const Material* material, SortKey key) {
  if (!sprite.texture || sprite.w <= 0 || sprite.h <= 0) return;
  const Vec2 size = sprite.Size();
  // The pivot is a fraction of the size and lands on the local origin: a 2x1 sprite with pivot
  // (0.5, 0.5) spans -1..1 by -0.5..0.5.
  const float x0 = -sprite.pivot.x * size.x, y0 = -sprite.pivot.y * size.y;
  const float tw = float(sprite.texture->width()), th = float(sprite.texture->height());
  // Pixel rectangle to texture fractions: x 32 and w 16 in a 64-pixel texture give 0.5 to 0.75.
  float u0 = sprite.x / tw, u1 = (sprite.x + sprite.w) / tw;
  float vTop = sprite.y / th, vBottom = (sprite.y + sprite.h) / th;
  // Flipping swaps texture coordinates and leaves the corners where they are, so the sprite
  // mirrors inside its own rectangle even when the pivot is off centre.
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(vTop, vBottom);
  const Affine2D m = impl_.view * toWorld;
  // Local y points up while v runs down from the texture's top, so the two lower corners take
  // vBottom.
  const SDL_Vertex v[4] = {
      MakeVertex(m.Apply({x0, y0}), u0, vBottom, tint),
      MakeVertex(m.Apply({x0, y0 + size.y}), u0, vTop, tint),
      MakeVertex(m.Apply({x0 + size.x, y0 + size.y}), u1, vTop, tint),
      MakeVertex(m.Apply({x0 + size.x, y0}), u1, vBottom, tint),
  };
  static const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  impl_.Add(sprite.texture.get(), v, 4, idx, 6, material, key);
}

// ---- Components ---------------------------------------------------------------------------

void SortingGroup::Deserialize(Fields& f) {
  f.Read("sortingLayer", sortingLayer);
  f.Read("sortingOrder", sortingOrder);
}

// The first call copies the shared material, or makes an empty one, and later calls return that
// same copy. Changes made through it leave other users of the shared material untouched.
Material& Renderer2D::material() {
  if (!ownMaterial_) ownMaterial_ = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
  return *ownMaterial_;
}

void Renderer2D::Deserialize(Fields& f) {
  f.Read("sortingLayer", sortingLayer);
  f.Read("sortingOrder", sortingOrder);
  std::string mat;
  f.Read("material", mat);
  // An empty name leaves the shared material as it was; a name that cannot be found stops the load
  // with the field's place in the message.
  if (!mat.empty()) {
    sharedMaterial = Resources::Load<Material>(mat);
    if (!sharedMaterial) throw LoadError(f.Where() + ": material \"" + mat + "\" not found");
  }
}

void SpriteRenderer::Draw(DrawList& list, SortKey key) {
  if (sprite) list.DrawSprite(*sprite, transform().LocalToWorld(), color, flipX, flipY, drawMaterial(), key);
}

// The axis-aligned world box around the four transformed corners, so a rotated sprite gets a
// larger box: a 1x1 square turned by 45 degrees measures about 1.41 each way. Without a sprite it
// is an empty box at the object's position.
Rect SpriteRenderer::bounds() const {
  const Vec3 p = transform().position();
  if (!sprite) return {p.x, p.y, 0, 0};
  const Affine2D m = transform().LocalToWorld();
  const Vec2 size = sprite->Size();
  const float x0 = -sprite->pivot.x * size.x, y0 = -sprite->pivot.y * size.y;
  Vec2 c[4] = {m.Apply({x0, y0}), m.Apply({x0, y0 + size.y}), m.Apply({x0 + size.x, y0 + size.y}), m.Apply({x0 + size.x, y0})};
  float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
  for (auto& v : c) {
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y);
    maxY = std::max(maxY, v.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

void SpriteRenderer::Deserialize(Fields& f) {
  Renderer2D::Deserialize(f);
  // A field that names no sprite leaves the present one in place.
  if (auto s = LoadSpriteField(f, "sprite")) sprite = s;
  f.Read("color", color);
  f.Read("flipX", flipX);
  f.Read("flipY", flipY);
}

// ---- Camera -------------------------------------------------------------------------------

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Screen::height(); }

// Screen points count from the bottom left with y up, and the view is 2 * orthographicSize units
// high. With size 5 and 1000 pixels of height a pixel is 0.01 units, so a point 100 pixels right
// of the centre lies 1 unit right of the camera. The input z is a distance from the camera. Only
// the camera's position counts, not its rotation.
Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  const Vec3 c = transform().position();
  const float unitsPerPixel = 2.f * orthographicSize / float(std::max(1, pixelHeight()));
  return {c.x + (s.x - pixelWidth() * 0.5f) * unitsPerPixel, c.y + (s.y - pixelHeight() * 0.5f) * unitsPerPixel, c.z + s.z};
}

// The inverse of ScreenToWorldPoint; a change to the scale or the centre in one must be made in
// the other and in WorldToRaster.
Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
  const Vec3 c = transform().position();
  const float pixelsPerUnit = float(std::max(1, pixelHeight())) / (2.f * orthographicSize);
  return {(w.x - c.x) * pixelsPerUnit + pixelWidth() * 0.5f, (w.y - c.y) * pixelsPerUnit + pixelHeight() * 0.5f, w.z - c.z};
}

// Like WorldToScreenPoint but with y turned downwards. With size 5, height 1000 and the camera at
// y 0, k is 100: world y 5 lands on raster row 0 and y -5 on row 1000.
Affine2D Camera::WorldToRaster() const {
  const Vec3 c = transform().position();
  const float k = float(std::max(1, pixelHeight())) / (2.f * orthographicSize);
  // x' = (x - cx) k + W/2; y' = H - ((y - cy) k + H/2)
  return {k, 0, 0, -k, -c.x * k + pixelWidth() * 0.5f, c.y * k + pixelHeight() * 0.5f};
}

void Camera::Deserialize(Fields& f) {
  f.Read("orthographicSize", orthographicSize);
  f.Read("backgroundColor", backgroundColor);
  f.Read("clearWithColor", clearWithColor);
  f.Read("depth", depth);
  if (f.Has("targetSize")) {
    Vec2 size;
    f.Read("targetSize", size);
    if (size.x < 1 || size.y < 1) throw LoadError(f.Where() + ": \"targetSize\" must be at least 1x1");
    // Fractions of a pixel are cut off; the check above makes sure at least one pixel remains each
    // way.
    targetTexture = std::make_shared<RenderTexture>(int(size.x), int(size.y));
  }
}

// Walks the whole active scene on each call and returns the cameras in hierarchy order, not by
// depth.
std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  WalkActive([&](GameObject& go) {
    for (auto& c : go.components())
      if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled()) out.push_back(cam);
    return true;
  });
  return out;
}

// The first active camera tagged "MainCamera", else the first active one, else null. It runs the
// full walk of allCameras, so a caller that needs it often in one frame should keep the result for
// that frame.
Camera* Camera::main() {
  auto all = allCameras();
  for (auto* c : all)
    if (c->gameObject().tag == "MainCamera") return c;
  return all.empty() ? nullptr : all.front();
}

// ---- The frame ----------------------------------------------------------------------------

namespace {
// The frame is built each time the engine renders, and compared with the one before: only a
// frame that differs is drawn (and, in the window, presented). Headless, the frame is drawn by
// SDL's software renderer onto a surface only when its pixels are read.
struct FrameState {
  bool enabled = true;
  DrawList::Impl list;
  // `built` is the frame in the making; Build swaps the two at its end, so between builds the
  // latest frame is in `previous`.
  draw::Frame built, previous;
  uint64_t serial = 0;  // bumped whenever the built frame differs from the one before
  // The window's renderer, when one is attached.
  std::unique_ptr<draw::Device> output;
  SDL_Rect viewport{0, 0, 0, 0};
  bool presentPending = false;
  // The read-back of the screen, and render targets.
  draw::Offscreen screen, targets;
  // The serials that `pixels` and the render targets were last drawn from; one that differs from
  // `serial` is out of date.
  uint64_t readSerial = 0, targetSerial = 0;
  Texture2D pixels{1, 1, Color::Black()};
};
FrameState& frameState() {
  static FrameState s;
  return s;
}

uint32_t ToArgb(Color c) {
  return (uint32_t{ToByte(c.a)} << 24) | (uint32_t{ToByte(c.r)} << 16) | (uint32_t{ToByte(c.g)} << 8) | ToByte(c.b);
}

struct WorldItem {
  Renderer2D* renderer;
  SortingGroup* group;
  // Shared by the renderers of one group, while a loose renderer gets a number of its own.
  uint32_t groupUnit;
};

struct Scene2D {
  std::vector<WorldItem> renderers;
  std::vector<Camera*> cameras;
  std::vector<Canvas*> canvases;
};

Scene2D Gather() {
  Scene2D s;
  uint32_t nextUnit = 1;
  // The group and unit are passed by value, so a group found here reaches this object's subtree
  // but not its siblings. A nested group replaces the outer one and sorts by its own layer and
  // order.
  std::function<void(GameObject&, SortingGroup*, uint32_t)> walk = [&](GameObject& go, SortingGroup* group, uint32_t unit) {
    if (!go.activeSelf() || go.IsDestroying()) return;
    // Groups are looked for in a pass of their own, so a renderer listed before the SortingGroup
    // on the same object still belongs to it.
    for (auto& c : go.components()) {
      Component* comp = c.get();
      if (!comp->enabled()) continue;
      if (auto* g = dynamic_cast<SortingGroup*>(comp)) {
        group = g;
        unit = nextUnit++;
      }
    }
    for (auto& c : go.components()) {
      Component* comp = c.get();
      if (!comp->enabled()) continue;
      // Units count up in hierarchy order, which puts loose renderers and groups of equal layer
      // and order in that order.
      if (auto* r = dynamic_cast<Renderer2D*>(comp)) s.renderers.push_back({r, group, group ? unit : nextUnit++});
      else if (auto* cam = dynamic_cast<Camera*>(comp)) s.cameras.push_back(cam);
      else if (auto* cv = dynamic_cast<Canvas*>(comp)) {
        s.canvases.push_back(cv);
        return;  // a canvas draws its own subtree
      }
    }
    auto& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i)
      if (auto* ch = t.GetChild(i)) walk(ch->gameObject(), group, unit);
  };
  if (auto* world = World::CurrentOrNull())
    for (auto* root : world->Roots())
      if (root) walk(*root, nullptr, 0);
  // Lower depths are drawn first, so higher ones paint over them; equal depths keep hierarchy
  // order.
  std::stable_sort(s.cameras.begin(), s.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return s;
}

// Moves the list's commands, sorted, into the frame as one pass.
void EndPass(FrameState& fs, draw::Pass pass) {
  auto& cmds = fs.list.commands;
  std::stable_sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  // Commands are moved without touching their index ranges, which point into the vertex and index
  // arrays shared by the frame's passes.
  pass.firstCommand = static_cast<uint32_t>(fs.built.commands.size());
  pass.commandCount = static_cast<uint32_t>(cmds.size());
  fs.built.commands.insert(fs.built.commands.end(), cmds.begin(), cmds.end());
  fs.built.passes.push_back(pass);
  fs.list.StartPass();
}

void CameraPass(FrameState& fs, Camera& cam, const Scene2D& scene) {
  auto& list = fs.list;
  list.StartPass();
  list.view = cam.WorldToRaster();
  DrawList dl(list);
  for (auto& item : scene.renderers) {
    // Set before each Draw because Add builds its sort key from these. The group's layer and order
    // may stay stale for a loose renderer, as Add ignores them then.
    list.inGroup = item.group != nullptr;
    list.unit = item.groupUnit;
    if (item.group) {
      list.groupLayer = item.group->sortingLayer;
      list.groupOrder = item.group->sortingOrder;
    }
    Guard("Renderer2D::Draw", [&] { item.renderer->Draw(dl, {item.renderer->sortingLayer, item.renderer->sortingOrder}); });
  }
  // Gather counts its units up from 1, so starting at 2^30 keeps the canvases' units above those
  // of the renderers.
  uint32_t unit = 1u << 30;
  for (auto* cv : scene.canvases)
    if (cv->renderMode == Canvas::RenderMode::ScreenSpaceCamera && cv->worldCamera.get() == &cam && !cam.targetTexture)
      DrawCanvas(*cv, list, unit++);
  draw::Pass pass;
  pass.target = cam.targetTexture.get();
  pass.clear = cam.clearWithColor;
  pass.clearColor = ToArgb(cam.backgroundColor);
  EndPass(fs, pass);
}

void Build(FrameState& fs) {
  // Layout runs before anything is gathered or drawn, so canvases are drawn with this frame's
  // positions.
  Canvas::LayoutNow();
  auto scene = Gather();
  fs.built.Clear();
  // Cleared once per frame and not per pass: commands of earlier passes still refer to these
  // arrays.
  fs.list.vertices.clear();
  fs.list.indices.clear();
  fs.built.width = Screen::width();
  fs.built.height = Screen::height();
  for (auto* cam : scene.cameras)
    if (cam->targetTexture) CameraPass(fs, *cam, scene);
  // The first camera that clears paints every pixel anyway.
  const auto firstScreenCamera = std::find_if(scene.cameras.begin(), scene.cameras.end(), [](Camera* c) { return !c->targetTexture; });
  // Without a screen camera, or when the lowest one does not clear, a pass that just clears goes
  // first, so the last frame does not show through.
  if (firstScreenCamera == scene.cameras.end() || !(*firstScreenCamera)->clearWithColor) {
    draw::Pass black;
    black.clear = true;
    fs.built.passes.push_back(black);
  }
  for (auto* cam : scene.cameras)
    if (!cam->targetTexture) CameraPass(fs, *cam, scene);
  std::vector<Canvas*> overlays;
  for (auto* cv : scene.canvases) {
    Camera* cam = cv->worldCamera.get();
    // Being active is not enough: the camera must also have been gathered. One that sits below a
    // canvas is not, since Gather stops there, and its canvas is then drawn as an overlay instead
    // of vanishing.
    const bool onCamera = cv->renderMode == Canvas::RenderMode::ScreenSpaceCamera && cam && cam->isActiveAndEnabled() &&
                          std::find(scene.cameras.begin(), scene.cameras.end(), cam) != scene.cameras.end();
    if (!onCamera) overlays.push_back(cv);
  }
  std::stable_sort(overlays.begin(), overlays.end(), [](Canvas* a, Canvas* b) {
    return std::tie(a->sortingLayer, a->sortingOrder) < std::tie(b->sortingLayer, b->sortingOrder);
  });
  fs.list.StartPass();
  uint32_t unit = 1;
  for (auto* cv : overlays) DrawCanvas(*cv, fs.list, unit++);
  EndPass(fs, {});
  // Handed over after the last pass, when no more offsets into these arrays will be made. Swapping
  // passes the old buffers back for reuse.
  fs.built.vertices.swap(fs.list.vertices);
  fs.built.indices.swap(fs.list.indices);
  // Compared before the swap below, while `previous` still holds the last frame.
  if (!fs.built.SameAs(fs.previous)) ++fs.serial;
  std::swap(fs.built, fs.previous);  // `previous` now holds the latest frame
}

const draw::Frame& Latest() { return frameState().previous; }

// Render-target cameras are drawn by SDL's software renderer and read back into their
// textures, so their pixels are there for the game to read.
void DrawTargets(FrameState& fs) {
  const auto& f = Latest();
  for (size_t i = 0; i < f.passes.size(); ++i) {
    RenderTexture* rt = f.passes[i].target;
    // One offscreen serves all targets, so each pass is read back before the next one uses it.
    if (!rt || !fs.targets.Ensure(rt->width(), rt->height())) continue;
    SDL_Renderer* r = fs.targets.device->renderer();
    if (!f.passes[i].clear) {
      // Draws over what the target held: its pixels go under the pass.
      Texture2D under(*rt->pixels);
      SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, under.width(), under.height());
      if (t) {
        SDL_UpdateTexture(t, nullptr, under.data().data(), under.width() * 4);
        // Copies colour and alpha as they are; blending would mix them with whatever the offscreen
        // held. As targets are updated pass by pass, this includes what an earlier pass of the
        // same frame drew.
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(r, t, nullptr, nullptr);
        SDL_DestroyTexture(t);
      }
    }
    fs.targets.device->Draw(f, false, i);
    Texture2D got;
    fs.targets.ReadInto(got);
    // Only a real change counts: a sprite showing the target must not redraw every frame.
    const Texture2D& now = *rt->pixels;
    if (std::as_const(got).data() != now.data()) rt->pixels->data() = std::as_const(got).data();
  }
}
void Refresh(FrameState& fs) {
  Build(fs);
  // An unchanged frame leaves the targets' pixels as they are, even for cameras that do not clear.
  if (fs.targetSerial == fs.serial) return;
  DrawTargets(fs);
  fs.targetSerial = fs.serial;
}
}  // namespace

void RenderSystem::SetEnabled(bool on) { frameState().enabled = on; }
bool RenderSystem::enabled() { return frameState().enabled; }

void RenderSystem::RenderFrame() {
  auto& fs = frameState();
  Refresh(fs);
  if (fs.output) DrawOutput();
}

// Returns true when it drew something, false without an output or when the output already shows
// the latest frame.
bool RenderSystem::DrawOutput() {
  auto& fs = frameState();
  if (!fs.output || fs.output->drawn == fs.serial) return false;
  SDL_Renderer* r = fs.output->renderer();
  // Where the output keeps its picture, only what changed is drawn again.
  std::vector<SDL_Rect> regions;
  // A `drawn` of 0 marks an output whose picture cannot be built upon, so it gets a full redraw,
  // bars included.
  const bool partial = fs.output->drawn != 0 && fs.output->ChangedRegions(Latest(), regions);
  if (!partial) {
    SDL_RenderSetViewport(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);  // the letterbox bars
  }
  SDL_RenderSetViewport(r, &fs.viewport);
  fs.output->Draw(Latest(), true, 0, partial ? &regions : nullptr);
  fs.output->drawn = fs.serial;
  fs.presentPending = true;
  return true;
}

// Passing null detaches the window. A present still pending belonged to the former output and is
// dropped.
void RenderSystem::AttachOutput(SDL_Renderer* renderer) {
  auto& fs = frameState();
  fs.output = renderer ? std::make_unique<draw::Device>(renderer) : nullptr;
  fs.presentPending = false;
  draw::SetDropUploadedPixels(renderer != nullptr);
}

void RenderSystem::SetOutputViewport(int x, int y, int width, int height) {
  auto& fs = frameState();
  fs.viewport = {x, y, width, height};
  // The picture moves inside the window, so the next DrawOutput must repaint even if the scene
  // stands still.
  if (fs.output) fs.output->drawn = 0;
}

void RenderSystem::InvalidateOutput() {
  if (auto& out = frameState().output) out->drawn = 0;
}

// Reads and clears the flag, so several draws before one call still lead to a single present.
bool RenderSystem::TakePresent() {
  auto& fs = frameState();
  const bool p = fs.presentPending;
  fs.presentPending = false;
  return p;
}

// Returns a reference to one shared image that a later call may overwrite; copy it to keep it. It
// does not need RenderFrame first.
const Texture2D& RenderSystem::Frame() {
  auto& fs = frameState();
  // Built again: the scene may have changed since the last render (objects destroyed at the
  // end of the frame), and the frame must not point at what is gone.
  Refresh(fs);
  const auto& f = Latest();
  if (fs.readSerial != fs.serial || fs.pixels.width() != f.width || fs.pixels.height() != f.height) {
    if (fs.screen.Ensure(f.width, f.height)) {
      fs.screen.device->Draw(f, true);
      fs.screen.ReadInto(fs.pixels);
    }
    fs.readSerial = fs.serial;
    // Beside a window a read-back is rare (a screenshot key): its own copies of every texture
    // would only hold memory until the next one.
    if (fs.output) fs.screen.Reset();
  }
  return fs.pixels;
}

}  // namespace platform
