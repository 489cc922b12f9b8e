// Copying a template into the world.
//
// Order, so that no hook sees a half-built copy: every object is created, the top ones
// inactive; components are attached (an inactive object runs no hook) and read their fields;
// references inside the file are resolved; then each top object takes its authored active
// flag, which runs OnCreate and OnActivate of its subtree inside this call.
#include <unordered_map>

#include "platform/engine/template_internal.h"

namespace platform {
namespace {

using Node = Prefab::Node;

class Builder {
 public:
  explicit Builder(const Prefab& prefab) : prefab_(prefab) {}

  /// Builds `node` (kept inactive) under `parent`, or at the top when parent is null.
  GameObject& BuildTop(const Node& node, Transform* parent) {
    auto& go = World::Current().CreateObject(node.name, parent);
    go.SetActive(false);
    tops_.push_back({&node, go.id()});
    Fill(go, node);
    return go;
  }

  /// Resolves references, then activates the top objects in order.
  void Finish() {
    for (auto& ref : refs_) {
      GameObject* target = nullptr;
      if (!ref.isNull)
        if (const Node* n = templates::FindNode(prefab_.root(), ref.path))
          if (auto it = made_.find(n); it != made_.end()) target = World::Current().Get(it->second);
      ref.resolve(target);
    }
    refs_.clear();
    for (auto& [node, id] : tops_)
      if (node->active)
        if (auto* go = World::Current().Get(id)) go->SetActive(true);
  }

  /// Undoes a failed build: nothing ran yet, so the copies simply go.
  void Abandon() {
    for (auto& top : tops_) World::Current().Destroy(top.second);
  }

 private:
  void Fill(GameObject& go, const Node& node) {
    made_[&node] = go.id();
    Transform& t = go.transform();
    t.localPosition = node.position;
    t.localEulerAngles = node.rotation;
    t.localScale = node.scale;
    t.isRect = node.isRect;
    t.rect = node.rect;
    go.layer = node.layer;
    go.tag = node.tag;
    for (const auto& desc : node.components) {
      Component& c = desc.factory(go);
      if (!desc.enabled) c.SetEnabled(false);
      templates::JsonFields fields(desc.fields, prefab_.path() + ": object \"" + node.displayPath + "\", component \"" + desc.type + "\"");
      c.Deserialize(fields);
      for (auto& ref : fields.references()) refs_.push_back(std::move(ref));
    }
    for (const auto& child : node.children) {
      auto& c = World::Current().CreateObject(child->name, &t);
      if (!child->active) c.SetActive(false);
      Fill(c, *child);
    }
  }

  const Prefab& prefab_;
  std::vector<std::pair<const Node*, ObjectId>> tops_;
  std::unordered_map<const Node*, ObjectId> made_;
  std::vector<templates::JsonFields::Reference> refs_;
};

template <class Build>
void Guarded(Builder& b, Build&& build) {
  try {
    build();
  } catch (...) {
    b.Abandon();
    throw;
  }
}

}  // namespace

GameObject& Instantiate(const Prefab& prefab, Transform* parent) {
  Builder b(prefab);
  GameObject* go = nullptr;
  Guarded(b, [&] { go = &b.BuildTop(prefab.root(), parent); });
  const ObjectId id = go->id();
  b.Finish();
  return *World::Current().Get(id);
}

GameObject& Instantiate(const Prefab& prefab, Vec3 position, float rotationZ, Transform* parent) {
  Builder b(prefab);
  GameObject* go = nullptr;
  Guarded(b, [&] {
    go = &b.BuildTop(prefab.root(), parent);
    go->transform().SetPosition(position);
    go->transform().SetRotationZ(rotationZ);
  });
  const ObjectId id = go->id();
  b.Finish();
  return *World::Current().Get(id);
}

namespace templates {

void InstantiateScene(const Prefab& scene) {
  Builder b(scene);
  Guarded(b, [&] {
    for (const auto& child : scene.root().children) b.BuildTop(*child, nullptr);
  });
  b.Finish();
}

}  // namespace templates
}  // namespace platform
