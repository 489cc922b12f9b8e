// Sprites, sprite sheets and materials as asset kinds.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/render2d.h"

namespace platform {

// Loads sprites, sprite sheets and materials from files and finds sprites by the paths that scene
// fields give. A PNG becomes one sprite covering the whole image, while a JSON atlas becomes a
// sheet whose sprites share one texture. The loaders check the fields they read and throw
// LoadError with the file and the field, so a bad file yields no half-filled asset. LoadSprite
// picks between the two kinds by the form of the path, and LoadSpriteField adds the error for
// components.
std::shared_ptr<Sprite> Sprite::Create(TexturePtr texture, float pixelsPerUnit, Vec2 pivot) {
  auto s = std::make_shared<Sprite>();
  // The size is read before the move below, which leaves `texture` null. A null texture gives a
  // 0x0 sprite, which DrawSprite skips.
  s->w = texture ? texture->width() : 0;
  s->h = texture ? texture->height() : 0;
  s->texture = std::move(texture);
  // Zero or less would make the size in units meaningless, so it becomes 100.
  s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
  s->pivot = pivot;
  return s;
}

// Compares names exactly and in file order; with duplicate names the first one wins. Null means no
// such sprite.
SpritePtr SpriteSheet::Find(std::string_view name) const {
  for (auto& s : sprites)
    if (s->name == name) return s;
  return nullptr;
}

std::vector<std::string> AssetLoader<Sprite>::Extensions() { return {".png"}; }

std::shared_ptr<Sprite> AssetLoader<Sprite>::Load(const std::filesystem::path& file, const std::string& logicalPath) {
  auto sprite = Sprite::Create(Texture2D::ReadPNG(file));
  // The sprite is named after the last part of its path: "ui/icons/star" gives "star".
  auto slash = logicalPath.find_last_of('/');
  sprite->name = slash == std::string::npos ? logicalPath : logicalPath.substr(slash + 1);
  return sprite;
}

namespace {
// Reads the bytes unchanged. An empty file comes back as an empty string, which the JSON parse
// then rejects.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError(file.string() + ": cannot open");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A missing key and a wrong type give the same error. Numbers written with a fraction are refused
// too, even 12.0.
int IntField(const nlohmann::json& j, const char* key, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) throw LoadError(where + ": \"" + key + "\" must be an integer");
  return it->get<int>();
}
}  // namespace

// Works on text already read; `file` serves to find the image and to name the source in errors.
// One bad sprite rejects the whole sheet.
std::shared_ptr<SpriteSheet> ParseSpriteSheet(std::string_view text, const std::filesystem::path& file, const std::string& logicalPath) {
  const std::string where = file.string();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw LoadError(where + ": not valid JSON (" + e.what() + ")");
  }
  // The `contains` test must come before `[]`, which on this non-const document would add a null
  // member for a missing key.
  if (!doc.is_object() || !doc.contains("image") || !doc["image"].is_string())
    throw LoadError(where + ": an atlas needs a string \"image\"");
  if (!doc.contains("sprites") || !doc["sprites"].is_array()) throw LoadError(where + ": an atlas needs an array \"sprites\"");
  float ppu = 100;
  if (doc.contains("pixelsPerUnit")) {
    if (!doc["pixelsPerUnit"].is_number() || doc["pixelsPerUnit"].get<float>() <= 0)
      throw LoadError(where + ": \"pixelsPerUnit\" must be a positive number");
    ppu = doc["pixelsPerUnit"].get<float>();
  }
  auto sheet = std::make_shared<SpriteSheet>();
  sheet->path = logicalPath;
  // The image lies in the atlas's folder or below it: like a resource path, never outside.
  const std::string image = doc["image"].get<std::string>();
  if (!Resources::IsSafePath(image))
    throw LoadError(where + ": \"image\" must be a relative path inside the atlas's folder, not \"" + image + "\"");
  // Read before the sprites, because their rectangles are checked against its size.
  sheet->texture = Texture2D::ReadPNG(file.parent_path() / image);
  int index = 0;
  for (auto& js : doc["sprites"]) {
    const std::string at = where + ": sprites[" + std::to_string(index++) + "]";
    if (!js.is_object() || !js.contains("name") || !js["name"].is_string()) throw LoadError(at + " needs a string \"name\"");
    auto s = std::make_shared<Sprite>();
    s->name = js["name"].get<std::string>();
    s->texture = sheet->texture;
    s->x = IntField(js, "x", at);
    s->y = IntField(js, "y", at);
    s->w = IntField(js, "w", at);
    s->h = IntField(js, "h", at);
    s->pixelsPerUnit = ppu;
    // Touching the edge is allowed: in a 64-pixel-wide image x 48 with w 16 ends at 64 and passes,
    // x 49 does not.
    if (s->w <= 0 || s->h <= 0 || s->x < 0 || s->y < 0 || s->x + s->w > sheet->texture->width() ||
        s->y + s->h > sheet->texture->height())
      throw LoadError(at + " (\"" + s->name + "\") lies outside the " + std::to_string(sheet->texture->width()) + "x" +
                      std::to_string(sheet->texture->height()) + " image");
    if (js.contains("pivot")) {
      auto& p = js["pivot"];
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        throw LoadError(at + " \"pivot\" must be [x, y]");
      // A fraction of the sprite's size from its bottom left, so [0.5, 0] is the middle of the
      // lower edge. Values outside 0..1 are accepted and put the pivot outside the sprite.
      s->pivot = {p[0].get<float>(), p[1].get<float>()};
    }
    if (js.contains("border")) {
      auto& b = js["border"];
      if (!b.is_array() || b.size() != 4 || !std::all_of(b.begin(), b.end(), [](const nlohmann::json& v) { return v.is_number() && v.get<float>() >= 0; }))
        throw LoadError(at + " \"border\" must be [left, bottom, right, top], each 0 or more");
      // The file's order is left, bottom, right, top, which differs from the usual clockwise one.
      s->borderLeft = b[0].get<float>();
      s->borderBottom = b[1].get<float>();
      s->borderRight = b[2].get<float>();
      s->borderTop = b[3].get<float>();
      // Borders may meet but not overlap: left 8 and right 8 fit a width of 16.
      if (s->borderLeft + s->borderRight > s->w || s->borderBottom + s->borderTop > s->h)
        throw LoadError(at + " (\"" + s->name + "\") has borders wider than the sprite");
    }
    sheet->sprites.push_back(std::move(s));
  }
  return sheet;
}

