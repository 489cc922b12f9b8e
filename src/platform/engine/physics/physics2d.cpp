// 2D physics on Box2D 2.4. Bodies are reconciled with the scene before every query and step:
// each active, enabled collider has one body (of its object's Rigidbody2D type, static
// without one) placed at its object's transform; bodies of colliders that went away are
// dropped. So nothing depends on activation hooks having run in any particular order.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/engine/render/draw_internal.h"
#include "platform/frame.h"
#include "platform/physics2d.h"

namespace platform {

// Keeps a Box2D world in step with the scene's colliders and answers queries and contacts from it.
// SyncTransforms gives each active, enabled collider a Binding, builds its body and drops bindings
// it no longer meets. The fixture's user data is the Binding's address, so a Binding must not move
// while its body lives. Hits and contacts lead back to the collider by object id and component
// serial through Resolve. Simulate syncs, steps, copies dynamic bodies to their transforms and
// only then calls the contact handlers.
struct Collider2D::Binding {
  b2Body* body = nullptr;
  b2Fixture* fixture = nullptr;
  float signature = 0;
  Vec2 scale{1, 1};
  RigidbodyType2D type = RigidbodyType2D::Static;
  ObjectId object;
  uint64_t serial = 0;
  bool seen = false;
};

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;

using Key = std::pair<uint64_t, uint64_t>;  // object, component serial

// Box2D reports contacts while its world is locked and bodies cannot be created or destroyed, so
// they are just recorded here and Simulate delivers them after the step.
class Contacts : public b2ContactListener {
 public:
  struct Event {
    bool begin;
    Key a, b;
  };
  std::vector<Event> events;
  void BeginContact(b2Contact* c) override { Add(true, c); }
  void EndContact(b2Contact* c) override { Add(false, c); }

 private:
  void Add(bool begin, b2Contact* c) {
    auto* a = reinterpret_cast<Collider2D::Binding*>(c->GetFixtureA()->GetUserData().pointer);
    auto* b = reinterpret_cast<Collider2D::Binding*>(c->GetFixtureB()->GetUserData().pointer);
    if (!a || !b) return;
    // Keys are stored, not pointers, because a handler may remove a collider before a later event
    // is delivered.
    events.push_back({begin, {Pack(a->object), a->serial}, {Pack(b->object), b->serial}});
  }

 public:
  // Index in the high half, generation in the low: index 3, generation 2 gives 0x0000000300000002.
  // Resolve splits it the same way.
  static uint64_t Pack(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }
};

struct PhysicsState {
  std::unique_ptr<b2World> world;
  std::map<Key, std::unique_ptr<Collider2D::Binding>> bindings;
  Contacts contacts;
  Vec2 gravity{0, -9.81f};
  // Created when the first body is built, so a null world means there is nothing to query or step.
  b2World& World() {
    if (!world) {
      world = std::make_unique<b2World>(b2Vec2(gravity.x, gravity.y));
      world->SetContactListener(&contacts);
    }
    return *world;
  }
};
PhysicsState& state() {
  static PhysicsState s;
  return s;
}

b2BodyType ToB2(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Dynamic: return b2_dynamicBody;
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
  }
  return b2_staticBody;
}

// Gives null when the scene world, the object or the component is gone, so callers must test the
// result.
Collider2D* Resolve(const Key& k) {
  auto* w = World::CurrentOrNull();
  if (!w) return nullptr;
  ObjectId id{uint32_t(k.first >> 32), uint32_t(k.first & 0xffffffffu)};
  return dynamic_cast<Collider2D*>(w->GetComponentBySerial(id, k.second));
}

void DestroyBinding(PhysicsState& s, Collider2D::Binding& b) {
  if (b.body && s.world) s.world->DestroyBody(b.body);
  b.body = nullptr;
  b.fixture = nullptr;
  // The collider may outlive its binding, for instance when it was merely disabled, and must not
  // keep a pointer to it.
  if (auto* c = Resolve({Contacts::Pack(b.object), b.serial})) c->SetBinding(nullptr);
}

void Place(Collider2D& c, Collider2D::Binding& b) {
  const Transform& t = c.transform();
  const Vec3 p = t.position();
  b.body->SetTransform({p.x, p.y}, t.rotationZ() * kDegToRad);
  // Setting a transform does not wake a sleeping body, so it is done here.
  b.body->SetAwake(true);
}

