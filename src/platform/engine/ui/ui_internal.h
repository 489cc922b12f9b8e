#pragma once
// Internals of the UI: layout state shared by drawing, hit testing and layout groups.
#include "platform/ui.h"

namespace platform {

/// The rectangle of a UI object in its own units after the last layout, or nullptr.
const LocalRect* FindLocalRect(const Transform& t);
/// Sets the size of a content-fitting layout group's rectangle before it is solved.
void FitContent(LayoutGroup& group, Transform& t, const LocalRect& parentRect);
/// Forgets every laid-out rectangle (a new world).
void ResetLayoutState();
/// Canvases in drawing order (bottom first) and the walk of one canvas with its clipping.
std::vector<Canvas*> CanvasesInDrawOrder();

}  // namespace platform
