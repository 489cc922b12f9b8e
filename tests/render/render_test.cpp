/*
 * Renders small scenes and checks single pixels of the frame, together with the camera mapping,
 * PNG files, sprite sheets and particles. A drawing test attaches the presentation to a test
 * world, makes a camera, puts sprites before it, calls RenderFrame and then looks up world points
 * in the frame. The renderer is reached through static calls, so the fixtures attach in their
 * constructors and detach in their destructors. A second fixture adds an SDL output, which the
 * tests of partial redraws and of dropped texture pixels need.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/render2d.h"
#include "platform/ui.h"
#include "../support/test_world.h"

using namespace platform;

namespace {

// Owns the world and the attached presentation for one test. The default screen of 200 by 400 with
// a camera of size 2 gives 400 / (2 * 2) = 100 pixels per unit, which the pixel tests below count
// on.
struct Presentation {
  lc_test::TestWorld tw;
  Presentation(int w = 200, int h = 400) {
    AttachPresentation(tw.engine());
    Screen::SetSize(w, h);
  }
  ~Presentation() { DetachPresentation(tw.engine()); }
  // The size is half the visible height in world units. The camera stands at z -10, so sprites at
  // z 0 are 10 in front of it.
  Camera& MakeCamera(float size, Vec2 at = {}) {
    auto& go = tw.Create("Main Camera");
    go.tag = "MainCamera";
    go.transform().localPosition = {at.x, at.y, -10};
    auto& cam = go.AddComponent<Camera>();
    cam.orthographicSize = size;
    cam.backgroundColor = {0, 0, 0, 1};
    return cam;
  }
};

// The defaults give a sprite of 100 / 100 = 1 unit on a side.
SpritePtr Solid(Color c, int w = 100, int h = 100, float ppu = 100) {
  return Sprite::Create(std::make_shared<Texture2D>(w, h, c), ppu);
}

SpriteRenderer& Put(lc_test::TestWorld& tw, SpritePtr s, Vec2 at, int order, Transform* parent = nullptr) {
  auto& go = tw.Create("sprite", parent);
  go.transform().localPosition = {at.x, at.y, 0};
  auto& r = go.AddComponent<SpriteRenderer>();
  r.sprite = std::move(s);
  r.sortingOrder = order;
  return r;
}

// Reads the last rendered frame, so RenderFrame must run after a change to the scene and before
// this. The screen position is truncated to a whole pixel, which is why the tests probe points
// well away from edges.
Color At(const Camera& cam, Vec2 world) {
  const Vec3 s = cam.WorldToScreenPoint({world.x, world.y, 0});
  return RenderSystem::Frame().GetPixel(int(s.x), int(s.y));
}

// Alpha is not compared.
void ExpectColor(Color got, Color want, float tol = 0.02f) {
  EXPECT_NEAR(got.r, want.r, tol);
  EXPECT_NEAR(got.g, want.g, tol);
  EXPECT_NEAR(got.b, want.b, tol);
}

// The process id keeps test programs running at the same time out of each other's folders. An
// existing folder is reused as it is, not emptied.
std::filesystem::path TempDir(const char* name) {
  auto d = std::filesystem::temp_directory_path() / ("lc_render_" + std::string(name) + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

}  // namespace

TEST(Camera, ScreenAndWorldRoundTrip) {
  Presentation p(300, 700);
  // The second case has 700 / (2 * 5) = 70 pixels per unit, so (1, 5) lands at 150 + 70 and 350 +
  // 350. The last has 100 per unit and a camera at x 2, so world x 0 lands at 150 - 200 = -50.
  struct Case {
    float size;
    Vec2 camAt;
    Vec3 world;
    Vec2 screen;
  } cases[] = {
      {5, {0, 0}, {0, 0, 0}, {150, 350}},
      {5, {0, 0}, {1, 5, 0}, {220, 700}},  // 70 pixels per unit
      {3.5f, {2, -1}, {2, -1, 0}, {150, 350}},
      {3.5f, {2, -1}, {0, 2.5f, 0}, {-50, 700}},  // off screen to the left
  };
  for (auto& c : cases) {
    auto& cam = p.MakeCamera(c.size, c.camAt);
    const Vec3 s = cam.WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
    EXPECT_NEAR(s.z, 10, 1e-4f);  // distance in front of the camera
    // The z passed in is the depth from the camera: 10 in front of z -10 gives back world z 0.
    const Vec3 back = cam.ScreenToWorldPoint({s.x, s.y, 10});
    EXPECT_NEAR(back.x, c.world.x, 1e-4f);
    EXPECT_NEAR(back.y, c.world.y, 1e-4f);
    EXPECT_NEAR(back.z, 0, 1e-4f);
    // The next pass makes another camera with the same tag, so this one is switched off first.
    cam.gameObject().SetActive(false);
  }
}

TEST(Camera, MainPrefersTheTaggedCamera) {
  Presentation p;
  auto& other = p.tw.Create("other").AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), &other);
  auto& tagged = p.MakeCamera(5);
  EXPECT_EQ(Camera::main(), &tagged);
  // An inactive camera no longer counts, tagged or not, and the untagged one takes over.
  tagged.gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), &other);
}

TEST(Texture, PngRoundTripKeepsEveryPixel) {
  Texture2D img(7, 5);
  // Red and green run from 0 to 1 across and up the image. Alpha differs at each pixel, as x * 5 +
  // y does not repeat while y is below 5, so a swapped or shifted pixel would show.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) img.SetPixel(x, y, {x / 6.f, y / 4.f, (x + y) % 2 ? 1.f : 0.f, (x * 5 + y) / 34.f});
  auto bytes = img.EncodeToPNG();
  // A PNG begins with an 8-byte signature whose second to fourth bytes spell PNG.
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes[1], 'P');
  auto back = Texture2D::Decode(bytes, "memory");
  ASSERT_EQ(back->width(), 7);
  ASSERT_EQ(back->height(), 5);
  EXPECT_EQ(back->data(), img.data());
  EXPECT_EQ(back->GetPixel(6, 0).r, 1.f);  // y counts from the bottom row
  EXPECT_EQ(back->GetPixel(0, 4).g, 1.f);
}

TEST(Texture, DamagedFilesAreLoadErrorsNamingThePath) {
  auto dir = TempDir("damaged");
  Texture2D img(4, 4, Color::White());
  auto bytes = img.EncodeToPNG();
  // Half the bytes leave a valid signature but an incomplete image.
  bytes.resize(bytes.size() / 2);
  auto truncated = dir / "truncated.png";
  std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  for (auto path : {truncated, dir / "missing.png"}) {
    try {
      Texture2D::ReadPNG(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  Texture2D keep(2, 2, Color::White());
  // Bytes that cannot be decoded give false here, not an exception, and the old picture stays.
  EXPECT_FALSE(keep.LoadImage({1, 2, 3}));
  EXPECT_EQ(keep.width(), 2);
}

TEST(SpriteSheet, FindsSpritesByExactName) {
  auto dir = TempDir("sheet");
  Texture2D img(64, 32, Color::White());
  img.WritePNG(dir / "icons.png");
  // The image name is looked up beside the JSON file. At 32 pixels per unit, sprite b of 32 by 16
  // pixels measures 1 by 0.5 units.
  auto sheet = ParseSpriteSheet(R"({"image": "icons.png", "pixelsPerUnit": 32, "sprites": [
      {"name": "a", "x": 0, "y": 0, "w": 32, "h": 32},
      {"name": "b", "x": 32, "y": 0, "w": 32, "h": 16, "pivot": [0.5, 0]}]})",
                                dir / "icons.json", "Sprites/icons");
  ASSERT_EQ(sheet->sprites.size(), 2u);
  auto b = sheet->Find("b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->x, 32);
  EXPECT_EQ(b->h, 16);
  EXPECT_EQ(b->pivot, (Vec2{0.5f, 0}));
  EXPECT_EQ(b->Size(), (Vec2{1, 0.5f}));
  EXPECT_EQ(sheet->Find("B"), nullptr);
}

TEST(SpriteSheet, BadAtlasesNameTheFileAndTheFault) {
  auto dir = TempDir("badsheet");
  Texture2D(16, 16, Color::White()).WritePNG(dir / "s.png");
  // Each sheet has one fault. With the 16-pixel image, x 8 plus w 16 ends at 24, outside it, and
  // two borders of 9 need 18 pixels of a 16-pixel sprite. The quoted "16" is a string where a
  // number belongs.
  struct Case {
    const char* json;
    const char* says;
  } cases[] = {
      {"{", "not valid JSON"},
      {R"({"sprites": []})", "\"image\""},
      {R"({"image": "s.png", "sprites": [{"name": "x", "x": 8, "y": 0, "w": 16, "h": 16}]})", "outside"},
      {R"({"image": "s.png", "sprites": [{"name": "x", "x": 0, "y": 0, "w": "16", "h": 16}]})", "\"w\""},
      {R"({"image": "none.png", "sprites": []})", "none.png"},
      {R"({"image": "s.png", "sprites": [{"name": "x", "x": 0, "y": 0, "w": 16, "h": 16, "border": [9, 0, 9, 0]}]})", "borders"},
  };
  for (auto& c : cases) {
    try {
      ParseSpriteSheet(c.json, dir / "s.json", "s");
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const LoadError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("s"), std::string::npos);
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

TEST(Render, SortingOrderTintAndGroupsDecideThePixels) {
  Presentation p;
  auto& cam = p.MakeCamera(2);  // 100 pixels per unit
  // Red covers x -0.5 to 0.5 and blue 0 to 1, so they share x 0.25 while 0.8 is blue alone.
  auto& red = Put(p.tw, Solid({1, 0, 0, 1}), {0, 0}, 1);
  auto& blue = Put(p.tw, Solid({0, 0, 1, 1}), {0.5f, 0}, 0);
  auto& white = Put(p.tw, Solid(Color::White()), {0, -1.2f}, 0);
  white.color = {0, 1, 0, 1};
  RenderSystem::RenderFrame();
  ExpectColor(At(cam, {0.25f, 0}), {1, 0, 0});  // overlap: the higher order wins
  ExpectColor(At(cam, {0.8f, 0}), {0, 0, 1});
  ExpectColor(At(cam, {0, -1.2f}), {0, 1, 0});  // tint multiplies
  ExpectColor(At(cam, {-0.9f, 1.5f}), {0, 0, 0});  // background

  blue.sortingOrder = 2;
  RenderSystem::RenderFrame();
  ExpectColor(At(cam, {0.25f, 0}), {0, 0, 1});

  // A sorting group sorts as one unit: its member of order 0 draws over the lone order 2.
  auto& group = p.tw.Create("group");
  group.AddComponent<SortingGroup>().sortingOrder = 5;
  red.transform().SetParent(&group.transform());
  // On its own, red's order 0 would now lose to blue's 2. The group's order of 5 is what is
  // compared with blue.
  red.sortingOrder = 0;
  RenderSystem::RenderFrame();
  ExpectColor(At(cam, {0.25f, 0}), {1, 0, 0});
}

TEST(Render, FillPhaseGivesAMutedLook) {
  Presentation p;
  auto& cam = p.MakeCamera(2);
  auto& r = Put(p.tw, Solid({1, 0.5f, 0, 1}), {0, 0}, 0);
  RenderSystem::RenderFrame();
  const Color normal = At(cam, {0, 0});
  r.material().SetFloat("_FillPhase", 0.5f);
  RenderSystem::RenderFrame();
  const Color muted = At(cam, {0, 0});
  ExpectColor(normal, {1, 0.5f, 0});
  // The spread between the strongest and weakest channel, which is 0 for a pure grey.
  auto saturation = [](Color c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
  EXPECT_LT(saturation(muted), 0.05f);  // grey
  EXPECT_LT(std::max({muted.r, muted.g, muted.b}), 0.45f);  // and darker than the grey of the colour
  // Setting the value back must restore the first picture, so the effect leaves nothing behind in
  // the material.
  r.material().SetFloat("_FillPhase", 0);
  RenderSystem::RenderFrame();
  ExpectColor(At(cam, {0, 0}), normal);
}

TEST(Render, TransparentQuadsBlendTheirDiagonalOnce) {
  Presentation p;
  auto& cam = p.MakeCamera(2);
  Put(p.tw, Solid({1, 1, 1, 0.5f}, 100, 100), {0, 0}, 0);
  RenderSystem::RenderFrame();
  const Texture2D& f = RenderSystem::Frame();
  // White at alpha 0.5 over black gives 0.5. A pixel covered twice, as where two triangles meet,
  // would give 0.75.
  const Vec3 c = cam.WorldToScreenPoint({0, 0, 0});
  // Every pixel of the quad, diagonal included, is half white over black.
  for (int d = -45; d <= 45; d += 5) {
    // Offsets up to 45 stay inside the quad, which reaches 50 pixels from its centre. Both
    // diagonals are walked, so the result does not depend on which one splits the quad.
    EXPECT_NEAR(f.GetPixel(int(c.x) + d, int(c.y) + d).r, 0.5f, 0.01f) << d;
    EXPECT_NEAR(f.GetPixel(int(c.x) + d, int(c.y) - d).r, 0.5f, 0.01f) << d;
  }
}

TEST(Render, MeshesFlipsAndRenderTargets) {
  Presentation p;
  auto& go = p.tw.Create("rt camera");
  go.transform().localPosition = {0, 0, -10};
  auto& cam = go.AddComponent<Camera>();
  // The 20-pixel target shows 2 units, so 10 pixels per unit. The sprite is 2 by 1 units and is
  // stretched to 2 by 2 below, filling the target: column 5 falls in its left half and column 15
  // in its right.
  cam.orthographicSize = 1;
  cam.targetTexture = std::make_shared<RenderTexture>(20, 20);
  cam.backgroundColor = {0, 0, 0, 0};
  // Left half red, right half green; flipped it shows green on the left.
  auto tex = std::make_shared<Texture2D>(2, 1);
  // Without point filtering the two texels would blend into each other across the enlarged sprite.
  tex->pointFilter = true;
  tex->SetPixel(0, 0, {1, 0, 0, 1});
  tex->SetPixel(1, 0, {0, 1, 0, 1});
  auto& r = Put(p.tw, Sprite::Create(tex, 1), {0, 0}, 0);
  r.transform().localScale = {1, 2, 1};
  RenderSystem::RenderFrame();
  auto shot = cam.targetTexture->ReadPixels();
  ExpectColor(shot->GetPixel(5, 10), {1, 0, 0});
  ExpectColor(shot->GetPixel(15, 10), {0, 1, 0});
  r.flipX = true;
  RenderSystem::RenderFrame();
  ExpectColor(cam.targetTexture->pixels->GetPixel(5, 10), {0, 1, 0});
  EXPECT_EQ(shot->GetPixel(5, 10).r, 1.f);  // the read-back is a copy
}

TEST(Particles, BurstsLiveForTheirLifetime) {
  Presentation p;
  auto& go = p.tw.Create("fx");
  auto& ps = go.AddComponent<ParticleSystem>();
  ps.playOnAwake = false;
  ps.loop = false;
  // With no steady emission and no looping, the burst of 12 is the sole source of particles and
  // the counts can be exact.
  ps.rateOverTime = 0;
  ps.burstCount = 12;
  ps.startLifetime = 0.5f;
  ps.shapeRadius = 2;
  ps.startSpeed = 0;
  ps.Play();
  EXPECT_EQ(ps.particleCount(), 12);
  const Rect b = ps.bounds();
  EXPECT_LE(b.x, 0);
  EXPECT_GE(b.x + b.width, 0);
  // With speed 0 the particles stay where they were born, within a circle 4 units across, and
  // their own size adds the rest.
  EXPECT_LE(b.width, 4 + ps.startSize + 1e-4f);  // inside the shape radius
  ps.Simulate(0.4f);
  EXPECT_EQ(ps.particleCount(), 12);
  // The age is now 0.4 + 0.2 = 0.6, past the lifetime of 0.5.
  ps.Simulate(0.2f);
  EXPECT_EQ(ps.particleCount(), 0);
}

namespace {
// SDL's software renderer onto a surface, attached as the window's renderer would be.
struct Output {
  // Must stay declared before the renderer: members are initialised in this order, and the
  // renderer is created from the surface.
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  Output(int w, int h)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        renderer(SDL_CreateSoftwareRenderer(surface)) {
    RenderSystem::AttachOutput(renderer);
    RenderSystem::SetOutputViewport(0, 0, w, h);
  }
  ~Output() {
    // Detach first, so that RenderSystem does not keep a destroyed renderer, then free the
    // renderer before the surface it draws on.
    RenderSystem::AttachOutput(nullptr);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // Differing pixels between the output and a whole draw of the same frame.
  int DiffersFromFrame() {
    // SDL may queue draw commands, and the surface holds them for certain after a flush.
    SDL_RenderFlush(renderer);
    const Texture2D& f = RenderSystem::Frame();
    int off = 0;
    for (int y = 0; y < surface->h; ++y)
      for (int x = 0; x < surface->w; ++x) {
        // The pitch is in bytes, so dividing by 4 gives pixels per row. ARGB8888 keeps red in bits
        // 16 to 23, while the frame stores red, green and blue as successive bytes.
        const uint32_t p = static_cast<const uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
        const uint8_t* q = f.data().data() + (static_cast<size_t>(y) * f.width() + x) * 4;
        // The comparisons join into one 0 or 1, so a pixel counts once however many channels
        // differ. Alpha is left out.
        off += ((p >> 16) & 255) != q[0] || ((p >> 8) & 255) != q[1] || (p & 255) != q[2];
      }
    return off;
  }
};
}  // namespace

TEST(Render, OnlyAChangedFrameIsDrawnAndAPartialRedrawEqualsAWholeOne) {
  Presentation p(200, 400);
  p.MakeCamera(2);
  Output out(200, 400);
  auto& moving = Put(p.tw, Solid({1, 0, 0, 1}, 60, 60), {-0.5f, 0.5f}, 1);
  // Being translucent, it shows a faulty redraw: blended a second time over pixels that were not
  // cleared, it would come out with a different colour.
  Put(p.tw, Solid({0, 0, 1, 0.5f}, 120, 40), {0, 0.3f}, 2);  // over the moving one, translucent
  Put(p.tw, Solid({0, 1, 0, 1}), {0, -1}, 0);
  RenderSystem::RenderFrame();
  EXPECT_TRUE(RenderSystem::TakePresent());
  RenderSystem::RenderFrame();
  EXPECT_FALSE(RenderSystem::TakePresent());  // nothing changed: nothing drawn, nothing to show
  // The steps move the sprite so that it overlaps its old place, turn it without moving it, and at
  // last move and turn it together onto the green square.
  struct Step {
    Vec2 to;
    float turn;
  } steps[] = {{{-0.3f, 0.5f}, 0}, {{0.2f, 0.4f}, 0}, {{0.2f, 0.4f}, 30}, {{0.6f, -0.8f}, 75}};
  for (auto& s : steps) {
    moving.transform().localPosition = {s.to.x, s.to.y, 0};
    moving.transform().localEulerAngles = {0, 0, s.turn};
    RenderSystem::RenderFrame();
    EXPECT_TRUE(RenderSystem::TakePresent());
    EXPECT_EQ(out.DiffersFromFrame(), 0) << "after moving to " << s.to.x << ", " << s.to.y << " turned " << s.turn;
  }
  // A tint is a change too.
  moving.color = {0.5f, 0.5f, 0.5f, 1};
  RenderSystem::RenderFrame();
  EXPECT_TRUE(RenderSystem::TakePresent());
  EXPECT_EQ(out.DiffersFromFrame(), 0);
}

TEST(Render, TurnedAndMirroredSpritesKeepTheirOrientation) {
  // Top-left red, bottom-left blue, right half green; 100 pixels per unit on a camera of as many.
  auto tex = std::make_shared<Texture2D>(100, 100);
  // Rows count from the bottom, so y of 50 and above is the top half.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) tex->SetPixel(x, y, x >= 50 ? Color{0, 1, 0, 1} : y >= 50 ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
  // The points lie 25 pixels from the colour seams and from the sprite's edge, so smoothing at odd
  // angles does not mix in a neighbour.
  struct Probe {
    Vec2 local;  // in the sprite, before mirroring and turning
    Color want;
  } probes[] = {{{-0.25f, 0.25f}, {1, 0, 0}}, {{-0.25f, -0.25f}, {0, 0, 1}}, {{0.25f, 0}, {0, 1, 0}}};
  struct Case {
    float degrees;
    bool flipX, flipY;
  } cases[] = {{0, false, false}, {90, false, false}, {180, false, false}, {0, true, false}, {0, false, true},
               {90, true, false}, {37, false, false}, {37, true, false}, {-120, false, true}, {210, true, true}};
  for (auto& c : cases) {
    Presentation p;
    auto& cam = p.MakeCamera(2);
    auto& r = Put(p.tw, Sprite::Create(tex, 100), {0, 0}, 0);
    r.transform().localEulerAngles = {0, 0, c.degrees};
    r.flipX = c.flipX;
    r.flipY = c.flipY;
    RenderSystem::RenderFrame();
    const float a = c.degrees * 3.14159265f / 180;
    for (auto& probe : probes) {
      // Mirroring comes before turning, and swapping them would give other points. At 90 degrees
      // with flipX, the red probe (-0.25, 0.25) becomes (0.25, 0.25) and then turns to (-0.25,
      // 0.25).
      const Vec2 m{c.flipX ? -probe.local.x : probe.local.x, c.flipY ? -probe.local.y : probe.local.y};
      const Vec2 world{m.x * std::cos(a) - m.y * std::sin(a), m.x * std::sin(a) + m.y * std::cos(a)};
      SCOPED_TRACE(testing::Message() << c.degrees << " degrees, flipX " << c.flipX << ", flipY " << c.flipY << ", probe "
                                      << probe.local.x << ", " << probe.local.y);
      ExpectColor(At(cam, world), probe.want, 0.1f);
    }
  }
}

TEST(Texture, AnImageFromAFileDropsItsPixelsOnceInTheWindowAndReadsThemAgain) {
  const auto dir = TempDir("drop");
  Texture2D(4, 2, {0.2f, 0.4f, 0.6f, 1}).WritePNG(dir / "a.png");
  auto tex = Texture2D::ReadPNG(dir / "a.png");
  // Taken before the first draw, to show later that dropping the pixels does not count as a change
  // of picture.
  const uint64_t version = tex->version();
  Presentation p;
  p.MakeCamera(2);
  Put(p.tw, Sprite::Create(tex, 1), {0, 0}, 0);
  {
    // The output lives in this block alone, so the second half of the test runs with none
    // attached.
    Output out(200, 400);
    RenderSystem::RenderFrame();
    EXPECT_FALSE(tex->pixelsResident());
    EXPECT_EQ(tex->version(), version);  // the same picture: not uploaded again
    // This needs the file to be there still, so the folder is removed at the very end.
    ExpectColor(tex->GetPixel(3, 1), {0.2f, 0.4f, 0.6f}, 0.01f);  // read from the file again
    EXPECT_TRUE(tex->pixelsResident());
  }
  // Headless, pixels stay: screenshots read them back.
  auto kept = Texture2D::ReadPNG(dir / "a.png");
  Put(p.tw, Sprite::Create(kept, 1), {0.5f, 0}, 1);
  RenderSystem::RenderFrame();
  RenderSystem::Frame();
  EXPECT_TRUE(kept->pixelsResident());
  std::filesystem::remove_all(dir);
}
