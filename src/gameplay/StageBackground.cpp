/*
 * On activation, joins the authored prefix and a mode number into a resource path and swaps the
 * sprite.
 */
#include "gameplay/StageBackground.h"

#include "core/GeneralVariables.h"
#include "platform/render2d.h"
#include "platform/resources.h"

void StageBackground::Deserialize(platform::Fields& fields) { fields.Read("spritePrefix", spritePrefix); }

void StageBackground::OnActivate() {
  auto* renderer = gameObject().GetComponent<platform::SpriteRenderer>();
  if (!renderer) return;
  // Sprite numbers are one above the stored value: modeSelected 2 gives "Sprites/bg_mode3" with
  // the default prefix.
  const int mode = static_cast<int>(VantorFramework::GeneralVariables::modeSelected) + 1;
  // A mode without its own background keeps the authored one.
  if (auto sprite = platform::LoadSprite(spritePrefix + std::to_string(mode))) renderer->sprite = sprite;
}
