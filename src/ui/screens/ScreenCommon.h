#pragma once
// Small helpers every screen uses: the button click sound and showing or hiding named parts.
#include <functional>
#include <string_view>

#include "platform/scene.h"

namespace VantorFramework {
class GameMgr;
}

namespace screens {

/// The running GameMgr; throws when the start-up has not run.
VantorFramework::GameMgr& Game();
/// The button click sound (nothing when the audio manager is not built).
void PlayClick();
/// Attaches `onClick`, preceded by the click sound, to the Button of the descendant `name`.
/// A missing descendant or button throws, naming it.
void OnClick(const platform::Transform& root, std::string_view name, std::function<void()> onClick);
/// The object of an id in the current world, or nullptr.
platform::GameObject* Object(platform::ObjectId id);
/// Activates or deactivates the object of `id`, when it exists.
void SetActive(platform::ObjectId id, bool on);
/// Whether the object of `id` exists and is active itself.
bool IsActive(platform::ObjectId id);
/// The direct child `name` of `parent`'s object, or a null id.
platform::ObjectId Child(platform::ObjectId parent, std::string_view name);
/// The descendant `name` (recursive search); throws naming it and the screen when missing.
platform::ObjectId Require(const platform::Transform& root, std::string_view name);

}  // namespace screens

namespace screens {
/// A popup that stops the game clock while shown takes a hold; the clock runs again when the
/// last hold is released, so two such popups over each other never restart it early. The
/// first hold pauses the stage's sounds and the last release plays them on.
void HoldClock();
/// Releases one hold; the last one sets the time scale back to 1. Returns true for the last.
bool ReleaseClock();
/// Holds still taken (0 when no clock-stopping popup is shown).
int ClockHolds();
}  // namespace screens

#include "ui/UIName.h"
namespace screens {
/// Shows a screen through the popup manager and settles its place: a pooled instance that was
/// moved by the pool while hidden would otherwise be taken by the layout as moved on purpose.
platform::GameObject& Show(UIName name, CanvasType canvas);
}  // namespace screens
