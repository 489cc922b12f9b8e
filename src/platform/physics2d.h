#pragma once
// 2D physics on Box2D: bodies, box and circle colliders, queries and contacts. Colliders
// follow their object's transform; a collider without a Rigidbody2D on its object is static.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

class Collider2D;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

/// Makes its object's colliders one body of the given type.
class Rigidbody2D : public Component {
 public:
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float gravityScale = 1;
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  void Deserialize(Fields& fields) override;
  void OnActivate() override;
  void OnDeactivate() override;
};

/// Base of the colliders; one Box2D fixture on a body of its object.
class Collider2D : public Component {
 public:
  Vec2 offset{};
  bool isTrigger = false;
  /// True when the world point is inside the shape.
  bool OverlapPoint(Vec2 point);
  void OnActivate() override;
  void OnDeactivate() override;
  void Deserialize(Fields& fields) override;
  /// Rebuilds the shape after a change of size, offset or scale (done before each query).
  void Refresh();

  struct Binding;
  Binding* binding() { return binding_; }
  void SetBinding(Binding* b) { binding_ = b; }
  /// Shape in the object's local units.
  virtual void AddShape(void* body, Vec2 scale, void* fixtureDef) = 0;
  /// A value that changes whenever the shape must be rebuilt.
  virtual float ShapeSignature() const = 0;

 private:
  Binding* binding_ = nullptr;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  void Deserialize(Fields& fields) override;
  void AddShape(void* body, Vec2 scale, void* fixtureDef) override;
  float ShapeSignature() const override { return size.x * 7.31f + size.y * 3.17f + offset.x * 1.9f + offset.y * 2.3f; }
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  void Deserialize(Fields& fields) override;
  void AddShape(void* body, Vec2 scale, void* fixtureDef) override;
  float ShapeSignature() const override { return radius * 5.7f + offset.x * 1.9f + offset.y * 2.3f; }
};

/// A query hit; false when nothing was hit.
struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  explicit operator bool() const { return collider != nullptr; }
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
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D&) {}
  virtual void OnTriggerExit2D(Collider2D&) {}
};

class Physics2D {
 public:
  /// The first collider along the ray; distance 0 is a point query at `origin`.
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = 1e9f);
  /// The collider containing the point nearest the camera (lowest world z; the later in the
  /// scene on a tie), or nullptr.
  static Collider2D* OverlapPoint(Vec2 point);
  static std::vector<Collider2D*> OverlapPointAll(Vec2 point);
  static Vec2 gravity();
  static void SetGravity(Vec2 g);
  /// Advances the simulation by dt seconds and reports contacts (the engine calls it in fixed
  /// steps of 0.02 s of game time).
  static void Simulate(float dt);
  /// Moves every body to its object's transform.
  static void SyncTransforms();
  /// Drops every body (a fresh world for tests and engine restarts).
  static void Reset();
};

}  // namespace platform
