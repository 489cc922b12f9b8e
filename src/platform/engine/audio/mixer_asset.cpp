// The mixer asset: groups and exposed decibel parameters, bound to the engine's mixer.
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/audio.h"
#include "platform/engine/audio/audio_internal.h"

namespace platform {
namespace {

// Parses a mixer description from JSON into a list of groups and a list of exposed parameters,
// then mirrors both into an engine's mixer. Binding is lazy: loading, asking a group for its index
// and setting a parameter each go through EnsureBound, which follows the calling thread's engine.
// The asset keeps the decibel values itself, so they can be applied again on another engine. A
// group index of 0 means the group holds no mixer slot of its own.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw LoadError("mixer '" + path + "': " + what);
}

// Limits to -80..20 dB: 25 becomes 20 and -100 becomes -80. The negated comparison is what catches
// NaN, since every ordered comparison with NaN is false.
float ClampDb(float db) {
  if (!(db >= -80.f)) return -80.f;  // also NaN
  return std::min(db, 20.f);
}

}  // namespace

std::shared_ptr<AudioMixer> AudioMixer::FromJson(std::string_view json, const std::string& path) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json);
  } catch (const std::exception& e) {
    Fail(path, std::string("not valid JSON: ") + e.what());
  }
  if (!doc.is_object()) Fail(path, "the document must be an object");
  std::shared_ptr<AudioMixer> m(new AudioMixer());
  // The default name is the part after the last slash, extension included: "audio/main.json" gives
  // "main.json". A "name" field replaces it.
  m->name_ = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  // Runs parallel to groups_: volumes[i] belongs to groups_[i], so both must be appended together.
  std::vector<float> volumes;
  for (auto& [key, value] : doc.items())
    if (key != "groups" && key != "exposed" && key != "name") Fail(path, "unknown field \"" + key + "\"");
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) Fail(path, "\"name\" must be a string");
    m->name_ = doc["name"].get<std::string>();
  }
  if (!doc.contains("groups") || !doc["groups"].is_array() || doc["groups"].empty())
    Fail(path, "\"groups\" must be a non-empty array");
  int i = 0;
  for (auto& g : doc["groups"]) {
    const std::string where = "groups[" + std::to_string(i++) + "]";
    if (!g.is_object()) Fail(path, where + " must be an object");
    for (auto& [key, value] : g.items())
      if (key != "name" && key != "parent" && key != "volume") Fail(path, where + ": unknown field \"" + key + "\"");
    if (!g.contains("name") || !g["name"].is_string() || g["name"].get<std::string>().empty())
      Fail(path, where + ": \"name\" must be a non-empty string");
    auto group = std::make_unique<AudioMixerGroup>();
    group->name_ = g["name"].get<std::string>();
    group->mixer_ = m.get();
    // Checked before this group joins groups_, so the search sees only earlier entries.
    if (m->FindGroup(group->name_)) Fail(path, where + ": duplicate group \"" + group->name_ + "\"");
    if (g.contains("parent")) {
      if (!g["parent"].is_string()) Fail(path, where + ": \"parent\" must be a string");
      // A parent must already be listed, which rules out cycles and self-parenting and lets Bind
      // allocate parents before their children in one pass.
      group->parent_ = m->FindGroup(g["parent"].get<std::string>());
      if (!group->parent_)
        Fail(path, where + ": parent \"" + g["parent"].get<std::string>() + "\" is not a group listed before it");
    }
    float volume = 0;
    if (g.contains("volume")) {
      if (!g["volume"].is_number()) Fail(path, where + ": \"volume\" must be a number (dB)");
      volume = g["volume"].get<float>();
    }
    volumes.push_back(volume);
    m->groups_.push_back(std::move(group));
  }
  if (doc.contains("exposed")) {
    if (!doc["exposed"].is_object()) Fail(path, "\"exposed\" must be an object of parameter: group");
    for (auto& [key, value] : doc["exposed"].items()) {
      if (!value.is_string()) Fail(path, "exposed \"" + key + "\" must name a group");
      AudioMixerGroup* g = m->FindGroup(value.get<std::string>());
      if (!g) Fail(path, "exposed \"" + key + "\" names unknown group \"" + value.get<std::string>() + "\"");
      // Finds the group's position to read its starting volume; the loop ends because g came from
      // groups_.
      size_t index = 0;
      while (m->groups_[index].get() != g) ++index;
      m->exposed_.push_back({key, g, volumes[index]});
    }
  }
  // Must precede EnsureBound, as Bind reads volumes_ by group position.
  m->volumes_ = std::move(volumes);
  m->EnsureBound();  // a load on a thread without an engine binds at first use
  return m;
}

