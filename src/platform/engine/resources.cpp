// Resources by logical path: the path rules, the asset cache, text and template loaders, the
// component registry and the scene manager.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/engine/files/asset_root.h"
#include "platform/engine/template_internal.h"
#include "platform/frame.h"
#include "platform/log.h"

namespace platform {
namespace {

// State shared by Resources and SceneManager. The cache key includes the asset type, so one path
// loaded as text and as a template gives two separate entries.
struct ResourceState {
  std::mutex mutex;
  std::filesystem::path root;
  bool rootSet = false;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
  std::string activeScene;
  std::string failure;  // the first asset failure a guarded hook swallowed
};

ResourceState& S() {
  static ResourceState s;
  return s;
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

/// The file's bytes; throws LoadError when unreadable or larger than `limit`.
std::string ReadFile(const std::filesystem::path& file, const std::string& display, size_t limit) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) throw LoadError(display + ": cannot read: " + ec.message());
  // The size is checked before the buffer is allocated. Shifting by 20 turns bytes into MiB:
  // 16777216 >> 20 is 16.
  if (size > limit) throw LoadError(display + ": " + std::to_string(size) + " bytes, more than the " + std::to_string(limit >> 20) + " MiB allowed");
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  // The read must fill the whole buffer; a file that became shorter after its size was taken
  // counts as unreadable.
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(size))) throw LoadError(display + ": cannot read");
  return text;
}

// Both scene loaders call this before they touch the world, so a missing or malformed scene throws
// while the old one still stands.
PrefabPtr LoadScenePrefab(const std::string& name) {
  const std::string path = "Scenes/" + name;
  auto prefab = Resources::LoadPrefab(path);
  if (!prefab) throw LoadError("no scene " + Quote(name) + " (" + path + ".json under " + Resources::Root().string() + ")");
  if (!prefab->root().onlyNameAndChildren)
    throw LoadError(path + ".json: a scene's root object carries only \"name\" and \"children\"");
  return prefab;
}

}  // namespace

// ---- Paths

void Resources::SetRoot(std::filesystem::path root) {
  std::lock_guard lock(S().mutex);
  S().root = std::move(root);
  // Marks the root as chosen, so Root() does not search for one. The cache is emptied because its
  // entries came from the previous root.
  S().rootSet = true;
  S().cache.clear();
}

const std::filesystem::path& Resources::Root() {
  auto& s = S();
  // Held during the search, so two threads cannot both run it. The mutex is not recursive: nothing
  // called below may lock it again.
  std::lock_guard lock(s.mutex);
  if (!s.rootSet) {
    // Nobody chose one: the program's own rule, without --assets.
    try {
      s.root = FindAssetRoot(ProcessAssetRootInputs("")).path;
    } catch (const AssetRootError& e) {
      Log::Error(std::string("Resources: ") + e.what());
    }
    // Set even when the search failed. The root then stays empty, the error is logged once, and
    // Resolve finds nothing until SetRoot is called.
    s.rootSet = true;
  }
  return s.root;
}

// Checks the text alone and never touches the disk. "Scenes/main" passes; "a//b" and "a/" fail on
// an empty part, "a/../b" on its "..".
bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // Refuses drive prefixes such as "C:". The cast is needed because isalpha is undefined for
  // negative char values.
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return false;
  // A backslash separates folders on Windows, so it could hide a ".." from the split below. A NUL
  // would end the name early in C file calls.
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view path, const std::vector<std::string>& extensions) {
  if (!IsSafePath(path)) {
    Log::Error("Resources: refused path " + Quote(path) + " (paths are relative to the asset root, without \"..\")");
    return std::nullopt;
  }
  // No asset folder was found (said once, when it was looked for): never the working folder.
  if (Root().empty()) return std::nullopt;
  const std::filesystem::path base = Root() / std::filesystem::path(std::string(path));
  std::error_code ec;
  // The order of the extensions is their priority: given ".txt" and ".json", x.txt wins when both
  // exist.
  for (const auto& ext : extensions) {
    std::filesystem::path file = base;
    // The extension is appended, not replaced, so "map.v2" becomes "map.v2.json" and keeps its own
    // dot.
    file += ext;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // ".." is refused above; a symbolic link could still lead out, so the real path decides.
    if (const std::string outside = Resources::Outside(file, Root()); !outside.empty()) {
      Log::Error("Resources: " + outside);
      NoteFailure(outside);
      // A file that leads outside ends the search; later extensions are not tried. The failure is
      // also noted for TakeFailure, while a merely missing file is only logged.
      return std::nullopt;
    }
    return file;
  }
  std::string tried;
  for (const auto& ext : extensions) tried += (tried.empty() ? "" : "|") + ext;
  Log::Info("Resources: no resource " + Quote(path) + " (" + tried + ")");
  return std::nullopt;
}

// Returns an empty string when `file` lies under `root`, otherwise the reason for refusing it. A
// path that cannot be resolved is refused too.
std::string Resources::Outside(const std::filesystem::path& file, const std::filesystem::path& root) {
  std::error_code ec;
  const auto real = std::filesystem::canonical(file, ec);
  if (ec) return file.string() + ": cannot be resolved (" + ec.message() + "); refused";
  // The root is resolved as well, since it may itself be reached through a link and would then not
  // match the file's real path.
  const auto realRoot = std::filesystem::canonical(root, ec);
  if (ec) return root.string() + ": cannot be resolved (" + ec.message() + "); refused";
  // Compares whole path components, not characters: with root /a/assets, /a/assets2/x differs at
  // the second name although the text starts alike. Reaching the root's end means the file is
  // below it.
  auto [r, f] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
  if (r == realRoot.end()) return {};
  return file.string() + " leads outside " + root.string() + " (to " + real.string() + ", through a symbolic link); refused";
}

