// The world pass, sorting, cameras, the screen and the frame.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/engine/render/draw_internal.h"
#include "platform/frame.h"
#include "platform/ui.h"

namespace platform {

// ---- Screen -------------------------------------------------------------------------------

namespace {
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
void Screen::SetDpi(float dpi) { screen().dpi = dpi > 0 ? dpi : 160; }

// ---- Scene walks --------------------------------------------------------------------------

void WalkActiveFrom(GameObject& root, const std::function<bool(GameObject&)>& fn) {
  if (!root.activeSelf() || root.IsDestroying()) return;
  if (!fn(root)) return;
  auto& t = root.transform();
  for (int i = 0; i < t.childCount(); ++i)
    if (auto* c = t.GetChild(i)) WalkActiveFrom(c->gameObject(), fn);
}

void WalkActive(const std::function<bool(GameObject&)>& fn) {
  auto* world = World::CurrentOrNull();
  if (!world) return;
  for (auto* root : world->Roots())
    if (root) WalkActiveFrom(*root, fn);
}

// ---- Draw list ----------------------------------------------------------------------------

void DrawList::Impl::Add(const Texture2D* texture, const raster::Vertex* v, size_t nv, const uint16_t* idx, size_t ni,
                         const Material* m, SortKey key) {
  if (ni == 0 || nv == 0) return;
  Command c;
  c.key = inGroup ? std::make_tuple(groupLayer, groupOrder, unit, key.layer, key.order, seq++)
                  : std::make_tuple(key.layer, key.order, unit, 0, 0, seq++);
  c.firstVertex = static_cast<uint32_t>(vertices.size());
  c.firstIndex = static_cast<uint32_t>(indices.size());
  c.indexCount = static_cast<uint32_t>(ni);
  c.texture = texture;
  c.fillPhase = m ? m->GetFloat("_FillPhase") : 0.f;
  c.clip = clip;
  vertices.insert(vertices.end(), v, v + nv);
  for (size_t i = 0; i < ni; ++i) {
    if (idx[i] >= nv) {
      vertices.resize(c.firstVertex);
      indices.resize(c.firstIndex);
      --seq;
      return;  // a mesh with an index past its vertices is dropped whole
    }
    indices.push_back(idx[i]);
  }
  commands.push_back(c);
}

namespace {
// A second thread that rasterises the lower rows of the frame while the caller does the upper
// ones. Each row is drawn by one thread alone, in the same order as ever, so the pixels do not
// depend on the split.
class RowWorker {
 public:
  RowWorker() : thread_([this] { Loop(); }) {}
  ~RowWorker() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Start(std::function<void()> job) {
    {
      std::lock_guard lock(m_);
      job_ = std::move(job);
      busy_ = true;
    }
    wake_.notify_one();
  }
  void Wait() {
    std::unique_lock lock(m_);
    done_.wait(lock, [this] { return !busy_; });
  }