AudioMixer::~AudioMixer() {
  if (boundTo_) boundTo_->impl().UnbindMixer(*this);
}

// Returns false when this thread has no engine or its audio has ended; otherwise the audio engine
// is created if needed. Moving to a different engine releases the old binding first, because group
// indices belong to one mixer.
bool AudioMixer::EnsureBound() {
  AudioEngine* engine = detail::EngineAudio(Engine::CurrentOrNull(), true);
  if (!engine) return false;
  if (engine == boundTo_) return true;
  if (boundTo_) boundTo_->impl().UnbindMixer(*this);
  boundTo_ = engine;
  engine->impl().BindMixer(*this);
  return true;
}

// Drops the binding without calling the mixer. With boundTo_ null the destructor has nothing to
// unbind, and the next EnsureBound binds afresh.
void AudioMixer::Forget() {
  boundTo_ = nullptr;
  for (auto& g : groups_) g->index_ = 0;
}

int AudioMixerGroup::index() const {
  mixer_->EnsureBound();
  return index_;
}

void AudioMixer::Bind(Mixer& mixer) {
  for (size_t i = 0; i < groups_.size(); ++i) {
    AudioMixerGroup& g = *groups_[i];
    g.index_ = mixer.AllocateGroup(g.parent_ ? g.parent_->index_ : 0);
    // When allocation fails the group falls back to index 0 and its volume is skipped, so index
    // 0's own volume stays untouched. Its children are then allocated under 0 too.
    if (g.index_ < 0) {
      g.index_ = 0;
      continue;
    }
    mixer.SetGroupVolume(g.index_, ClampDb(volumes_[i]), false);
  }
  // Runs after the file volumes so that current parameter values win, including ones set while
  // unbound. If two parameters expose one group, the later entry decides.
  for (auto& e : exposed_)
    if (e.group->index_ > 0) mixer.SetGroupVolume(e.group->index_, ClampDb(e.value), false);
}

void AudioMixer::Unbind(Mixer& mixer) {
  for (auto& g : groups_)
    if (g->index_ > 0) mixer.FreeGroup(g->index_);
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
  for (auto& e : exposed_)
    if (e.name == parameter) {
      // Stored unclamped, before binding: after SetFloat with 30, GetFloat gives 30 while the
      // mixer receives 20. Without an engine the value waits here for Bind, and the call still
      // returns true.
      e.value = decibels;
      if (EnsureBound() && e.group->index_ > 0)
        boundTo_->mixer().SetGroupVolume(e.group->index_, ClampDb(decibels));
      return true;
    }
  return false;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& out) const {
  for (auto& e : exposed_)
    if (e.name == parameter) {
      out = e.value;
      return true;
    }
  return false;
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view groupName) const {
  for (auto& g : groups_)
    if (g->name_ == groupName) return g.get();
  return nullptr;
}

std::vector<std::string> AssetLoader<AudioMixer>::Extensions() { return {".json"}; }

std::shared_ptr<AudioMixer> AssetLoader<AudioMixer>::Load(const std::filesystem::path& file,
                                                          const std::string& logicalPath) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LoadError("mixer '" + logicalPath + "': cannot open " + file.string());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return AudioMixer::FromJson(text, logicalPath);
}

}  // namespace platform