std::vector<std::string> AssetLoader<SpriteSheet>::Extensions() { return {".json"}; }

std::shared_ptr<SpriteSheet> AssetLoader<SpriteSheet>::Load(const std::filesystem::path& file, const std::string& logicalPath) {
  return ParseSpriteSheet(ReadFile(file), file, logicalPath);
}

// Looks up by view first, so changing an existing property makes no new string.
void Material::SetFloat(std::string_view property, float value) {
  auto it = floats_.find(property);
  if (it != floats_.end()) it->second = value;
  else floats_.emplace(std::string(property), value);
}

// A property that was not set reads as 0, which for "_FillPhase" means no fill. HasProperty tells
// a missing one from a stored 0.
float Material::GetFloat(std::string_view property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.f : it->second;
}

bool Material::HasProperty(std::string_view property) const { return floats_.find(property) != floats_.end(); }

std::vector<std::string> AssetLoader<Material>::Extensions() { return {".mat.json", ".mat"}; }

std::shared_ptr<Material> AssetLoader<Material>::Load(const std::filesystem::path& file, const std::string& logicalPath) {
  const std::string where = file.string();
  nlohmann::json doc;
  try {
    // Only JSON errors are rewritten here; the LoadError from a file that cannot be opened passes
    // through as it is.
    doc = nlohmann::json::parse(ReadFile(file));
  } catch (const nlohmann::json::exception& e) {
    throw LoadError(where + ": not valid JSON (" + e.what() + ")");
  }
  if (!doc.is_object()) throw LoadError(where + ": a material is a JSON object");
  auto m = std::make_shared<Material>();
  m->name = logicalPath;
  // Unknown top-level fields are refused, so a misspelt "floats" shows up at load. Names inside
  // "floats" are free and go in unchecked.
  for (auto& [key, value] : doc.items()) {
    if (key == "shader") {
      if (!value.is_string()) throw LoadError(where + ": \"shader\" must be a string");
      m->shader = value.get<std::string>();
    } else if (key == "floats") {
      if (!value.is_object()) throw LoadError(where + ": \"floats\" must be an object");
      for (auto& [name, v] : value.items()) {
        if (!v.is_number()) throw LoadError(where + ": float \"" + name + "\" must be a number");
        m->SetFloat(name, v.get<float>());
      }
    } else {
      throw LoadError(where + ": unknown field \"" + key + "\"");
    }
  }
  return m;
}

}  // namespace platform

namespace platform {

// A plain path loads a whole-image sprite; "ui/atlas,star" loads the sheet "ui/atlas" and finds
// "star" in it. The split is at the first comma, so a sprite's name may hold commas but a sheet's
// path may not.
SpritePtr LoadSprite(std::string_view path) {
  if (path.empty()) return nullptr;
  auto comma = path.find(',');
  if (comma == std::string_view::npos) return Resources::Load<Sprite>(path);
  auto sheet = Resources::Load<SpriteSheet>(path.substr(0, comma));
  return sheet ? sheet->Find(path.substr(comma + 1)) : nullptr;
}

// An empty path means no sprite and gives null, while a path that leads to none throws, so callers
// can take null as "not set".
SpritePtr LoadSpriteField(Fields& fields, std::string_view name) {
  std::string path;
  fields.Read(name, path);
  if (path.empty()) return nullptr;
  auto sprite = LoadSprite(path);
  if (!sprite) throw LoadError(fields.Where() + ": " + std::string(name) + " \"" + path + "\" names no sprite");
  return sprite;
}

}  // namespace platform
