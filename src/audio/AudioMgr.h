#pragma once
// The audio manager: the music and sound levels of the mixer "MainMixed" and one persistent
// emitter per SoundID, played on itself or on pooled copies that return after their clip.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "audio/AudioConfig.h"
#include "audio/SoundID.h"
#include "platform/audio.h"
#include "platform/resources.h"

namespace VantorFramework {

class GameMgr;

class AudioMgr {
 public:
  /// Loads "MainMixed" (empty when missing), builds the emitters and hooks the preference
  /// switches. A missing or malformed sound template throws LoadError.
  explicit AudioMgr(GameMgr* gameMgr);
  ~AudioMgr();
  AudioMgr(const AudioMgr&) = delete;
  AudioMgr& operator=(const AudioMgr&) = delete;

  GameMgr* gameMgr = nullptr;
  /// The single emitter of each sound.
  std::map<SoundID, platform::ComponentRef<platform::AudioSource>> dictAudiosource;
  std::shared_ptr<platform::AudioMixer> mainMixed;
  std::string IDMixer_music;
  std::string IDMixer_sound;
  std::function<void()> callbackLoadAsyncDone;

  /// Creates every emitter of AudioConfig::dictAudioPaths in order.
  void Init();
  /// Music level in dB; MIN_MUSIC_VOLUME or lower is VOLUME_OFF. Throws std::logic_error
  /// without a mixer.
  void MusicVolume(float value);
  /// Sound level in dB; MIN_SFX_VOLUME or lower is VOLUME_OFF.
  void SoundVolume(float value);
  /// 0 dB when on, VOLUME_OFF when off.
  void MusicOn(bool on);
  void SoundOn(bool on);
  /// With ignoreDuplicate the emitter itself plays (restarting); otherwise a pooled copy
  /// plays and returns to the pool after the clip's length on the game clock.
  void PlaySound(SoundID soundId, bool ignoreDuplicate);
  /// Plays the emitter and stops it after `timePlay` seconds of wall clock.
  void PlaySoundLoop(SoundID soundId, float timePlay);
  /// Stops the emitter if it exists.
  void StopSound(SoundID soundId);
  /// The emitter; throws std::out_of_range when there is none.
  platform::AudioSource& GetAudioSource(SoundID soundId);
  /// The loading pass of Init on an empty map, then `callbackLoadDone`; throws
  /// std::logic_error (and changes nothing) when an emitter already exists.
  void LoadAudioSync(std::function<void()> callbackLoadDone);
  /// Stores the callback and sets MaxObjectLoadAsync to the number of paths.
  void LoadAudioAsync(std::function<void()> callbackLoadDone);
  int MaxObjectLoadAsync() const { return _maxojectloadasync; }
  /// Stores the counter; at 0 calls callbackLoadAsyncDone when set.
  void MaxObjectLoadAsync(int value);

 private:
  platform::AudioSource& CreateEmitter(SoundID id);
  platform::AudioSource& Emitter(SoundID id);
  void SetLevel(const std::string& parameter, float decibels);

  int _maxojectloadasync = 0;
  std::map<SoundID, platform::PrefabPtr> templates_;
  std::map<uint32_t, uint64_t> copySerial_;  // pooled copy slot -> its current play
  uint64_t nextCopySerial_ = 1;
};

}  // namespace VantorFramework
