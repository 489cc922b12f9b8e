/*
 * Checks 2D physics queries and simulated bodies in small scenes whose answers can be worked out
 * by hand. A fixture attaches the presentation to a test world's engine and places named objects
 * in it. The queries run straight after a transform changes, with no step between, while the
 * falling ball needs simulated time. A component on the ball records its contacts, and the test
 * compares that list after the run.
 */
#include <gtest/gtest.h>

#include "../support/test_world.h"
#include "platform/physics2d.h"
#include "platform/render2d.h"

using namespace platform;

namespace {
struct PhysicsWorld {
  lc_test::TestWorld tw;
  PhysicsWorld() { AttachPresentation(tw.engine()); }
  // The destructor body runs before tw is destroyed, so the engine still exists when the
  // presentation is detached.
  ~PhysicsWorld() { DetachPresentation(tw.engine()); }
  GameObject& At(const char* name, Vec2 p) {
    auto& go = tw.Create(name);
    go.transform().localPosition = {p.x, p.y, 0};
    return go;
  }
};

class ContactSpy : public Component, public ContactHandler2D {
 public:
  std::vector<std::string> seen;
  void OnCollisionEnter2D(const Collision2D& c) override { seen.push_back("enter:" + c.collider->gameObject().name()); }
  void OnTriggerEnter2D(Collider2D& other) override { seen.push_back("trigger:" + other.gameObject().name()); }
};
}  // namespace

TEST(Physics, PointQueriesTestTheShapeNotItsBox) {
  PhysicsWorld w;
  auto& box = w.At("box", {0, 0});
  box.AddComponent<BoxCollider2D>().size = {1, 1};
  w.At("circle", {3, 0}).AddComponent<CircleCollider2D>().radius = 0.5f;
  // The box reaches 0.5 from its centre. The point (3.37, 0.37) lies in the circle's bounding
  // square but 0.523 from its centre, beyond the radius of 0.5.
  struct Case {
    Vec2 p;
    const char* hit;
  } cases[] = {{{0.45f, 0.45f}, "box"}, {{0.55f, 0}, nullptr}, {{3.4f, 0}, "circle"}, {{3.37f, 0.37f}, nullptr}, {{1.5f, 0}, nullptr}};
  for (auto& c : cases) {
    // A ray of length 0 serves as a point query.
    auto hit = Physics2D::Raycast(c.p, {1, 0}, 0);
    if (c.hit) {
      ASSERT_TRUE(hit) << c.p.x << "," << c.p.y;
      EXPECT_EQ(hit.gameObject()->name(), c.hit);
    } else {
      EXPECT_FALSE(hit) << c.p.x << "," << c.p.y;
    }
  }
  // Colliders follow their transforms, scale included, and leave with their objects.
  box.transform().localPosition = {10, 0, 0};
  box.transform().localScale = {2, 2, 1};
  EXPECT_FALSE(Physics2D::OverlapPoint({0, 0}));
  // At scale 2 the unit box reaches 1 from its centre at x 10, so 10.9 is inside.
  EXPECT_TRUE(Physics2D::OverlapPoint({10.9f, 0.9f}));
  box.SetActive(false);
  EXPECT_FALSE(Physics2D::OverlapPoint({10, 0}));
  // With the box inactive, the ray first meets the circle's near edge at 3 - 0.5 = 2.5.
  auto ray = Physics2D::Raycast({0, 0}, {1, 0}, 10);
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray.gameObject()->name(), "circle");
  EXPECT_NEAR(ray.distance, 2.5f, 1e-3f);
}

TEST(Physics, BodiesFallAndReportContacts) {
  PhysicsWorld w;
  auto& ground = w.At("ground", {0, -1});
  ground.AddComponent<BoxCollider2D>().size = {10, 1};
  auto& sensor = w.At("sensor", {0, 3});
  auto& s = sensor.AddComponent<BoxCollider2D>();
  s.isTrigger = true;
  s.size = {4, 0.5f};
  auto& ball = w.At("ball", {0, 5});
  ball.AddComponent<CircleCollider2D>().radius = 0.25f;
  ball.AddComponent<Rigidbody2D>();
  auto& spy = ball.AddComponent<ContactSpy>();
  auto& still = w.At("still", {3, 5});
  still.AddComponent<CircleCollider2D>();
  still.AddComponent<Rigidbody2D>().bodyType = RigidbodyType2D::Kinematic;
  w.tw.Run(2.0);
  EXPECT_NEAR(ball.transform().position().y, -0.25f, 0.05f);  // resting on the ground's top at -0.5
  EXPECT_EQ(still.transform().position().y, 5);
  // Comparing the whole list also fixes the order and shows that resting on the ground adds no
  // second entry.
  EXPECT_EQ(spy.seen, (std::vector<std::string>{"trigger:sensor", "enter:ground"}));
}
