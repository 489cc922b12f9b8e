// Skeleton documents: JSON to SkeletonData, with every data error named by file and element.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/skeleton/skeleton_json.h"
#include "platform/skeleton.h"

namespace platform {

using nlohmann::json;

namespace skeleton_json {

// Turns a skeleton JSON document into SkeletonData and stops with a LoadError at the first bad
// element, so a caller gets a complete skeleton or none. The small readers in skeleton_json each
// check one kind of value and also serve the animator's controller parser. SkeletonData::Parse
// reads bones, then slots with their attachments from the default skin, then events, then
// animations. That order matters, because each section turns names into indices or copies taken
// from the lists filled before it. The asset loader reads the file and supplies sprite sheets
// through a lookup callback.
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw LoadError(file + ": " + where + ": " + what);
}

// A missing or null member gives the fallback, while a member of the wrong type is an error. The
// caller should have checked that j is an object, since a lookup in any other JSON value finds
// nothing and would quietly yield the fallback.
float Number(const json& j, const char* key, float fallback, const std::string& file, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_number()) Fail(file, where, std::string("\"") + key + "\" is not a number");
  const double d = it->get<double>();
  if (!std::isfinite(d)) Fail(file, where, std::string("\"") + key + "\" is not finite");
  // A finite double can still be too large for a float: 1e39 passes the check above but exceeds
  // the float maximum of about 3.4e38, and casting it would be undefined.
  if (std::fabs(d) > std::numeric_limits<float>::max()) Fail(file, where, std::string("\"") + key + "\" is out of range");
  return static_cast<float>(d);
}

// A number read into an int (a fraction is cut, as before); out of range is an error, since the
// cast of such a value is undefined.
int IntNumber(const json& j, const char* key, int fallback, const std::string& file, const std::string& where) {
  const double d = Number(j, key, static_cast<float>(fallback), file, where);
  // The limits are computed as doubles, so adding 1 cannot overflow an int. -2147483648 is
  // accepted and 2147483648 is refused.
  if (!(d > std::numeric_limits<int>::min() - 1.0 && d < std::numeric_limits<int>::max() + 1.0))
    Fail(file, where, std::string("\"") + key + "\" is out of the integer range");
  return static_cast<int>(d);
}

// Accepts a hex string or an array. Hex bytes are divided by 255, so "#FF8000" becomes 1, about
// 0.502, 0 with alpha 1; array elements are taken as they are, without scaling.
Color ParseColor(const json& v, const std::string& file, const std::string& where) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    // The length is tested before s[0] is read, and the digit test guards std::stoi below, which
    // would throw its own exception on a pair that is not a number.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#' || s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
      Fail(file, where, "colour \"" + s + "\" is not #RRGGBB or #RRGGBBAA");
    auto byte = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.f; };
    return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
  }
  if (!v.is_array() || v.size() < 3 || v.size() > 4) Fail(file, where, "colour is not [r, g, b] or [r, g, b, a]");
  // Alpha starts at 1, so an array of three elements is opaque.
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < v.size(); i++) {
    if (!v[i].is_number()) Fail(file, where, "colour element is not a number");
    c[i] = v[i].get<float>();
  }
  return {c[0], c[1], c[2], c[3]};
}

// A missing or null curve and "linear" both return the default Curve, so only stepped and Bezier
// keys need to say anything.
Curve ParseCurve(const json& key, const std::string& file, const std::string& where) {
  Curve c;
  auto it = key.find("curve");
  if (it == key.end() || it->is_null()) return c;
  if (it->is_string()) {
    const std::string s = it->get<std::string>();
    if (s == "linear") return c;
    if (s == "stepped") {
      c.type = Curve::Type::Stepped;
      return c;
    }
    Fail(file, where, "unknown curve \"" + s + "\"");
  }
  if (!it->is_array() || it->size() != 4) Fail(file, where, "curve is not \"linear\", \"stepped\" or [cx1, cy1, cx2, cy2]");
  float v[4];
  for (int i = 0; i < 4; i++) {
    if (!(*it)[i].is_number()) Fail(file, where, "curve element is not a number");
    v[i] = (*it)[i].get<float>();
  }
  // With both x control points in 0..1, x never runs backwards along the curve, so each time has
  // one value. The y points are free, which lets a curve overshoot.
  if (v[0] < 0 || v[0] > 1 || v[2] < 0 || v[2] > 1) Fail(file, where, "curve x control points must lie in 0..1");
  c.type = Curve::Type::Bezier;
  c.cx1 = v[0];
  c.cy1 = v[1];
  c.cx2 = v[2];
  c.cy2 = v[3];
  return c;
}

