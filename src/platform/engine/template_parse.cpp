// Templates: JSON text to a validated node tree, and the field reader of Deserialize.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <limits>
#include <set>

#include "platform/engine/template_internal.h"

namespace platform {

using nlohmann::json;
using templates::JsonFields;

namespace {

// Turns template text into a checked node tree. FromJson limits size and nesting, parses the JSON
// and hands it to Parser, which builds nodes from the root down and test-reads each component
// entry through JsonFields. Object references found on the way are collected and checked once the
// tree is complete. The converters return an error text without a location, and their callers add
// the file, object and key before throwing LoadError.
std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The wording completes "expected ..., got ...". The default case covers the signed, unsigned and
// floating number kinds alike.
const char* KindName(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a bool";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

std::string Expected(const char* what, const json& v) { return std::string("expected ") + what + ", got " + KindName(v); }

/// Converters shared by node keys and component fields; an empty result means the value fits.
std::optional<std::string> ToFloat(const json& v, float& out) {
  if (!v.is_number()) return Expected("a number", v);
  // Tested as a double before narrowing, so 1e39 is refused instead of overflowing the float.
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::string("number out of range");
  out = static_cast<float>(d);
  return std::nullopt;
}

std::optional<std::string> ToInt(const json& v, int& out) {
  if (!v.is_number()) return Expected("an integer", v);
  const double d = v.get<double>();
  // A float without a fraction is accepted: 3.0 reads as 3, while 3.5 is an error.
  if (v.is_number_float() && d != std::floor(d)) return std::string("expected an integer, got a fraction");
  // Unsigned values are compared as 64-bit integers, the others as doubles, which hold both int
  // limits exactly. The cast below therefore cannot overflow.
  if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                             : (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()))
    return std::string("integer out of range");
  out = v.is_number_float() ? static_cast<int>(d) : static_cast<int>(v.get<int64_t>());
  return std::nullopt;
}

// `out` needs room for maxCount values. Elements missing from a shorter array are not written, so
// callers preset their defaults there. A wrong length reads like "expected [x, y], got an array of
// 3".
std::optional<std::string> ToFloats(const json& v, size_t minCount, size_t maxCount, float* out, const char* what) {
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return Expected(what, v) + (v.is_array() ? " of " + std::to_string(v.size()) : "");
  for (size_t i = 0; i < v.size(); ++i)
    if (auto e = ToFloat(v[i], out[i])) return "element " + std::to_string(i) + ": " + *e;
  return std::nullopt;
}

std::optional<std::string> ToVec2(const json& v, Vec2& out) {
  // Converting into a local array leaves `out` untouched when a later element is bad.
  float f[2];
  if (auto e = ToFloats(v, 2, 2, f, "[x, y]")) return e;
  out = {f[0], f[1]};
  return std::nullopt;
}

/// [x, y] or [x, y, z]; a missing z is `z2`.
std::optional<std::string> ToVec3(const json& v, Vec3& out, float z2) {
  // Node scale passes 1 for a missing z and position passes 0, so a 2D scale doesn't flatten the z
  // axis.
  float f[3] = {0, 0, z2};
  if (auto e = ToFloats(v, 2, 3, f, "[x, y] or [x, y, z]")) return e;
  out = {f[0], f[1], f[2]};
  return std::nullopt;
}

std::optional<std::string> ToColor(const json& v, Color& out) {
  if (v.is_string()) {
    // "#RRGGBB" or "#RRGGBBAA", sRGB bytes taken as 0..1 values.
    const std::string s = v.get<std::string>();
    // Checking each digit first means stoi below sees only hex pairs; alone it would accept text
    // such as "+1". The cast matters because isxdigit is undefined for negative char values.
    const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!shapeOk) return std::string("expected \"#RRGGBB\" or \"#RRGGBBAA\"");
    // For "#FF8000" the pairs at 1, 3 and 5 give 1, 128/255 (about 0.502) and 0.
    auto byte = [&](size_t i) { return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
    out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
    return std::nullopt;
  }
  // Alpha is 1 unless a fourth element overrides it. Unlike the hex form, array values are not
  // confined to 0..1.
  float f[4] = {0, 0, 0, 1};
  if (auto e = ToFloats(v, 3, 4, f, "[r, g, b] or [r, g, b, a] or \"#RRGGBB\"")) return e;
  out = {f[0], f[1], f[2], f[3]};
  return std::nullopt;
}

/// Deepest nesting of arrays and objects, counted without building anything (so a hostile
/// file is refused before any recursive code sees it). Stops counting past `limit`.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
      // Returning limit + 1 is enough for the caller's comparison and spares scanning the rest.
      if (deepest > limit) return deepest;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

/// Builds nodes from JSON and validates them; every error names the file and the object.
class Parser {
 public:
  Parser(std::string file) : file_(std::move(file)) {}

