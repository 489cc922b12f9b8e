// The state-machine animator: controller documents and playback on the game clock.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/animator.h"
#include "platform/engine/skeleton/skeleton_json.h"
#include "platform/frame.h"

namespace platform {

using nlohmann::json;
using namespace skeleton_json;

// Reads animator controller documents and plays them on a tree of game objects. Parse turns the
// JSON into named states with curves and refuses broken links, so a next state followed during
// playback exists. Play selects a state, Bind resolves its curve paths to objects and ApplyPose
// writes the values for the current time, while Advance moves that time and handles loops and
// transitions. The current state and the bindings point into the controller, so both are dropped
// when another one is set.
const AnimatorState* AnimatorController::Find(std::string_view name) const {
  for (const auto& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text, std::string file) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw LoadError(file + ": not a JSON object");
  auto c = std::make_shared<AnimatorController>();
  c->file = file;
  auto states = doc.find("states");
  if (states == doc.end() || !states->is_object() || states->empty()) Fail(file, "states", "missing or empty");
  // The JSON library iterates object members in key order, so states end up sorted by name, not in
  // document order. Keys are unique, which is why no duplicate check is needed here.
  for (auto it = states->begin(); it != states->end(); ++it) {
    AnimatorState st;
    st.name = it.key();
    const std::string sw = "state \"" + st.name + "\"";
    const json& s = it.value();
    if (!s.is_object()) Fail(file, sw, "is not an object");
    st.length = Number(s, "length", 0, file, sw);
    if (st.length < 0) Fail(file, sw, "negative length");
    if (auto l = s.find("loop"); l != s.end()) {
      if (!l->is_boolean()) Fail(file, sw, "\"loop\" is not a bool");
      st.loop = l->get<bool>();
    }
    if (auto n = s.find("next"); n != s.end() && !n->is_null()) {
      if (!n->is_string()) Fail(file, sw, "\"next\" is not a string");
      st.next = n->get<std::string>();
    }
    if (auto curves = s.find("curves"); curves != s.end()) {
      for (const auto& cv : Array(*curves, file, sw + " curves")) {
        AnimatorCurve curve;
        const std::string cw = sw + " curve " + std::to_string(st.curves.size());
        if (!cv.is_object()) Fail(file, cw, "is not an object");
        auto path = cv.find("path");
        if (path != cv.end() && !path->is_string()) Fail(file, cw, "\"path\" is not a string");
        // Without a path the curve drives the animator's own object, because Bind starts there and
        // has no steps to walk.
        if (path != cv.end()) curve.path = path->get<std::string>();
        auto prop = cv.find("property");
        if (prop == cv.end() || !prop->is_string()) Fail(file, cw, "missing \"property\"");
        static const std::pair<const char*, AnimatorCurve::Property> names[] = {
            {"position.x", AnimatorCurve::Property::PositionX}, {"position.y", AnimatorCurve::Property::PositionY},
            {"rotationZ", AnimatorCurve::Property::RotationZ},   {"scale.x", AnimatorCurve::Property::ScaleX},
            {"scale.y", AnimatorCurve::Property::ScaleY},        {"color.a", AnimatorCurve::Property::ColorA}};
        bool found = false;
        for (const auto& [n, p] : names)
          if (*prop == n) {
            curve.property = p;
            found = true;
          }
        if (!found) Fail(file, cw, "unknown property " + prop->dump());
        auto keys = cv.find("keys");
        if (keys == cv.end()) Fail(file, cw, "missing \"keys\"");
        curve.keys = ParseFloatKeys(*keys, "value", file, cw);
        if (curve.keys.empty()) Fail(file, cw, "no keys");
        st.curves.push_back(std::move(curve));
      }
    }
    c->states.push_back(std::move(st));
  }
  // Links are checked only after all states are read, so a state may name one that comes later, or
  // itself.
  for (const auto& st : c->states)
    if (!st.next.empty() && !c->Find(st.next)) Fail(file, "state \"" + st.name + "\"", "unknown next state \"" + st.next + "\"");
  if (auto d = doc.find("defaultState"); d != doc.end()) {
    if (!d->is_string() || !c->Find(d->get<std::string>())) Fail(file, "defaultState", "not a state of this controller");
    c->defaultState = d->get<std::string>();
  } else {
    // The first state by name wins: with "walk" and "idle" and no defaultState, the default is
    // "idle".
    c->defaultState = c->states.front().name;
  }
  return c;
}

std::vector<std::string> AssetLoader<AnimatorController>::Extensions() { return {".json"}; }

std::shared_ptr<AnimatorController> AssetLoader<AnimatorController>::Load(const std::filesystem::path& file, const std::string&) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError(file.string() + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return AnimatorController::Parse(ss.str(), file.string());
}

// Both the current state and the bindings hold pointers into the old controller, so they must go
// with it. Nothing plays afterwards until Play is called.
void Animator::SetController(AnimatorControllerPtr controller) {
  controller_ = std::move(controller);
  current_ = nullptr;
  bindings_.clear();
}

void Animator::Deserialize(Fields& f) {
  std::string path;
  f.Read("controller", path);
  if (!path.empty()) {
    auto c = Resources::Load<AnimatorController>(path);
    if (!c) throw LoadError(f.Where() + ": controller \"" + path + "\" not found");
    SetController(c);
  }
  f.Read("state", startState_);
  // This needs the controller set above. Without one the name is left unchecked, and OnCreate does
  // not play it either.
  if (!startState_.empty() && controller_ && !controller_->Find(startState_))
    throw LoadError(f.Where() + ": state \"" + startState_ + "\" not in " + controller_->file);
  f.Read("speed", speed);
  Color t = tint_;
  f.Read("tint", t);
  // tintSet_ is raised only when the field is present; otherwise OnCreate leaves the renderers'
  // own colours alone.
  if (f.Has("tint")) {
    tint_ = t;
    tintSet_ = true;
  }
}

void Animator::OnCreate() {
  // The tint goes first because it overwrites whole colours; the pose applied by Play can then set
  // the alpha of renderers that have an alpha curve.
  if (tintSet_) ApplyTint();
  if (controller_) Play(startState_.empty() ? controller_->defaultState : startState_);
}

void Animator::OnUpdate() {
  if (!current_) return;
  Advance(Time::deltaTime() * speed);
  // A pose may hold still for a while inside a state; the state's time runs on.
  if (speed != 0 && (current_->loop || !current_->next.empty() || time_ < current_->length)) RequestFrameIn(0);
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (layer != 0) throw std::out_of_range("only layer 0 is supported");
  const AnimatorState* s = controller_ ? controller_->Find(state) : nullptr;
  if (!s) throw std::out_of_range("animator: no state \"" + std::string(state) + "\"");
  current_ = s;
  // The time is a fraction of the state's length: 0.25 in a 2 second state starts at 0.5 seconds.
  time_ = normalizedTime * s->length;
  Bind();
  ApplyPose();
}

void Animator::Bind() {
  bindings_.clear();
  if (!current_) return;
  for (const auto& c : current_->curves) {
    Transform* t = &transform();
    size_t start = 0;
    const std::string& p = c.path;
    // Takes one path part per turn: "body/arm" finds "body" under this object, then "arm" under
    // that. A failed step leaves t null and ends the walk.
    while (t && start < p.size()) {
      const size_t slash = p.find('/', start);
      const std::string_view part = std::string_view(p).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      t = t->Find(part);
      start = slash == std::string::npos ? p.size() : slash + 1;
    }
    // A curve whose object is missing animates nothing, like an unbound property.
    if (t) bindings_.push_back({&c, t->gameObject().id()});
  }
}

void Animator::Advance(float seconds) {
  if (!current_) return;
  time_ += seconds;
  // A state of length 0 skips all of this, which also keeps fmod from dividing by zero; its time
  // simply keeps growing.
  if (current_->length > 0 && time_ >= current_->length) {
    if (current_->loop) {
      time_ = std::fmod(time_, current_->length);
    } else if (!current_->next.empty()) {
      // The old state is posed at its exact end first, so properties the next state does not
      // animate rest at their final values. With length 1 and time 1.25, the next state starts at
      // 0.25. One call makes at most one transition, and the carried time is capped at the new
      // state's length.
      const float over = time_ - current_->length;
      time_ = current_->length;
      ApplyPose();
      Play(current_->next);
      time_ = std::min(over, current_->length);
    } else {
      time_ = current_->length;
    }
  }
  ApplyPose();
}

void Animator::ApplyPose() {
  for (const auto& b : bindings_) {
    GameObject* go = GetObject(b.target);
    if (!go) continue;
    const float v = Evaluate(b.curve->keys, time_);
    Transform& t = go->transform();
    switch (b.curve->property) {
      case AnimatorCurve::Property::PositionX: t.localPosition.x = v; break;
      case AnimatorCurve::Property::PositionY: t.localPosition.y = v; break;
      case AnimatorCurve::Property::RotationZ: t.localEulerAngles.z = v; break;
      case AnimatorCurve::Property::ScaleX: t.localScale.x = v; break;
      case AnimatorCurve::Property::ScaleY: t.localScale.y = v; break;
      case AnimatorCurve::Property::ColorA:
        // The curve scales the tint's alpha instead of replacing it: tint alpha 0.5 and curve
        // value 0.5 give 0.25. The other colour channels are untouched.
        if (auto* r = go->GetComponent<SpriteRenderer>()) r->color.a = tint_.a * v;
        break;
    }
  }
}

void Animator::SetTint(Color tint) {
  tint_ = tint;
  tintSet_ = true;
  ApplyTint();
}

void Animator::ApplyTint() {
  std::vector<SpriteRenderer*> renderers;
  gameObject().GetComponentsInChildren(renderers, true);
  for (auto* r : renderers) r->color = tint_;
}

}  // namespace platform