 private:
  void Loop() {
    std::unique_lock lock(m_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || busy_; });
      if (stop_) return;
      auto job = std::move(job_);
      lock.unlock();
      job();
      lock.lock();
      busy_ = false;
      done_.notify_one();
    }
  }
  std::mutex m_;
  std::condition_variable wake_, done_;
  std::function<void()> job_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

RowWorker& rowWorker() {
  static RowWorker w;
  return w;
}

// One span cache per band of rows, so the two threads never share one.
raster::SpanCache& bandCache(int band) {
  static raster::SpanCache caches[2];
  return caches[band];
}

// Below this many rows or commands a second thread costs more than it saves.
constexpr int kSplitMinRows = 128;
constexpr size_t kSplitMinCommands = 8;
}  // namespace

void DrawList::Impl::Flush(Texture2D& target) {
  std::stable_sort(commands.begin(), commands.end(), [](const Command& a, const Command& b) { return a.key < b.key; });
  // The premultiplied texels are made on first use; make them here, before two threads read them.
  for (auto& c : commands)
    if (c.texture) c.texture->Premultiplied();
  auto draw = [&](int y0, int y1, int band) {
    for (auto& c : commands) {
      raster::State st;
      st.texture = c.texture;
      st.fillPhase = c.fillPhase;
      st.clip = c.clip;
      st.clip.y0 = std::max(st.clip.y0, y0);
      st.clip.y1 = std::min(st.clip.y1, y1);
      st.cache = &bandCache(band);
      raster::DrawTriangles(target, vertices.data() + c.firstVertex, indices.data() + c.firstIndex, c.indexCount, st);
    }
  };
  const int h = target.height();
  if (h >= kSplitMinRows && commands.size() >= kSplitMinCommands) {
    const int split = h / 2;
    auto& worker = rowWorker();
    worker.Start([&] { draw(split, h, 1); });
    draw(0, split, 0);
    worker.Wait();
  } else {
    draw(0, h, 0);
  }
  Reset();
}

void DrawList::DrawMesh(const Texture2D* texture, const std::vector<Vertex2D>& vertices, const std::vector<uint16_t>& indices,
                        const Material* material, SortKey key) {
  std::vector<raster::Vertex> rv;
  rv.reserve(vertices.size());
  for (auto& v : vertices) {
    Vec2 p = impl_.view.Apply(v.position);
    rv.push_back({p.x, p.y, v.uv.x, v.uv.y, v.color.r, v.color.g, v.color.b, v.color.a});
  }
  impl_.Add(texture, rv.data(), rv.size(), indices.data(), indices.size(), material, key);
}

void DrawList::DrawSprite(const Sprite& sprite, const Affine2D& toWorld, Color tint, bool flipX, bool flipY,
                          const Material* material, SortKey key) {
  if (!sprite.texture || sprite.w <= 0 || sprite.h <= 0) return;
  const Vec2 size = sprite.Size();
  const float x0 = -sprite.pivot.x * size.x, y0 = -sprite.pivot.y * size.y;
  const float tw = float(sprite.texture->width()), th = float(sprite.texture->height());
  float u0 = sprite.x / tw, u1 = (sprite.x + sprite.w) / tw;
  float vTop = sprite.y / th, vBottom = (sprite.y + sprite.h) / th;
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(vTop, vBottom);
  const Affine2D m = impl_.view * toWorld;
  const Vec2 corners[4] = {m.Apply({x0, y0}), m.Apply({x0, y0 + size.y}), m.Apply({x0 + size.x, y0 + size.y}),
                           m.Apply({x0 + size.x, y0})};
  const raster::Vertex v[4] = {
      {corners[0].x, corners[0].y, u0, vBottom, tint.r, tint.g, tint.b, tint.a},
      {corners[1].x, corners[1].y, u0, vTop, tint.r, tint.g, tint.b, tint.a},
      {corners[2].x, corners[2].y, u1, vTop, tint.r, tint.g, tint.b, tint.a},
      {corners[3].x, corners[3].y, u1, vBottom, tint.r, tint.g, tint.b, tint.a},
  };
  static const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  impl_.Add(sprite.texture.get(), v, 4, idx, 6, material, key);
}

// ---- Components ---------------------------------------------------------------------------

void SortingGroup::Deserialize(Fields& f) {
  f.Read("sortingLayer", sortingLayer);
  f.Read("sortingOrder", sortingOrder);
}

Material& Renderer2D::material() {
  if (!ownMaterial_) ownMaterial_ = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
  return *ownMaterial_;
}

void Renderer2D::Deserialize(Fields& f) {
  f.Read("sortingLayer", sortingLayer);
  f.Read("sortingOrder", sortingOrder);
  std::string mat;
  f.Read("material", mat);
  if (!mat.empty()) {
    sharedMaterial = Resources::Load<Material>(mat);
    if (!sharedMaterial) throw LoadError(f.Where() + ": material \"" + mat + "\" not found");
  }
}

void SpriteRenderer::Draw(DrawList& list, SortKey key) {
  if (sprite) list.DrawSprite(*sprite, transform().LocalToWorld(), color, flipX, flipY, drawMaterial(), key);
}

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
  if (auto s = LoadSpriteField(f, "sprite")) sprite = s;
  f.Read("color", color);
  f.Read("flipX", flipX);
  f.Read("flipY", flipY);
}

// ---- Camera -------------------------------------------------------------------------------

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Screen::width(); }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Screen::height(); }

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  const Vec3 c = transform().position();
  const float unitsPerPixel = 2.f * orthographicSize / float(std::max(1, pixelHeight()));
  return {c.x + (s.x - pixelWidth() * 0.5f) * unitsPerPixel, c.y + (s.y - pixelHeight() * 0.5f) * unitsPerPixel, c.z + s.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
  const Vec3 c = transform().position();
  const float pixelsPerUnit = float(std::max(1, pixelHeight())) / (2.f * orthographicSize);
  return {(w.x - c.x) * pixelsPerUnit + pixelWidth() * 0.5f, (w.y - c.y) * pixelsPerUnit + pixelHeight() * 0.5f, w.z - c.z};
}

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
    targetTexture = std::make_shared<RenderTexture>(int(size.x), int(size.y));
  }
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  WalkActive([&](GameObject& go) {
    for (auto& c : go.components())
      if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled()) out.push_back(cam);
    return true;
  });
  return out;
}

