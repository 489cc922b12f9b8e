#pragma once
// Resources by path, templates and scenes, and the component registry.
//
// Resource paths are relative to the asset root and have no extension ("UI/UIHome"). A path
// that is absolute or contains ".." is refused with a log line and never opened.
// The template and scene format is described in docs/templates.md.
//
// Main thread only, like the scene graph: asynchronous loads do their work in frame step 2 of
// a later frame, on the main thread.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/log.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

/// A load or data error; the message names the file and the element.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Field reader handed to Component::Deserialize. Each Read leaves `out` untouched when the
/// field is absent and throws LoadError when it has the wrong kind. A field present in the
/// file that no Read asked for is a load error naming the file and the field.
class Fields {
 public:
  virtual ~Fields() = default;
  virtual bool Has(std::string_view name) const = 0;
  virtual void Read(std::string_view name, bool& out) = 0;
  virtual void Read(std::string_view name, int& out) = 0;
  virtual void Read(std::string_view name, float& out) = 0;
  virtual void Read(std::string_view name, std::string& out) = 0;
  virtual void Read(std::string_view name, Vec2& out) = 0;
  virtual void Read(std::string_view name, Vec3& out) = 0;
  virtual void Read(std::string_view name, Color& out) = 0;
  virtual void Read(std::string_view name, std::vector<std::string>& out) = 0;
  virtual void Read(std::string_view name, std::vector<float>& out) = 0;
  virtual void Read(std::string_view name, std::vector<int>& out) = 0;
  /// Raw JSON text of a field (for nested data a component parses itself); empty if absent.
  virtual std::string ReadJson(std::string_view name) = 0;
  /// A reference to another object of the same file, written as a path inside the file
  /// ("Root/Child/Grandchild", or "" for the file's root). Resolved once the whole tree exists.
  virtual void ReadObject(std::string_view name, std::function<void(GameObject*)> resolve) = 0;
  /// The file being read and the object path, for error messages.
  virtual std::string Where() const = 0;

  void Read(std::string_view name, ObjectId& out) {
    ReadObject(name, [&out](GameObject* go) { out = go ? go->id() : ObjectId{}; });
  }
  template <class T>
  void Read(std::string_view name, ComponentRef<T>& out) {
    ReadObject(name, [&out](GameObject* go) { out = go ? ComponentRef<T>(go->GetComponent<T>()) : ComponentRef<T>(); });
  }
};