// Keeps the body while type, scale, shape signature and trigger flag are unchanged, and otherwise
// replaces it.
void Build(PhysicsState& s, Collider2D& c, Collider2D::Binding& b) {
  const Vec3 ls = c.transform().lossyScale();
  // Mirrored objects have negative scale; shapes need positive sizes.
  const Vec2 scale{std::abs(ls.x), std::abs(ls.y)};
  auto* rb = c.gameObject().GetComponent<Rigidbody2D>();
  // A disabled Rigidbody2D counts as none, so the collider becomes static.
  const RigidbodyType2D type = rb && rb->enabled() ? rb->bodyType : RigidbodyType2D::Static;
  const float sig = c.ShapeSignature();
  if (b.body && b.type == type && b.scale == scale && b.signature == sig && b.fixture && b.fixture->IsSensor() == c.isTrigger) {
    // Static and kinematic bodies follow their transforms. A dynamic body leads instead: Simulate
    // copies its position to the object.
    if (type != RigidbodyType2D::Dynamic) Place(c, b);
    return;
  }
  Vec2 velocity{};
  // The linear velocity is carried over, so a change of shape or scale does not stop a moving
  // object.
  if (b.body) {
    velocity = {b.body->GetLinearVelocity().x, b.body->GetLinearVelocity().y};
    s.world->DestroyBody(b.body);
  }
  b2BodyDef def;
  def.type = ToB2(type);
  def.gravityScale = rb ? rb->gravityScale : 1;
  def.linearVelocity = {velocity.x, velocity.y};
  b.body = s.World().CreateBody(&def);
  b2FixtureDef fd;
  fd.isSensor = c.isTrigger;
  fd.density = 1;
  // This address stays valid because the map holds each Binding through a unique_ptr.
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&b);
  c.AddShape(b.body, scale, &fd);
  // The shapes here add one fixture per body, so the head of the list is the one just made.
  b.fixture = b.body->GetFixtureList();
  b.type = type;
  b.scale = scale;
  b.signature = sig;
  Place(c, b);
}

// The collider nearest the camera first: lower z, then later in the scene.
void SortTopMost(std::vector<Collider2D*>& v) {
  std::stable_sort(v.begin(), v.end(), [](Collider2D* a, Collider2D* b) { return a->transform().position().z < b->transform().position().z; });
}
}  // namespace

