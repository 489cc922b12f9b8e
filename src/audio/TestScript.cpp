/*
 * When G goes down, seeks this object's source to half its clip, 1.5 s into a 3 s one, and plays.
 */
#include "audio/TestScript.h"

#include "platform/audio.h"
#include "platform/input.h"

void TestScript::OnUpdate() {
  if (platform::Input::GetKeyDown(platform::KeyCode::G)) PlayAtMiddleSound();
}

void TestScript::PlayAtMiddleSound() {
  auto* src = gameObject().GetComponent<platform::AudioSource>();
  if (!src || !src->clip()) return;
  src->SetTime(src->clip()->length() / 2);
  src->Play();
}