  // Nodes are built depth first, and a component may refer to an object that comes later in the
  // file, hence the check after the build.
  std::unique_ptr<Prefab::Node> Root(const json& doc) {
    auto root = Node(doc, nullptr, 0);
    // References can only be checked once the whole tree exists.
    for (const auto& ref : refs_)
      if (!templates::FindNode(*root, ref.path))
        throw LoadError(ref.where + ": field " + Quote(ref.field) + ": no object at path " + Quote(ref.path) + " in this file");
    return root;
  }

 private:
  // Only the text needed for the check and its message is kept. The resolver belongs to the dry
  // run's temporary component and must not outlive it.
  struct PendingRef {
    std::string where, field, path;
  };

  [[noreturn]] void Fail(const std::string& object, const std::string& what) const {
    throw LoadError(file_ + ": object " + Quote(object) + ": " + what);
  }

  std::unique_ptr<Prefab::Node> Node(const json& j, const Prefab::Node* parent, size_t index) {
    // Stands in until the name is known, for example "Root/<child #2>", with children counted from
    // 0.
    const std::string here = parent ? parent->displayPath + "/<child #" + std::to_string(index) + ">" : "<root>";
    if (!j.is_object()) Fail(here, Expected("an object", j));
    auto n = std::make_unique<Prefab::Node>();
    auto name = j.find("name");
    if (name == j.end()) Fail(here, "missing \"name\"");
    if (!name->is_string()) Fail(here, "key \"name\": " + Expected("a string", *name));
    n->name = name->get<std::string>();
    // The root's name is left out of `path` but leads `displayPath`: under root "Menu", a "Title"
    // inside "Panel" has path "Panel/Title" and displayPath "Menu/Panel/Title". References are
    // matched against the form without the root.
    n->path = !parent ? "" : parent->path.empty() ? n->name : parent->path + "/" + n->name;
    n->displayPath = parent ? parent->displayPath + "/" + n->name : n->name;
    const std::string& where = n->displayPath;

    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const json& v = it.value();
      // Throws on an error, so the get calls after a failed type check are not reached.
      auto check = [&](std::optional<std::string> err) {
        if (err) Fail(where, "key " + Quote(key) + ": " + *err);
      };
      // Any other key clears the flag, even one that merely repeats a default value.
      if (key != "name" && key != "children") n->onlyNameAndChildren = false;
      if (key == "name" || key == "children") {
      } else if (key == "active") {
        if (!v.is_boolean()) check(Expected("a bool", v));
        n->active = v.get<bool>();
      } else if (key == "position") {
        check(ToVec3(v, n->position, 0));
      } else if (key == "rotation") {
        check(ToVec3(v, n->rotation, 0));
      } else if (key == "scale") {
        check(ToVec3(v, n->scale, 1));
      } else if (key == "layer") {
        check(ToInt(v, n->layer));
      } else if (key == "tag") {
        if (!v.is_string()) check(Expected("a string", v));
        n->tag = v.get<std::string>();
      } else if (key == "rect") {
        Rect(v, *n);
      } else if (key == "components") {
        if (!v.is_array()) check(Expected("an array", v));
        for (size_t i = 0; i < v.size(); ++i) Component(v[i], i, *n);
      } else {
        Fail(where, "unknown key " + Quote(key));
      }
    }
    // Children come after the node's own keys, so a parent's error is reported before those of its
    // subtree.
    if (auto c = j.find("children"); c != j.end()) {
      if (!c->is_array()) Fail(where, "key \"children\": " + Expected("an array", *c));
      for (size_t i = 0; i < c->size(); ++i) n->children.push_back(Node((*c)[i], n.get(), i));
    }
    return n;
  }

  void Rect(const json& v, Prefab::Node& n) {
    if (!v.is_object()) Fail(n.displayPath, "key \"rect\": " + Expected("an object", v));
    // The key's presence alone makes this a rect object; an empty object counts, and keys left out
    // keep the RectLayout defaults.
    n.isRect = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      Vec2* target = key == "anchorMin"          ? &n.rect.anchorMin
                     : key == "anchorMax"        ? &n.rect.anchorMax
                     : key == "pivot"            ? &n.rect.pivot
                     : key == "anchoredPosition" ? &n.rect.anchoredPosition
                     : key == "sizeDelta"        ? &n.rect.sizeDelta
                                                 : nullptr;
      if (!target) Fail(n.displayPath, "rect: unknown key " + Quote(key));
      if (auto e = ToVec2(it.value(), *target)) Fail(n.displayPath, "rect: key " + Quote(key) + ": " + *e);
    }
  }

