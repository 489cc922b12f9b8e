#pragma once
// Private to the template code (template_*.cpp, resources.cpp): the parsed node tree and the
// JSON field reader. Includes nlohmann, so never include it from a public header.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace platform {

/// One authored object of a template. Values are validated at parse time, so instantiating
/// a node cannot fail on the data.
struct Prefab::Node {
  struct ComponentDesc {
    std::string type;
    ComponentRegistry::Factory factory;
    bool enabled = true;
    nlohmann::json fields;  // the entry without "type" and "enabled"
  };

  std::string name;
  std::string path;         // path inside the file: "" for the root, "A/B" below it
  std::string displayPath;  // for messages: the root's name first ("Root/A/B")
  bool active = true;
  Vec3 position{};
  Vec3 rotation{};
  Vec3 scale{1, 1, 1};
  int layer = 0;
  std::string tag;
  bool isRect = false;
  RectLayout rect;
  bool onlyNameAndChildren = true;  // what a scene's root may carry
  std::vector<ComponentDesc> components;
  std::vector<std::unique_ptr<Node>> children;
};

namespace templates {

constexpr size_t kMaxBytes = size_t{16} << 20;
constexpr int kMaxDepth = 64;

/// The node at `path` below `root` (first child of each name), or nullptr.
const Prefab::Node* FindNode(const Prefab::Node& root, std::string_view path);

/// The scene's objects: every child of the root becomes a top-level object.
void InstantiateScene(const Prefab& scene);

/// The Fields handed to Deserialize: reads from one component entry and records what was read.
/// In the dry run (load-time validation) references are only collected; on instantiation
/// their resolvers are kept for after the tree exists.
class JsonFields final : public Fields {
 public:
  struct Reference {
    std::string field;
    std::string path;  // empty with `null`: resolves to nothing
    bool isNull = false;
    std::function<void(GameObject*)> resolve;
  };

  JsonFields(const nlohmann::json& entry, std::string where) : entry_(entry), where_(std::move(where)) {}

  bool Has(std::string_view name) const override;
  void Read(std::string_view name, bool& out) override;
  void Read(std::string_view name, int& out) override;
  void Read(std::string_view name, float& out) override;
  void Read(std::string_view name, std::string& out) override;
  void Read(std::string_view name, Vec2& out) override;
  void Read(std::string_view name, Vec3& out) override;
  void Read(std::string_view name, Color& out) override;
  void Read(std::string_view name, std::vector<std::string>& out) override;
  void Read(std::string_view name, std::vector<float>& out) override;
  void Read(std::string_view name, std::vector<int>& out) override;
  std::string ReadJson(std::string_view name) override;
  void ReadObject(std::string_view name, std::function<void(GameObject*)> resolve) override;
  std::string Where() const override { return where_; }
  using Fields::Read;

  /// Throws LoadError naming every field that no Read asked for.
  void CheckAllRead() const;
  std::vector<Reference>& references() { return references_; }

 private:
  const nlohmann::json* Find(std::string_view name);
  [[noreturn]] void Fail(std::string_view name, const std::string& what) const;

  const nlohmann::json& entry_;
  std::string where_;
  std::vector<std::string> read_;
  std::vector<Reference> references_;
};

}  // namespace templates
}  // namespace platform