Camera* Camera::main() {
  auto all = allCameras();
  for (auto* c : all)
    if (c->gameObject().tag == "MainCamera") return c;
  return all.empty() ? nullptr : all.front();
}

// ---- The frame ----------------------------------------------------------------------------

namespace {
struct FrameState {
  Texture2D frame{540, 1260, Color::Black()};
  bool enabled = true;
  DrawList::Impl list;
};
FrameState& frameState() {
  static FrameState s;
  return s;
}

struct WorldItem {
  Renderer2D* renderer;
  SortingGroup* group;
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
  std::function<void(GameObject&, SortingGroup*, uint32_t)> walk = [&](GameObject& go, SortingGroup* group, uint32_t unit) {
    if (!go.activeSelf() || go.IsDestroying()) return;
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
  std::stable_sort(s.cameras.begin(), s.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return s;
}

void RenderCamera(Camera& cam, const Scene2D& scene, Texture2D& target, DrawList::Impl& list) {
  if (cam.clearWithColor) raster::Clear(target, cam.backgroundColor);
  list.Reset();
  list.view = cam.WorldToRaster();
  DrawList dl(list);
  for (auto& item : scene.renderers) {
    list.inGroup = item.group != nullptr;
    list.unit = item.groupUnit;
    if (item.group) {
      list.groupLayer = item.group->sortingLayer;
      list.groupOrder = item.group->sortingOrder;
    }
    Guard("Renderer2D::Draw", [&] { item.renderer->Draw(dl, {item.renderer->sortingLayer, item.renderer->sortingOrder}); });
  }
  uint32_t unit = 1u << 30;
  for (auto* cv : scene.canvases)
    if (cv->renderMode == Canvas::RenderMode::ScreenSpaceCamera && cv->worldCamera.get() == &cam && !cam.targetTexture)
      DrawCanvas(*cv, list, unit++);
  list.Flush(target);
}
}  // namespace

const Texture2D& RenderSystem::Frame() { return frameState().frame; }
void RenderSystem::SetEnabled(bool on) { frameState().enabled = on; }
bool RenderSystem::enabled() { return frameState().enabled; }

void RenderSystem::RenderFrame() {
  Canvas::LayoutNow();
  auto& fs = frameState();
  auto scene = Gather();
  for (auto* cam : scene.cameras)
    if (cam->targetTexture) {
      RenderCamera(*cam, scene, *cam->targetTexture->pixels, fs.list);
      cam->targetTexture->pixels->MarkChanged();
    }
  if (fs.frame.width() != Screen::width() || fs.frame.height() != Screen::height())
    fs.frame.Reinitialize(Screen::width(), Screen::height());
  // The first camera that clears paints every pixel anyway.
  const auto firstScreenCamera = std::find_if(scene.cameras.begin(), scene.cameras.end(), [](Camera* c) { return !c->targetTexture; });
  if (firstScreenCamera == scene.cameras.end() || !(*firstScreenCamera)->clearWithColor) raster::Clear(fs.frame, Color::Black());
  for (auto* cam : scene.cameras)
    if (!cam->targetTexture) RenderCamera(*cam, scene, fs.frame, fs.list);
  std::vector<Canvas*> overlays;
  for (auto* cv : scene.canvases) {
    Camera* cam = cv->worldCamera.get();
    const bool onCamera = cv->renderMode == Canvas::RenderMode::ScreenSpaceCamera && cam && cam->isActiveAndEnabled() &&
                          std::find(scene.cameras.begin(), scene.cameras.end(), cam) != scene.cameras.end();
    if (!onCamera) overlays.push_back(cv);
  }
  std::stable_sort(overlays.begin(), overlays.end(), [](Canvas* a, Canvas* b) {
    return std::tie(a->sortingLayer, a->sortingOrder) < std::tie(b->sortingLayer, b->sortingOrder);
  });
  fs.list.Reset();
  uint32_t unit = 1;
  for (auto* cv : overlays) DrawCanvas(*cv, fs.list, unit++);
  fs.list.Flush(fs.frame);
  fs.frame.MarkChanged();
  bandCache(0).EndFrame();
  bandCache(1).EndFrame();
}

}  // namespace platform