  // Checks one component entry by having a temporary instance read it, then stores the description
  // from which instantiation later creates the real component.
  void Component(const json& entry, size_t index, Prefab::Node& n) {
    const std::string at = "component #" + std::to_string(index);
    if (!entry.is_object()) Fail(n.displayPath, at + ": " + Expected("an object", entry));
    auto type = entry.find("type");
    if (type == entry.end() || !type->is_string()) Fail(n.displayPath, at + ": missing \"type\"");
    Prefab::Node::ComponentDesc desc;
    desc.type = type->get<std::string>();
    const auto& registry = ComponentRegistry::Instance();
    // The factory attaches a component to an object and is kept for instantiation; the maker
    // creates a detached one for the dry run. A type needs both.
    const auto* factory = registry.FindFactory(desc.type);
    const auto* maker = registry.FindMaker(desc.type);
    if (!factory || !maker) Fail(n.displayPath, "unknown component type " + Quote(desc.type));
    desc.factory = *factory;
    // "type" and "enabled" are left out of this copy because no Deserialize asks for them and
    // CheckAllRead would report them as unknown.
    desc.fields = json::object();
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      if (it.key() == "type") continue;
      if (it.key() == "enabled") {
        if (!it.value().is_boolean()) Fail(n.displayPath, at + " (" + desc.type + "): key \"enabled\": " + Expected("a bool", it.value()));
        desc.enabled = it.value().get<bool>();
        continue;
      }
      desc.fields[it.key()] = it.value();
    }

    // The dry run: a detached instance reads the entry; nothing is attached, so no hook runs.
    JsonFields fields(desc.fields, file_ + ": object " + Quote(n.displayPath) + ", component " + Quote(desc.type));
    std::unique_ptr<platform::Component> scratch = (*maker)();
    // A LoadError passes through unchanged; other standard exceptions are wrapped so that they
    // name the file, object and component as well.
    try {
      scratch->Deserialize(fields);
    } catch (const LoadError&) {
      throw;
    } catch (const std::exception& e) {
      throw LoadError(fields.Where() + ": " + e.what());
    }
    // Must follow Deserialize, since only its reads show which fields the component knows.
    fields.CheckAllRead();
    for (const auto& ref : fields.references())
      if (!ref.isNull) refs_.push_back({fields.Where(), ref.field, ref.path});
    // Comes last because `fields` refers to desc.fields, which this move empties.
    n.components.push_back(std::move(desc));
  }

  std::string file_;
  std::vector<PendingRef> refs_;
};

}  // namespace

// ---- JsonFields