// Works as mark and sweep: all bindings start unseen, the walk marks those still wanted, and the
// last loop destroys the rest.
void Physics2D::SyncTransforms() {
  auto& s = state();
  for (auto& [k, b] : s.bindings) b->seen = false;
  WalkActive([&](GameObject& go) {
    for (auto& comp : go.components()) {
      auto* c = dynamic_cast<Collider2D*>(comp.get());
      if (!c || !c->enabled()) continue;
      Key key{Contacts::Pack(go.id()), c->serial()};
      auto& slot = s.bindings[key];
      if (!slot) {
        slot = std::make_unique<Collider2D::Binding>();
        slot->object = go.id();
        slot->serial = c->serial();
      }
      slot->seen = true;
      c->SetBinding(slot.get());
      Build(s, *c, *slot);
    }
    return true;
  });
  for (auto it = s.bindings.begin(); it != s.bindings.end();) {
    if (!it->second->seen) {
      // Must precede the erase, which frees the Binding that the body's fixture still points to.
      DestroyBinding(s, *it->second);
      it = s.bindings.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 p) {
  SyncTransforms();
  auto& s = state();
  std::vector<Collider2D*> out;
  if (!s.world) return out;
  struct Query : b2QueryCallback {
    b2Vec2 point;
    std::vector<Collider2D::Binding*> hits;
    bool ReportFixture(b2Fixture* f) override {
      // QueryAABB compares bounding boxes only, so a corner outside a circle can be reported;
      // TestPoint checks the real shape.
      if (f->TestPoint(point)) hits.push_back(reinterpret_cast<Collider2D::Binding*>(f->GetUserData().pointer));
      // Returning true goes on to the next fixture; false would end the query at the first one.
      return true;
    }
  } q;
  q.point = {p.x, p.y};
  b2AABB box;
  // A tiny box around the point, since the broad phase takes areas, not points.
  box.lowerBound = {p.x - 0.001f, p.y - 0.001f};
  box.upperBound = {p.x + 0.001f, p.y + 0.001f};
  s.world->QueryAABB(&q, box);
  for (auto* b : q.hits)
    if (b)
      if (auto* c = Resolve({Contacts::Pack(b->object), b->serial}); c && c->isActiveAndEnabled()) out.push_back(c);
  SortTopMost(out);
  return out;
}

Collider2D* Physics2D::OverlapPoint(Vec2 p) {
  auto all = OverlapPointAll(p);
  return all.empty() ? nullptr : all.front();
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance) {
  RaycastHit2D hit;
  // Without a length or direction the ray is just its origin, and dividing by the zero length
  // below must be avoided.
  if (distance <= 0 || direction.Length() == 0) {
    if (auto* c = OverlapPoint(origin)) {
      hit.collider = c;
      hit.point = origin;
    }
    return hit;
  }
  SyncTransforms();
  auto& s = state();
  if (!s.world) return hit;
  const Vec2 d = direction * (1.f / direction.Length());
  // A ray that starts inside a shape hits it at distance 0, as a point query would.
  if (auto* c = OverlapPoint(origin)) {
    hit.collider = c;
    hit.point = origin;
    return hit;
  }
  struct Cast : b2RayCastCallback {
    Collider2D::Binding* best = nullptr;
    b2Vec2 point, normal;
    float fraction = 1;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
      best = reinterpret_cast<Collider2D::Binding*>(f->GetUserData().pointer);
      point = p;
      normal = n;
      fraction = fr;
      // Returning the fraction shortens the ray to this hit, so any later report is no farther
      // away and the last one stored is the nearest.
      return fr;
    }
  } cast;
  // Caps huge or infinite distances, which would give an end point Box2D cannot work with.
  const float len = std::min(distance, 1e6f);
  s.world->RayCast(&cast, {origin.x, origin.y}, {origin.x + d.x * len, origin.y + d.y * len});
  if (cast.best)
    if (auto* c = Resolve({Contacts::Pack(cast.best->object), cast.best->serial})) {
      hit.collider = c;
      hit.point = {cast.point.x, cast.point.y};
      hit.normal = {cast.normal.x, cast.normal.y};
      // The fraction is of the capped length: 0.25 along a ray of 8 units gives 2.
      hit.distance = cast.fraction * len;
    }
  return hit;
}

Vec2 Physics2D::gravity() { return state().gravity; }
void Physics2D::SetGravity(Vec2 g) {
  // Stored as well, so a world created later starts with it.
  state().gravity = g;
  if (state().world) state().world->SetGravity({g.x, g.y});
}

void Physics2D::Simulate(float dt) {
  if (dt <= 0) return;
  SyncTransforms();
  auto& s = state();
  if (!s.world) return;
  // Syncing may destroy touching bodies, for which Box2D reports an end of contact. Clearing here
  // leaves only events from the step itself.
  s.contacts.events.clear();
  // Runs 8 velocity and 3 position iterations; more would be stiffer but slower.
  s.world->Step(dt, 8, 3);
  // Dynamic bodies move their objects.
  for (auto& [k, b] : s.bindings)
    if (b->body && b->type == RigidbodyType2D::Dynamic)
      if (auto* c = Resolve(k)) {
        const b2Vec2 p = b->body->GetPosition();
        Transform& t = c->transform();
        // Box2D knows no z, so the object's own depth is kept.
        t.SetPosition({p.x, p.y, t.position().z});
        t.SetRotationZ(b->body->GetAngle() / kDegToRad);
      }
  // Taken out of the listener first, because a handler that causes a sync may add events while
  // this list is being walked.
  auto events = std::move(s.contacts.events);
  s.contacts.events.clear();
  for (auto& e : events) {
    Collider2D* a = Resolve(e.a);
    Collider2D* b = Resolve(e.b);
    // A handler called for an earlier event may have removed either collider.
    if (!a || !b) continue;
    // One trigger is enough for both sides to get the trigger calls instead of the collision
    // calls.
    const bool trigger = a->isTrigger || b->isTrigger;
    auto tell = [&](Collider2D& self, Collider2D& other) {
      for (auto& comp : self.gameObject().components())
        if (auto* h = dynamic_cast<ContactHandler2D*>(comp.get()); h && comp->isActiveAndEnabled()) {
          Guard("contact handler", [&] {
            if (trigger) e.begin ? h->OnTriggerEnter2D(other) : h->OnTriggerExit2D(other);
            else e.begin ? h->OnCollisionEnter2D({&other, &self}) : h->OnCollisionExit2D({&other, &self});
          });
        }
    };
    tell(*a, *b);
    tell(*b, *a);
  }
}

// Clears the colliders' pointers before their bindings are freed. The bodies go with the world, so
// they are not destroyed one by one; gravity is kept.
void Physics2D::Reset() {
  auto& s = state();
  for (auto& [k, b] : s.bindings)
    if (auto* c = Resolve(k)) c->SetBinding(nullptr);
  s.bindings.clear();
  s.world.reset();
  s.contacts.events.clear();
}

// ---- Components ---------------------------------------------------------------------------

Vec2 Rigidbody2D::velocity() const {
  // Reads the first collider that has a body; without one, as before the first sync, the velocity
  // is zero.
  for (auto& comp : gameObject().components())
    if (auto* c = dynamic_cast<Collider2D*>(comp.get()); c && c->binding() && c->binding()->body) {
      auto v = c->binding()->body->GetLinearVelocity();
      return {v.x, v.y};
    }
  return {};
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  // Gives a collider added since the last sync its body first, so the velocity has somewhere to
  // go.
  Physics2D::SyncTransforms();
  // Each collider has its own body, so all of the object's bodies get the velocity.
  for (auto& comp : gameObject().components())
    if (auto* c = dynamic_cast<Collider2D*>(comp.get()); c && c->binding() && c->binding()->body)
      c->binding()->body->SetLinearVelocity({v.x, v.y});
}

void Rigidbody2D::Deserialize(Fields& f) {
  std::string type;
  f.Read("bodyType", type);
  // A type left empty means Dynamic; unknown text is refused.
  if (type == "Dynamic" || type.empty()) bodyType = RigidbodyType2D::Dynamic;
  else if (type == "Kinematic") bodyType = RigidbodyType2D::Kinematic;
  else if (type == "Static") bodyType = RigidbodyType2D::Static;
  else throw LoadError(f.Where() + ": bodyType \"" + type + "\" is not Dynamic, Kinematic or Static");
  f.Read("gravityScale", gravityScale);
}

bool Collider2D::OverlapPoint(Vec2 point) {
  Physics2D::SyncTransforms();
  // An inactive or disabled collider has no binding after the sync, so the answer is false.
  return binding_ && binding_->fixture && binding_->fixture->TestPoint({point.x, point.y});
}

void Collider2D::Refresh() { Physics2D::SyncTransforms(); }

void Collider2D::Deserialize(Fields& f) {
  f.Read("offset", offset);
  f.Read("isTrigger", isTrigger);
}

void BoxCollider2D::Deserialize(Fields& f) {
  Collider2D::Deserialize(f);
  f.Read("size", size);
  if (size.x <= 0 || size.y <= 0) throw LoadError(f.Where() + ": \"size\" must be positive");
}

void BoxCollider2D::AddShape(void* body, Vec2 scale, void* fixtureDef) {
  b2PolygonShape shape;
  // SetAsBox takes half sizes: width 2 at scale 1.5 gives 1.5. The lower bound keeps the polygon
  // from collapsing when the scale is 0.
  const float hx = std::max(0.0005f, size.x * scale.x * 0.5f), hy = std::max(0.0005f, size.y * scale.y * 0.5f);
  shape.SetAsBox(hx, hy, {offset.x * scale.x, offset.y * scale.y}, 0);
  auto* fd = static_cast<b2FixtureDef*>(fixtureDef);
  // The shape is a local, which is fine because CreateFixture clones it.
  fd->shape = &shape;
  static_cast<b2Body*>(body)->CreateFixture(fd);
}

void CircleCollider2D::Deserialize(Fields& f) {
  Collider2D::Deserialize(f);
  f.Read("radius", radius);
  if (radius <= 0) throw LoadError(f.Where() + ": \"radius\" must be positive");
}

void CircleCollider2D::AddShape(void* body, Vec2 scale, void* fixtureDef) {
  b2CircleShape shape;
  // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 at scale (2, 3) gives
  // 1.5.
  shape.m_radius = std::max(0.0005f, radius * std::max(scale.x, scale.y));
  shape.m_p = {offset.x * scale.x, offset.y * scale.y};
  auto* fd = static_cast<b2FixtureDef*>(fixtureDef);
  fd->shape = &shape;
  static_cast<b2Body*>(body)->CreateFixture(fd);
}

}  // namespace platform
