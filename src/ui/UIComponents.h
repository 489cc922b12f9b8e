#pragma once
// Template names of the screen components of this folder.

namespace VantorFramework {
/// Registers PopupText (and the other screens of src/ui as they come) for templates.
void RegisterUIComponents();
}  // namespace VantorFramework