namespace templates {

// Every Read goes through here, which is how CheckAllRead learns the known names. A field counts
// as read once it is found, even if its value then proves to be of the wrong type.
const nlohmann::json* JsonFields::Find(std::string_view name) {
  auto it = entry_.find(name);
  if (it == entry_.end()) return nullptr;
  if (std::find(read_.begin(), read_.end(), name) == read_.end()) read_.emplace_back(name);
  return &*it;
}

void JsonFields::Fail(std::string_view name, const std::string& what) const {
  throw LoadError(where_ + ": field " + Quote(name) + ": " + what);
}

// Does not mark the field as read, so one that is only tested for and never read still fails
// CheckAllRead.
bool JsonFields::Has(std::string_view name) const { return entry_.contains(name); }

// As in the other overloads, a missing field leaves `out` as it was, so a member's initial value
// serves as its default.
void JsonFields::Read(std::string_view name, bool& out) {
  if (auto* v = Find(name)) {
    if (!v->is_boolean()) Fail(name, Expected("a bool", *v));
    out = v->get<bool>();
  }
}

void JsonFields::Read(std::string_view name, int& out) {
  if (auto* v = Find(name))
    if (auto e = ToInt(*v, out)) Fail(name, *e);
}

void JsonFields::Read(std::string_view name, float& out) {
  if (auto* v = Find(name))
    if (auto e = ToFloat(*v, out)) Fail(name, *e);
}

void JsonFields::Read(std::string_view name, std::string& out) {
  if (auto* v = Find(name)) {
    if (!v->is_string()) Fail(name, Expected("a string", *v));
    out = v->get<std::string>();
  }
}

void JsonFields::Read(std::string_view name, Vec2& out) {
  if (auto* v = Find(name))
    if (auto e = ToVec2(*v, out)) Fail(name, *e);
}

void JsonFields::Read(std::string_view name, Vec3& out) {
  // A missing z becomes 0 here, not the previous z of `out`.
  if (auto* v = Find(name))
    if (auto e = ToVec3(*v, out, 0)) Fail(name, *e);
}

void JsonFields::Read(std::string_view name, Color& out) {
  if (auto* v = Find(name))
    if (auto e = ToColor(*v, out)) Fail(name, *e);
}

void JsonFields::Read(std::string_view name, std::vector<std::string>& out) {
  auto* v = Find(name);
  if (!v) return;
  if (!v->is_array()) Fail(name, Expected("an array of strings", *v));
  // Filled aside and moved in at the end, so a bad element leaves `out` unchanged. A good array
  // replaces the old contents, and an empty one clears them.
  std::vector<std::string> r;
  for (size_t i = 0; i < v->size(); ++i) {
    if (!(*v)[i].is_string()) Fail(name, "element " + std::to_string(i) + ": " + Expected("a string", (*v)[i]));
    r.push_back((*v)[i].get<std::string>());
  }
  out = std::move(r);
}

void JsonFields::Read(std::string_view name, std::vector<float>& out) {
  auto* v = Find(name);
  if (!v) return;
  if (!v->is_array()) Fail(name, Expected("an array of numbers", *v));
  // Sized up front so that each element can be converted in place.
  std::vector<float> r(v->size());
  for (size_t i = 0; i < v->size(); ++i)
    if (auto e = ToFloat((*v)[i], r[i])) Fail(name, "element " + std::to_string(i) + ": " + *e);
  out = std::move(r);
}

void JsonFields::Read(std::string_view name, std::vector<int>& out) {
  auto* v = Find(name);
  if (!v) return;
  if (!v->is_array()) Fail(name, Expected("an array of integers", *v));
  std::vector<int> r(v->size());
  for (size_t i = 0; i < v->size(); ++i)
    if (auto e = ToInt((*v)[i], r[i])) Fail(name, "element " + std::to_string(i) + ": " + *e);
  out = std::move(r);
}

std::string JsonFields::ReadJson(std::string_view name) {
  auto* v = Find(name);
  // An empty result means the field is absent: a present value gives at least one character, and
  // even an empty JSON string is dumped as two quotes.
  return v ? v->dump() : std::string();
}

// Only records the request and never calls `resolve`. Instantiation runs the resolvers once its
// objects exist, while the dry run takes just the paths.
void JsonFields::ReadObject(std::string_view name, std::function<void(GameObject*)> resolve) {
  auto* v = Find(name);
  if (!v) return;
  if (!v->is_null() && !v->is_string()) Fail(name, Expected("an object path (a string) or null", *v));
  Reference ref{std::string(name), v->is_string() ? v->get<std::string>() : std::string(), v->is_null(), std::move(resolve)};
  references_.push_back(std::move(ref));
}

// Collects all unread names before throwing, so one message lists every misspelt field of the
// entry.
void JsonFields::CheckAllRead() const {
  std::string unread;
  for (auto it = entry_.begin(); it != entry_.end(); ++it)
    if (std::find(read_.begin(), read_.end(), it.key()) == read_.end()) unread += (unread.empty() ? "" : ", ") + Quote(it.key());
  if (!unread.empty()) throw LoadError(where_ + ": unknown field " + unread);
}

// An empty path gives the root itself. Each step takes the first child of that name and doesn't go
// back: if the first "A" has no "B", "A/B" is nullptr even when a second "A" has one.
const Prefab::Node* FindNode(const Prefab::Node& root, std::string_view path) {
  const Prefab::Node* n = &root;
  while (!path.empty() && n) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    auto it = std::find_if(n->children.begin(), n->children.end(), [&](const auto& c) { return c->name == part; });
    n = it == n->children.end() ? nullptr : it->get();
  }
  return n;
}

}  // namespace templates

// ---- Prefab

Prefab::~Prefab() = default;

const std::string& Prefab::name() const { return root_->name; }

std::shared_ptr<Prefab> Prefab::FromJson(std::string_view text, std::string path, std::string fileForMessages) {
  // A copy, because `path` is moved into the prefab before the parser needs the name.
  const std::string file = fileForMessages.empty() ? path : fileForMessages;
  if (text.size() > templates::kMaxBytes)
    throw LoadError(file + ": " + std::to_string(text.size()) + " bytes, more than the 16 MiB a template may have");
  // Arrays count as well as objects, so each generation of children costs two levels. The root is
  // at 1, its children at 3, and the deepest object that fits in 64 is 31 generations below the
  // root, at 63.
  if (NestingDepth(text, templates::kMaxDepth) > templates::kMaxDepth)
    throw LoadError(file + ": nested deeper than " + std::to_string(templates::kMaxDepth) + " levels of arrays and objects");
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {  // a number too large to hold is out_of_range, not parse_error
    std::string why = e.what();
    // Strips the library's "[json.exception...] " prefix, leaving the readable part of the
    // message.
    if (auto pos = why.find("] "); why.rfind("[json.", 0) == 0 && pos != std::string::npos) why = why.substr(pos + 2);
    throw LoadError(file + ": malformed JSON: " + why);
  }
  auto prefab = std::shared_ptr<Prefab>(new Prefab());
  prefab->path_ = std::move(path);
  // If this throws, the half-built prefab is released with its shared_ptr, so callers get either a
  // fully checked template or an exception.
  prefab->root_ = Parser(file).Root(doc);
  return prefab;
}

}  // namespace platform