// Checks a key against the one before it; callers pass 0 for the first. Equal times are allowed. A
// missing time counts as 0, so after a key at 0.5 it fails as out of order.
float KeyTime(const json& key, float previous, const std::string& file, const std::string& where) {
  if (!key.is_object()) Fail(file, where, "a key is not an object");
  const float t = Number(key, "time", 0, file, where);
  if (t < 0) Fail(file, where, "negative key time");
  if (t < previous) Fail(file, where, "keys out of time order");
  return t;
}

// Returns the very reference it was given, so a range-for can check and iterate in one expression
// without copying the array.
const json& Array(const json& j, const std::string& file, const std::string& where) {
  if (!j.is_array()) Fail(file, where, "is not an array");
  return j;
}

// An empty array gives an empty list. The animator refuses that for its curves, while skeleton
// timelines accept it. A key without its value member reads as 0.
std::vector<FloatKey> ParseFloatKeys(const json& arr, const char* valueKey, const std::string& file, const std::string& where) {
  std::vector<FloatKey> keys;
  float last = 0;
  for (const auto& k : Array(arr, file, where)) {
    FloatKey key;
    key.time = last = KeyTime(k, last, file, where);
    key.value = Number(k, valueKey, 0, file, where);
    key.curve = ParseCurve(k, file, where);
    keys.push_back(key);
  }
  return keys;
}

}  // namespace skeleton_json

using namespace skeleton_json;

namespace {

// An optional string that is missing or null comes back empty, so callers that test for empty
// treat absent and "" alike.
std::string Str(const json& j, const char* key, const std::string& file, const std::string& where, bool required) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) {
    if (required) Fail(file, where, std::string("missing \"") + key + "\"");
    return {};
  }
  if (!it->is_string()) Fail(file, where, std::string("\"") + key + "\" is not a string");
  return it->get<std::string>();
}

// The fallback fills each missing axis on its own: a scale key with only "x": 2 becomes (2, 1),
// since scale timelines pass {1, 1} and translate timelines pass {0, 0}.
std::vector<Vec2Key> ParseVec2Keys(const json& arr, Vec2 fallback, const std::string& file, const std::string& where) {
  std::vector<Vec2Key> keys;
  float last = 0;
  for (const auto& k : Array(arr, file, where)) {
    Vec2Key key;
    key.time = last = KeyTime(k, last, file, where);
    key.value = {Number(k, "x", fallback.x, file, where), Number(k, "y", fallback.y, file, where)};
    key.curve = ParseCurve(k, file, where);
    keys.push_back(key);
  }
  return keys;
}

// Called with key times from every timeline, so an animation lasts until its latest key.
void Widen(float& duration, float t) { duration = std::max(duration, t); }

}  // namespace

// Returns an index into this slot's own attachments. The -1 for an unknown name is also the value
// attachment keys use for showing nothing, so the parser must tell the two cases apart itself.
int SlotData::FindAttachment(std::string_view n) const {
  for (size_t i = 0; i < attachments.size(); i++)
    if (attachments[i].name == n) return static_cast<int>(i);
  return -1;
}

int SkeletonData::FindBone(std::string_view n) const {
  for (size_t i = 0; i < bones.size(); i++)
    if (bones[i].name == n) return static_cast<int>(i);
  return -1;
}

int SkeletonData::FindSlot(std::string_view n) const {
  for (size_t i = 0; i < slots.size(); i++)
    if (slots[i].name == n) return static_cast<int>(i);
  return -1;
}

const Animation* SkeletonData::FindAnimation(std::string_view n) const {
  for (const auto& a : animations)
    if (a.name == n) return &a;
  return nullptr;
}