void Resources::NoteFailure(const std::string& message) {
  std::lock_guard lock(S().mutex);
  // The first message is kept and later ones are dropped until TakeFailure empties it.
  if (S().failure.empty()) S().failure = message;
}

std::string Resources::TakeFailure() {
  std::lock_guard lock(S().mutex);
  // Reads and resets under one lock, so a message is handed out once and none noted in between is
  // lost.
  return std::exchange(S().failure, {});
}

// ---- Cache and deferral

std::shared_ptr<void> Resources::CacheGet(std::type_index kind, const std::string& path) {
  // A miss gives null. The pointer is untyped, so the caller must cast it to the type it passed as
  // `kind`.
  std::lock_guard lock(S().mutex);
  auto it = S().cache.find({kind, path});
  return it == S().cache.end() ? nullptr : it->second;
}

void Resources::CachePut(std::type_index kind, const std::string& path, std::shared_ptr<void> asset) {
  // Null is not stored, so a failed load is not remembered here as an asset.
  if (!asset) return;
  std::lock_guard lock(S().mutex);
  S().cache[{kind, path}] = std::move(asset);
}

void Resources::ClearCache() {
  std::lock_guard lock(S().mutex);
  // Drops only the cache's own references; assets held elsewhere live on.
  S().cache.clear();
}

void Resources::Defer(std::function<void()> work) { PostToMainThread(std::move(work)); }

// ---- Text and templates

std::optional<std::string> Resources::LoadText(std::string_view path) {
  auto asset = Load<TextAsset>(path);
  if (!asset) return std::nullopt;
  // Returns a copy of the text, so the caller's string does not depend on the asset's lifetime.
  return asset->text;
}

PrefabPtr Resources::LoadPrefab(std::string_view path) { return Load<Prefab>(path); }

std::vector<std::string> AssetLoader<TextAsset>::Extensions() { return {".txt", ".csv", ".json", ".xml"}; }

std::shared_ptr<TextAsset> AssetLoader<TextAsset>::Load(const std::filesystem::path& file, const std::string& logicalPath) {
  auto asset = std::make_shared<TextAsset>();
  // The display name joins the logical path and the extension actually found, so an error names
  // "data/x.csv" and not the full disk path.
  asset->text = ReadFile(file, logicalPath + file.extension().string(), templates::kMaxBytes);
  return asset;
}

std::vector<std::string> AssetLoader<Prefab>::Extensions() { return {".json"}; }

std::shared_ptr<Prefab> AssetLoader<Prefab>::Load(const std::filesystem::path& file, const std::string& logicalPath) {
  const std::string display = logicalPath + ".json";
  return Prefab::FromJson(ReadFile(file, display, templates::kMaxBytes), logicalPath, display);
}

// ---- Component registry

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Add(std::string typeName, Factory factory, Maker maker) {
  // Adding a name a second time replaces its former entry.
  entries_[std::move(typeName)] = Entry{std::move(factory), std::move(maker)};
}

const ComponentRegistry::Factory* ComponentRegistry::FindFactory(std::string_view typeName) const {
  auto it = entries_.find(typeName);
  // An entry may hold an empty factory; that counts as not found. The pointer refers to the stored
  // entry, not to a copy.
  return it == entries_.end() || !it->second.factory ? nullptr : &it->second.factory;
}

const ComponentRegistry::Maker* ComponentRegistry::FindMaker(std::string_view typeName) const {
  auto it = entries_.find(typeName);
  return it == entries_.end() || !it->second.maker ? nullptr : &it->second.maker;
}

// ---- Scenes

void SceneManager::LoadScene(const std::string& name) {
  // Loaded before anything is destroyed: if this throws, the current scene stays untouched.
  auto scene = LoadScenePrefab(name);
  World& world = World::Current();
  world.DestroySceneObjects();
  // Tears the old scene down at once, except from a hook in frame step 4 or 5, where the world
  // defers it to the end of the frame.
  world.FlushDestroys();
  templates::InstantiateScene(*scene);
  // Changed only once the new scene has been instantiated, so an exception above leaves the old
  // name in place.
  S().activeScene = name;
}

// Returns at once; the load runs later as one task on the main thread. The lambda holds its own
// reference to the operation, which therefore lives until the task ends even if the caller drops
// it.
AsyncOperationPtr SceneManager::LoadSceneAsync(std::string name) {
  auto op = std::make_shared<AsyncOperation>();
  PostToMainThread([op, name = std::move(name)] {
    try {
      auto scene = LoadScenePrefab(name);
      op->SetProgress(0.9f);
      World& world = World::Current();
      // Frame step 2 walks no object list, so the old scene is torn down right here, before
      // the new one is created.
      world.DestroySceneObjects();
      world.FlushDestroys();
      templates::InstantiateScene(*scene);
      S().activeScene = name;
    } catch (const std::exception& e) {
      // The caller is no longer on the stack, so a failure is passed on through `error` instead of
      // an exception.
      op->error = e.what();
      Log::Error("SceneManager: loading scene " + Quote(name) + " failed: " + e.what());
    }
    // Reached after success and failure alike, so a finished operation still needs its `error`
    // checked.
    op->Complete();
  });
  return op;
}

const std::string& SceneManager::ActiveSceneName() { return S().activeScene; }

}  // namespace platform
