/*
 * Keeps one persistent, initially inactive emitter per SoundID and plays sounds either on it or on
 * a pooled copy of its template. Playing goes through Emitter(), which returns the existing source
 * or builds one, so the template map is filled before a copy is spawned from it. Levels go to the
 * mixer's exposed parameters, set directly in decibels or by the on/off hooks that the constructor
 * installs in PrefsMgr and the destructor removes.
 */
#include "audio/AudioMgr.h"

#include <stdexcept>

#include "core/GameMgr.h"
#include "data/PrefsMgr.h"
#include "platform/frame.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "resources/SimplePool.h"

namespace VantorFramework {

namespace {
platform::AudioSource* FindSource(platform::GameObject& go) { return go.GetComponentInChildren<platform::AudioSource>(true); }

// Looked up at each call, so the preference hooks hold no manager pointer of their own and do
// nothing while there is no GameMgr.
AudioMgr* LiveManager() { return GameMgr::instance ? GameMgr::instance->audioMgr : nullptr; }
}  // namespace

AudioMgr::AudioMgr(GameMgr* gm) : gameMgr(gm), IDMixer_music("MusicVolume"), IDMixer_sound("SoundVolume") {
  mainMixed = platform::Resources::Load<platform::AudioMixer>("MainMixed");
  // Runs before the hooks are set: when a template throws here the destructor does not run, and no
  // hook would be cleared.
  Init();
  // The switches apply only while the game's root component exists.
  PrefsMgr::onSoundChanged = [](bool on) {
    if (auto* m = LiveManager()) m->SoundOn(on);
  };
  PrefsMgr::onMusicChanged = [](bool on) {
    if (auto* m = LiveManager()) m->MusicOn(on);
  };
}

AudioMgr::~AudioMgr() {
  // The hooks are static and outlive this object, so they are emptied with it.
  PrefsMgr::onSoundChanged = nullptr;
  PrefsMgr::onMusicChanged = nullptr;
}

platform::AudioSource& AudioMgr::CreateEmitter(SoundID id) {
  const std::string& path = AudioConfig::PathOf(id);
  auto prefab = platform::Resources::LoadPrefab(path);
  if (!prefab) throw platform::LoadError("AudioMgr: no sound template \"" + path + "\"");
  platform::GameObject& go = platform::Instantiate(*prefab);
  platform::AudioSource* src = FindSource(go);
  if (!src) {
    // The instance is already in the world, so it is destroyed before the throw rather than left
    // behind without an owner.
    go.world().Destroy(go);
    throw platform::LoadError("AudioMgr: the sound template \"" + path + "\" has no AudioSource");
  }
  // The emitter survives scene loads and stays inactive until a play method activates it.
  go.SetDontDestroyOnLoad(true);
  go.SetActive(false);
  src->SetVoiceLogTag({-1, path, 0});
  templates_[id] = prefab;
  dictAudiosource[id] = src;
  return *src;
}

platform::AudioSource& AudioMgr::Emitter(SoundID id) {
  // A key can remain while its reference yields null; CreateEmitter then replaces the entry.
  if (auto it = dictAudiosource.find(id); it != dictAudiosource.end())
    if (auto* src = it->second.get()) return *src;
  return CreateEmitter(id);
}

void AudioMgr::Init() {
  dictAudiosource.clear();
  for (auto& [id, path] : AudioConfig::dictAudioPaths()) CreateEmitter(id);
}

void AudioMgr::SetLevel(const std::string& parameter, float decibels) {
  if (!mainMixed) throw std::logic_error("AudioMgr: the mixer \"MainMixed\" is not loaded; cannot set " + parameter);
  if (!mainMixed->SetFloat(parameter, decibels))
    throw std::logic_error("AudioMgr: the mixer has no exposed parameter \"" + parameter + "\"");
}

void AudioMgr::MusicVolume(float value) {
  // With the limit at -50, a value of -50 or -60 becomes -90, while -49 passes unchanged; nothing
  // is clamped at the upper end.
  SetLevel(IDMixer_music, value <= AudioConfig::MIN_MUSIC_VOLUME ? AudioConfig::VOLUME_OFF : value);
}

void AudioMgr::SoundVolume(float value) {
  SetLevel(IDMixer_sound, value <= AudioConfig::MIN_SFX_VOLUME ? AudioConfig::VOLUME_OFF : value);
}

void AudioMgr::MusicOn(bool on) { SetLevel(IDMixer_music, on ? 0.f : AudioConfig::VOLUME_OFF); }

void AudioMgr::SoundOn(bool on) { SetLevel(IDMixer_sound, on ? 0.f : AudioConfig::VOLUME_OFF); }

void AudioMgr::PlaySound(SoundID soundId, bool ignoreDuplicate) {
  // Called first in both modes, because it guarantees the templates_ entry that at() reads below.
  platform::AudioSource& emitter = Emitter(soundId);
  if (ignoreDuplicate) {
    emitter.gameObject().SetActive(true);
    emitter.Play();
    return;
  }
  platform::GameObject& copy = SimplePool::Spawn(templates_.at(soundId), {0, 0, 0}, 0);
  platform::AudioSource* src = FindSource(copy);
  if (!src) return;
  src->SetVoiceLogTag({-1, AudioConfig::PathOf(soundId), 0});
  src->Play();
  const uint64_t serial = nextCopySerial_++;
  // The pool can hand the same slot out again before the delayed call runs. If slot 7 holds play 1
  // and is respawned as play 2, the call for play 1 finds serial 2 and returns, leaving the newer
  // sound playing.
  copySerial_[copy.id().index] = serial;
  const platform::ObjectId id = copy.id();
  const float length = emitter.clip() ? emitter.clip()->length() : 0.f;
  // A copy despawned and reused meanwhile belongs to a later play: leave it alone.
  platform::Tweens::DelayedCall(length, [this, id, serial] {
    auto it = copySerial_.find(id.index);
    if (it == copySerial_.end() || it->second != serial) return;
    copySerial_.erase(it);
    if (auto* go = platform::World::Current().Get(id)) SimplePool::Despawn(*go, false);
  });
}

void AudioMgr::PlaySoundLoop(SoundID soundId, float timePlay) {
  platform::AudioSource& emitter = Emitter(soundId);
  emitter.gameObject().SetActive(true);
  emitter.Play();
  // Stops by id, so the emitter is looked up again when the time is up instead of being held by
  // pointer.
  auto stop = [this, soundId] { StopSound(soundId); };
  if (gameMgr) {
    gameMgr->DelayAction(timePlay, stop);
  } else {
    platform::RunAfterRealtime(timePlay, stop);
  }
}

void AudioMgr::StopSound(SoundID soundId) {
  auto it = dictAudiosource.find(soundId);
  if (it == dictAudiosource.end()) return;
  if (auto* src = it->second.get()) src->Stop();
}

platform::AudioSource& AudioMgr::GetAudioSource(SoundID soundId) {
  auto it = dictAudiosource.find(soundId);
  if (it == dictAudiosource.end() || !it->second)
    throw std::out_of_range("AudioMgr: no emitter for SoundID " + std::to_string(static_cast<int>(soundId)));
  return *it->second;
}

void AudioMgr::LoadAudioSync(std::function<void()> callbackLoadDone) {
  // All ids are checked before the first emitter is made, so a throw leaves the map as it was.
  for (auto& [id, path] : AudioConfig::dictAudioPaths())
    if (dictAudiosource.count(id))
      throw std::logic_error("AudioMgr.LoadAudioSync: \"" + path + "\" already has an emitter");
  for (auto& [id, path] : AudioConfig::dictAudioPaths()) CreateEmitter(id);
  if (callbackLoadDone) callbackLoadDone();
}

void AudioMgr::LoadAudioAsync(std::function<void()> callbackLoadDone) {
  // Stored before the counter, since setting the counter to 0 calls it at once.
  callbackLoadAsyncDone = std::move(callbackLoadDone);
  MaxObjectLoadAsync(static_cast<int>(AudioConfig::dictAudioPaths().size()));
}

void AudioMgr::MaxObjectLoadAsync(int value) {
  _maxojectloadasync = value;
  if (value == 0 && callbackLoadAsyncDone) callbackLoadAsyncDone();
}

}  // namespace VantorFramework