// The sheet lookup is used only when the document names an atlas; a skeleton without attachments
// needs neither.
std::shared_ptr<SkeletonData> SkeletonData::Parse(std::string_view text, std::string file, const SheetLookup& sheets) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw LoadError(file + ": not a JSON object");
  auto data = std::make_shared<SkeletonData>();
  data->file = file;

  std::shared_ptr<const SpriteSheet> atlas;
  if (auto s = doc.find("skeleton"); s != doc.end()) {
    if (!s->is_object()) Fail(file, "skeleton", "is not an object");
    data->name = Str(*s, "name", file, "skeleton", false);
    const std::string atlasPath = Str(*s, "atlas", file, "skeleton", false);
    if (!atlasPath.empty()) {
      // An empty lookup function is treated like a sheet that was not found, instead of being
      // called, which would throw std::bad_function_call.
      atlas = sheets ? sheets(atlasPath) : nullptr;
      if (!atlas) Fail(file, "skeleton.atlas", "sprite sheet \"" + atlasPath + "\" not found");
    }
  }

  auto bonesIt = doc.find("bones");
  if (bonesIt == doc.end() || !bonesIt->is_array() || bonesIt->empty()) Fail(file, "bones", "missing or empty");
  for (const auto& b : *bonesIt) {
    BoneData bone;
    // Errors name the bone by position until its name has been read, and by name after that.
    const std::string where = "bones[" + std::to_string(data->bones.size()) + "]";
    if (!b.is_object()) Fail(file, where, "is not an object");
    bone.name = Str(b, "name", file, where, true);
    const std::string at = "bone \"" + bone.name + "\"";
    if (data->FindBone(bone.name) >= 0) Fail(file, at, "duplicate bone name");
    const std::string parent = Str(b, "parent", file, at, false);
    if (!parent.empty()) {
      // Only bones already read can be found, so a parent's index is always lower than its
      // child's. This rules out cycles and self-parenting, and lets code that walks the list in
      // order meet parents first. With "hip" then "spine" under "hip", spine's parent is 0.
      bone.parent = data->FindBone(parent);
      if (bone.parent < 0) Fail(file, at, "unknown parent bone \"" + parent + "\"");
    } else if (!data->bones.empty()) {
      Fail(file, at, "only the first bone may have no parent");
    }
    bone.position = {Number(b, "x", 0, file, at), Number(b, "y", 0, file, at)};
    bone.rotation = Number(b, "rotation", 0, file, at);
    bone.scale = {Number(b, "scaleX", 1, file, at), Number(b, "scaleY", 1, file, at)};
    data->bones.push_back(bone);
  }

  // Points into doc, which stays alive and unchanged until Parse returns.
  const json* skin = nullptr;
  if (auto s = doc.find("skins"); s != doc.end()) {
    if (!s->is_object()) Fail(file, "skins", "is not an object");
    for (auto it = s->begin(); it != s->end(); ++it)
      if (it.key() != "default") Fail(file, "skins." + it.key(), "only the \"default\" skin is supported");
    if (auto d = s->find("default"); d != s->end()) {
      if (!d->is_object()) Fail(file, "skins.default", "is not an object");
      skin = &*d;
    }
  }

  if (auto slotsIt = doc.find("slots"); slotsIt != doc.end()) {
    for (const auto& s : Array(*slotsIt, file, "slots")) {
      SlotData slot;
      const std::string where = "slots[" + std::to_string(data->slots.size()) + "]";
      if (!s.is_object()) Fail(file, where, "is not an object");
      slot.name = Str(s, "name", file, where, true);
      const std::string at = "slot \"" + slot.name + "\"";
      if (data->FindSlot(slot.name) >= 0) Fail(file, at, "duplicate slot name");
      const std::string bone = Str(s, "bone", file, at, true);
      slot.bone = data->FindBone(bone);
      if (slot.bone < 0) Fail(file, at, "unknown bone \"" + bone + "\"");
      if (auto c = s.find("color"); c != s.end()) slot.color = ParseColor(*c, file, at);
      if (skin) {
        // A slot without an entry in the skin simply has no attachments.
        if (auto entries = skin->find(slot.name); entries != skin->end()) {
          if (!entries->is_object()) Fail(file, "skins.default." + slot.name, "is not an object");
          for (auto it = entries->begin(); it != entries->end(); ++it) {
            const std::string aw = "attachment \"" + slot.name + "/" + it.key() + "\"";
            const json& a = it.value();
            if (!a.is_object()) Fail(file, aw, "is not an object");
            AttachmentData att;
            att.name = it.key();
            std::string sprite = Str(a, "sprite", file, aw, false);
            // The attachment's own name doubles as the sprite name when none is given.
            if (sprite.empty()) sprite = att.name;
            if (!atlas) Fail(file, aw, "no atlas to take sprite \"" + sprite + "\" from");
            att.sprite = atlas->Find(sprite);
            if (!att.sprite) Fail(file, aw, "missing image \"" + sprite + "\" in sheet \"" + atlas->path + "\"");
            att.position = {Number(a, "x", 0, file, aw), Number(a, "y", 0, file, aw)};
            att.rotation = Number(a, "rotation", 0, file, aw);
            att.scale = {Number(a, "scaleX", 1, file, aw), Number(a, "scaleY", 1, file, aw)};
            if (auto c = a.find("color"); c != a.end()) att.color = ParseColor(*c, file, aw);
            slot.attachments.push_back(std::move(att));
          }
        }
      }
      const std::string setup = Str(s, "attachment", file, at, false);
      if (!setup.empty()) {
        // The setup attachment is resolved only now because it is an index into the list the skin
        // has just filled. A slot that names one but has no skin entry therefore fails.
        slot.attachment = slot.FindAttachment(setup);
        if (slot.attachment < 0) Fail(file, at, "unknown attachment \"" + setup + "\"");
      }
      data->slots.push_back(std::move(slot));
    }
  }
  // The slot loop looks up skin entries by slot name and would silently pass over an entry for a
  // slot that does not exist; this pass turns such a misspelling into an error.
  if (skin)
    for (auto it = skin->begin(); it != skin->end(); ++it)
      if (data->FindSlot(it.key()) < 0) Fail(file, "skins.default." + it.key(), "unknown slot");

  if (auto ev = doc.find("events"); ev != doc.end()) {
    if (!ev->is_object()) Fail(file, "events", "is not an object");
    for (auto it = ev->begin(); it != ev->end(); ++it) {
      SkeletonEvent e;
      e.name = it.key();
      const std::string at = "event \"" + e.name + "\"";
      if (!it->is_object()) Fail(file, at, "is not an object");
      // These values are the defaults for the event; a key in an animation may override each of
      // them.
      e.intValue = IntNumber(*it, "int", 0, file, at);
      e.floatValue = Number(*it, "float", 0, file, at);
      e.stringValue = Str(*it, "string", file, at, false);
      data->events.push_back(e);
    }
  }

  if (auto anims = doc.find("animations"); anims != doc.end()) {
    if (!anims->is_object()) Fail(file, "animations", "is not an object");
    for (auto it = anims->begin(); it != anims->end(); ++it) {
      Animation anim;
      anim.name = it.key();
      const std::string aw = "animation \"" + anim.name + "\"";
      const json& a = it.value();
      if (!a.is_object()) Fail(file, aw, "is not an object");
      // Unknown groups are refused so that a misspelt one does not just drop its keys.
      for (auto k = a.begin(); k != a.end(); ++k)
        if (k.key() != "bones" && k.key() != "slots" && k.key() != "drawOrder" && k.key() != "events")
          Fail(file, aw, "unknown timeline group \"" + k.key() + "\"");
      if (auto bones = a.find("bones"); bones != a.end()) {
        if (!bones->is_object()) Fail(file, aw + " bones", "is not an object");
        for (auto b = bones->begin(); b != bones->end(); ++b) {
          const std::string bw = aw + " bone \"" + b.key() + "\"";
          Animation::BoneTimelines tl;
          tl.bone = data->FindBone(b.key());
          if (tl.bone < 0) Fail(file, bw, "unknown bone");
          if (!b->is_object()) Fail(file, bw, "is not an object");
          for (auto t = b->begin(); t != b->end(); ++t) {
            const std::string tw = bw + " " + t.key();
            if (t.key() == "rotate") tl.rotate = ParseFloatKeys(*t, "value", file, tw);
            else if (t.key() == "translate") tl.translate = ParseVec2Keys(*t, {0, 0}, file, tw);
            else if (t.key() == "scale") tl.scale = ParseVec2Keys(*t, {1, 1}, file, tw);
            else Fail(file, tw, "unknown bone timeline");
          }
          for (auto& k : tl.rotate) Widen(anim.duration, k.time);
          for (auto& k : tl.translate) Widen(anim.duration, k.time);
          for (auto& k : tl.scale) Widen(anim.duration, k.time);
          anim.bones.push_back(std::move(tl));
        }
      }
      if (auto slots = a.find("slots"); slots != a.end()) {
        if (!slots->is_object()) Fail(file, aw + " slots", "is not an object");
        for (auto s = slots->begin(); s != slots->end(); ++s) {
          const std::string sw = aw + " slot \"" + s.key() + "\"";
          Animation::SlotTimelines tl;
          tl.slot = data->FindSlot(s.key());
          if (tl.slot < 0) Fail(file, sw, "unknown slot");
          if (!s->is_object()) Fail(file, sw, "is not an object");
          // The reference stays valid because no slots are added once animations are being read.
          const SlotData& slot = data->slots[tl.slot];
          for (auto t = s->begin(); t != s->end(); ++t) {
            const std::string tw = sw + " " + t.key();
            // Time order is checked within one timeline; each timeline starts again from 0.
            float last = 0;
            if (t.key() == "attachment") {
              for (const auto& k : Array(*t, file, tw)) {
                AttachmentKey key;
                key.time = last = KeyTime(k, last, file, tw);
                auto n = k.find("name");
                // A missing or null name means that no attachment is shown from this key on. A
                // name that is given but unknown is an error below, although the lookup returns
                // the same -1 for it.
                if (n == k.end() || n->is_null()) {
                  key.attachment = -1;
                } else {
                  if (!n->is_string()) Fail(file, tw, "\"name\" is not a string");
                  key.attachment = slot.FindAttachment(n->get<std::string>());
                  if (key.attachment < 0) Fail(file, tw, "unknown attachment \"" + n->get<std::string>() + "\"");
                }
                tl.attachment.push_back(key);
                Widen(anim.duration, key.time);
              }
            } else if (t.key() == "color") {
              for (const auto& k : Array(*t, file, tw)) {
                ColorKey key;
                key.time = last = KeyTime(k, last, file, tw);
                // Unlike a number, a colour has no fallback: a missing one fails here, and a null
                // one fails in ParseColor.
                auto c = k.find("color");
                if (c == k.end()) Fail(file, tw, "key without \"color\"");
                key.value = ParseColor(*c, file, tw);
                key.curve = ParseCurve(k, file, tw);
                tl.color.push_back(key);
                Widen(anim.duration, key.time);
              }
            } else {
              Fail(file, tw, "unknown slot timeline");
            }
          }
          anim.slots.push_back(std::move(tl));
        }
      }
      if (auto order = a.find("drawOrder"); order != a.end()) {
        float last = 0;
        const std::string dw = aw + " drawOrder";
        for (const auto& k : Array(*order, file, dw)) {
          DrawOrderKey key;
          key.time = last = KeyTime(k, last, file, dw);
          auto o = k.find("order");
          if (o == k.end() || !o->is_array()) Fail(file, dw, "key without an \"order\" array");
          std::vector<bool> seen(data->slots.size());
          for (const auto& n : *o) {
            // Anything but a string maps to -1 and is reported like an unknown slot. The test must
            // come before seen[s], which needs a valid index.
            const int s = n.is_string() ? data->FindSlot(n.get<std::string>()) : -1;
            if (s < 0) Fail(file, dw, "unknown slot " + n.dump());
            if (seen[s]) Fail(file, dw, "slot " + n.dump() + " listed twice");
            seen[s] = true;
            key.order.push_back(s);
          }
          // No slot is listed twice, so an equal count proves that the order is a full
          // permutation. With three slots, naming the third, first and second stores 2, 0, 1.
          if (key.order.size() != data->slots.size()) Fail(file, dw, "the order does not list every slot");
          anim.drawOrder.push_back(std::move(key));
          Widen(anim.duration, key.time);
        }
      }
      if (auto events = a.find("events"); events != a.end()) {
        float last = 0;
        const std::string ew = aw + " events";
        for (const auto& k : Array(*events, file, ew)) {
          EventKey key;
          key.time = last = KeyTime(k, last, file, ew);
          const std::string name = Str(k, "name", file, ew, true);
          auto decl = std::find_if(data->events.begin(), data->events.end(), [&](const SkeletonEvent& e) { return e.name == name; });
          if (decl == data->events.end()) Fail(file, ew, "unknown event \"" + name + "\"");
          // Starts from the declared event and then overrides what the key gives: declared int 5
          // and float 0.5 with a key saying "int": 7 yields 7 and 0.5.
          key.event = *decl;
          key.event.intValue = IntNumber(k, "int", decl->intValue, file, ew);
          key.event.floatValue = Number(k, "float", decl->floatValue, file, ew);
          // Tested by presence, not by emptiness, so a key can replace the declared string with an
          // empty one. A null string also empties it, whereas a null int or float keeps the
          // declared value.
          if (k.contains("string")) key.event.stringValue = Str(k, "string", file, ew, false);
          anim.events.push_back(std::move(key));
          // Events lengthen the animation too: with the last pose key at 0.5 and an event at 0.8,
          // the duration is 0.8.
          Widen(anim.duration, key.time);
        }
      }
      data->animations.push_back(std::move(anim));
    }
  }
  return data;
}

std::vector<std::string> AssetLoader<SkeletonData>::Extensions() { return {".json"}; }

// Errors from reading and parsing both carry the file system path. The atlas named in the document
// is loaded through Resources while the skeleton itself is still loading, so a missing sheet makes
// this load fail.
std::shared_ptr<SkeletonData> AssetLoader<SkeletonData>::Load(const std::filesystem::path& file, const std::string& logicalPath) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  (void)logicalPath;
  return SkeletonData::Parse(ss.str(), file.string(), [](std::string_view path) -> std::shared_ptr<const SpriteSheet> {
    return Resources::Load<SpriteSheet>(path);
  });
}

}  // namespace platform
