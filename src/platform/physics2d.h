#pragma once
// 2D physics on Box2D: bodies, box and circle colliders, queries and contacts. Colliders
// follow their object's transform; a collider without a Rigidbody2D on its object is static.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Collider2D;

/// Dynamic bodies fall and collide, kinematic ones move only by code, static ones never.
enum class RigidbodyType2D { Dynamic, Kinematic, Static };

/// Makes its object's colliders one body of the given type.
class Rigidbody2D : public Component {
 public:
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;  ///< see RigidbodyType2D
  float gravityScale = 1;                               ///< multiplies the world's gravity
  /// Units per second (zero before the body exists).
  Vec2 velocity() const;
  /// Sets the velocity of the object's bodies.
  void SetVelocity(Vec2 v);
  /// Fields: "bodyType" ("Dynamic", "Kinematic", "Static"), "gravityScale".
  void Deserialize(Fields& fields) override;
};

/// Base of the colliders; one Box2D fixture on a body of its object.
class Collider2D : public Component {
 public:
  Vec2 offset{};           ///< the shape's centre from the object's position, local units
  bool isTrigger = false;  ///< reports overlaps but does not collide
  /// True when the world point is inside the shape.
  bool OverlapPoint(Vec2 point);
  /// Fields: "offset", "isTrigger".
  void Deserialize(Fields& fields) override;
  /// Rebuilds the shape after a change of size, offset or scale (done before each query).
  void Refresh();

  /// The collider's Box2D body and fixture, owned by the physics world.
  struct Binding;
  Binding* binding() { return binding_; }        ///< null before the first query or step
  void SetBinding(Binding* b) { binding_ = b; }  ///< set by the physics world
  /// Shape in the object's local units.
  virtual void AddShape(void* body, Vec2 scale, void* fixtureDef) = 0;
  /// A value that changes whenever the shape must be rebuilt.
  virtual float ShapeSignature() const = 0;

 private:
  Binding* binding_ = nullptr;
};

/// A rectangle of `size` around the object's position plus `offset`.
class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};  ///< local units
  /// Fields: those of Collider2D and "size".
  void Deserialize(Fields& fields) override;
  /// A box fixture.
  void AddShape(void* body, Vec2 scale, void* fixtureDef) override;
  /// Size and offset.
  float ShapeSignature() const override { return size.x * 7.31f + size.y * 3.17f + offset.x * 1.9f + offset.y * 2.3f; }
};

/// A circle of `radius` (scaled by the larger scale axis).
class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;  ///< local units
  /// Fields: those of Collider2D and "radius".
  void Deserialize(Fields& fields) override;
  /// A circle fixture.
  void AddShape(void* body, Vec2 scale, void* fixtureDef) override;
  /// Radius and offset.
  float ShapeSignature() const override { return radius * 5.7f + offset.x * 1.9f + offset.y * 2.3f; }
};

/// A query hit; false when nothing was hit.
struct RaycastHit2D {
  Collider2D* collider = nullptr;  ///< what was hit
  Vec2 point;                      ///< where, in world units
  Vec2 normal;                     ///< the surface normal there (zero for a point query)
  float distance = 0;              ///< along the ray
  /// Something was hit.
  explicit operator bool() const { return collider != nullptr; }
  /// The hit collider's object.
  GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
};

/// A contact between two colliders, as told to ContactHandler2D.
struct Collision2D {
  Collider2D* collider = nullptr;       ///< the other collider
  Collider2D* otherCollider = nullptr;  ///< this object's collider
};

/// Implemented by components that want contact begin and end on their object's colliders.
class ContactHandler2D {
 public:
  virtual ~ContactHandler2D() = default;
  virtual void OnCollisionEnter2D(const Collision2D&) {}  ///< two solid shapes began touching
  virtual void OnCollisionExit2D(const Collision2D&) {}   ///< they stopped touching
  virtual void OnTriggerEnter2D(Collider2D&) {}           ///< a trigger began overlapping
  virtual void OnTriggerExit2D(Collider2D&) {}            ///< it stopped overlapping
};

/// Queries and simulation of the 2D physics world.
class Physics2D {
 public:
  /// The first collider along the ray; distance 0 is a point query at `origin`.
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = 1e9f);
  /// The collider containing the point nearest the camera (lowest world z), or nullptr.
  static Collider2D* OverlapPoint(Vec2 point);
  /// Every collider containing the point, nearest the camera first.
  static std::vector<Collider2D*> OverlapPointAll(Vec2 point);
  static Vec2 gravity();           ///< units per second squared, (0, -9.81) by default
  static void SetGravity(Vec2 g);  ///< see gravity
  /// Advances the simulation by dt seconds and reports contacts (the engine calls it in fixed
  /// steps of 0.02 s of game time).
  static void Simulate(float dt);
  /// Moves every body to its object's transform.
  static void SyncTransforms();
  /// Drops every body (a fresh world for tests and engine restarts).
  static void Reset();
};

}  // namespace platform