/// Makes components from their type name.
///
/// Loading a template validates each component entry by a dry run: a detached instance (made
/// by the Maker, attached to no object, so no hook can run) reads the entry through
/// Deserialize, and fields it left unread are errors. Deserialize must therefore only read
/// fields into the component; it runs again on every instantiated copy, attached to its
/// (still inactive) object, before references are resolved and before OnCreate.
class ComponentRegistry {
 public:
  /// Adds a new instance to the object.
  using Factory = std::function<Component&(GameObject&)>;
  /// A detached instance, for the load-time dry run.
  using Maker = std::function<std::unique_ptr<Component>()>;
  static ComponentRegistry& Instance();
  template <class T>
  void Register(std::string typeName) {
    Add(std::move(typeName), [](GameObject& go) -> Component& { return go.AddComponent<T>(); },
        [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
  }
  /// Registering a name again replaces its entry.
  void Add(std::string typeName, Factory factory, Maker maker);
  const Factory* FindFactory(std::string_view typeName) const;
  const Maker* FindMaker(std::string_view typeName) const;

 private:
  struct Entry {
    Factory factory;
    Maker maker;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

/// Registers the engine's own component types (UI, 2D, audio, skeletons, ...). Each engine part
/// adds its registration call to this function's body (resources_components.cpp); the game
/// calls it once at start-up, before loading any template. Calling it again does nothing.
void RegisterEngineComponents();

/// An authored object tree loaded from a JSON template; copied by Instantiate.
class Prefab {
 public:
  struct Node;
  ~Prefab();
  const std::string& name() const;
  const std::string& path() const { return path_; }
  const Node& root() const { return *root_; }
  /// Parses and validates a template (unknown component types and fields are errors, and so
  /// are text over 16 MiB and nesting deeper than 64 levels). `path` is its logical path;
  /// messages name `fileForMessages` when given, else `path`.
  static std::shared_ptr<Prefab> FromJson(std::string_view json, std::string path, std::string fileForMessages = {});

 private:
  Prefab() = default;
  std::string path_;
  std::unique_ptr<Node> root_;
};
using PrefabPtr = std::shared_ptr<const Prefab>;

/// Copies a template: a new top-level object (or a child of `parent`, with the template's
/// values as local values), its components' OnCreate and OnActivate running inside the call
/// when it ends up active. The copy is built inactive, its fields read and its references
/// resolved before any hook runs.
GameObject& Instantiate(const Prefab& prefab, Transform* parent = nullptr);
/// As above, then placed at a world position and world rotation about z (before any hook).
GameObject& Instantiate(const Prefab& prefab, Vec3 position, float rotationZ, Transform* parent = nullptr);

/// A request that completes in a later frame.
class AsyncOperation {
 public:
  bool isDone() const { return done_; }
  float progress() const { return done_ ? 1.f : progress_; }
  /// For resource loads: the loaded asset (null when nothing was found).
  std::shared_ptr<const void> asset;
  std::string error;
  void Complete() { done_ = true; }
  void SetProgress(float p) { progress_ = p; }

 private:
  bool done_ = false;
  float progress_ = 0;
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

/// A loader for one kind of asset: the file extensions it reads and how to read one file.
/// Loader<T> is declared by each asset kind's header next to T.
template <class T>
struct AssetLoader;  // static std::vector<std::string> Extensions(); static std::shared_ptr<T> Load(const std::filesystem::path& file, const std::string& logicalPath);

class Resources {
 public:
  /// Where assets live; set once at start-up. Until set: the asset-root rule without --assets
/// (platform/engine/files/asset_root.h).
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& Root();
  /// The file for a logical path and one of the extensions, or empty (logged) when the path
  /// is refused or no such file exists.
  static std::optional<std::filesystem::path> Resolve(std::string_view path, const std::vector<std::string>& extensions);
  /// True when the path is relative and stays inside the root: not empty, no leading '/',
  /// no drive letter, no backslash or NUL, and no empty, "." or ".." component.
  static bool IsSafePath(std::string_view path);
  /// Empty when the real path of `file` (every symbolic link followed) lies inside the real
  /// path of `root`; otherwise the one-line refusal naming both.
  static std::string Outside(const std::filesystem::path& file, const std::filesystem::path& root);
  /// An asset that failed to load where the engine catches and logs the error so the frame
  /// goes on (a component hook). The first one since the last TakeFailure is kept, so a session
  /// can still end with the status of an unreadable asset.
  static void NoteFailure(const std::string& message);
  /// The failure noted first, and forgets it; empty when there was none.
  static std::string TakeFailure();

  /// A text resource (.txt, .csv, .json, .xml, tried in that order), or nothing.
  static std::optional<std::string> LoadText(std::string_view path);
  /// A template (.json with an object tree), or nullptr when none exists. A malformed
  /// template throws LoadError.
  static PrefabPtr LoadPrefab(std::string_view path);

  /// Any asset kind with an AssetLoader; cached by (kind, path). Nullptr when missing;
  /// a damaged file throws LoadError.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    auto key = std::string(path);
    if (auto hit = CacheGet(typeid(T), key)) return std::static_pointer_cast<T>(hit);
    auto file = Resolve(path, AssetLoader<T>::Extensions());
    if (!file) return nullptr;
    auto asset = AssetLoader<T>::Load(*file, key);
    CachePut(typeid(T), key, asset);
    return asset;
  }
  /// Completes in a later frame with `asset` set (frame step 2).
  template <class T>
  static AsyncOperationPtr LoadAsync(std::string_view path) {
    auto op = std::make_shared<AsyncOperation>();
    std::string p(path);
    Defer([op, p] {
      try {
        op->asset = Load<T>(p);
      } catch (const std::exception& e) {
        op->error = e.what();
        Log::Error("Resources: loading " + p + " failed: " + op->error);
      }
      op->Complete();
    });
    return op;
  }
  /// Drops every cached asset (holders of a pointer keep theirs).
  static void ClearCache();

 private:
  static std::shared_ptr<void> CacheGet(std::type_index kind, const std::string& path);
  static void CachePut(std::type_index kind, const std::string& path, std::shared_ptr<void> asset);
  static void Defer(std::function<void()> work);
};

/// A text resource as an asset kind (so it can be loaded asynchronously).
struct TextAsset {
  std::string text;
};
template <>
struct AssetLoader<TextAsset> {
  static std::vector<std::string> Extensions();
  static std::shared_ptr<TextAsset> Load(const std::filesystem::path& file, const std::string& logicalPath);
};
template <>
struct AssetLoader<Prefab> {
  static std::vector<std::string> Extensions();
  static std::shared_ptr<Prefab> Load(const std::filesystem::path& file, const std::string& logicalPath);
};

/// Scenes are templates under "Scenes/<name>" whose root carries only "name" and "children":
/// each child of the root becomes a top-level object.
class SceneManager {
 public:
  /// Loads the scene in frame step 2 of a later frame: the file is read (a bad or missing
  /// scene leaves the current one in place, with `error` set and a log line), every object
  /// not marked to survive scene loads is torn down (OnDeactivate, OnDestroyed), then the
  /// scene's objects are instantiated.
  static AsyncOperationPtr LoadSceneAsync(std::string name);
  /// Loads at once (start-up and tests); throws LoadError for a bad or missing scene (the
  /// current one stays). The old objects are torn down before the new ones are made, except
  /// when called from a hook in frame step 4 or 5: then they are marked destroyed at once and
  /// torn down at the end of the frame.
  static void LoadScene(const std::string& name);
  /// Empty until a scene has been loaded.
  static const std::string& ActiveSceneName();
};

}  // namespace platform
