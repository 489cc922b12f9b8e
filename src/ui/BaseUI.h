#pragma once
// The base of every screen and popup: the order a screen sets itself up in when its object
// is created, and a few layout measures from conventionally named children.
#include "platform/math.h"
#include "platform/scene.h"

namespace VantorFramework {

/// A screen's root component. Everything a screen does once belongs in the creation
/// template (OnCreate); everything it does on each showing belongs in OnActivate.
class BaseUI : public platform::Component {
 public:
  BaseUI() = default;

  /// The descendant "content", if any.
  platform::ObjectId rectContent;
  /// Anchored y of the direct child "roof" minus that of "floor" (0 without "floor").
  float heightPopup = 0;
  /// Anchored y of the direct child "roof" (0 without "floor").
  float roofAnchorPosY = 0;
  /// A reference canvas height for derived screens.
  float canvasHeight = 2500;
  /// The descendant "header", if any.
  platform::ObjectId rectHeader;
  /// The descendant "footer", if any.
  platform::ObjectId rectFooter;
  /// The footer's anchored position when the screen was created.
  platform::Vec2 def_AnchorPos_Footer{};

  /// The creation template: persist across scene loads, LoadPrefab, GetAllComponents,
  /// SetUIEvents, AddDelegateEvent. An override runs this first.
  void OnCreate() override;
  /// Unsubscribes (RemoveDelegateEvent).
  void OnDestroyed() override;

  /// Loads the templates the screen instantiates itself.
  virtual void LoadPrefab() {}
  /// Finds the screen's parts by name.
  virtual void GetAllComponents();
  /// Attaches the button handlers (once per screen object).
  virtual void SetUIEvents() {}
  /// An extension point; nothing calls it.
  virtual void ButtonOnclickDefaultEvent() {}
  /// Subscribes to game events (from creation to destruction).
  virtual void AddDelegateEvent() {}
  /// Unsubscribes what AddDelegateEvent subscribed.
  virtual void RemoveDelegateEvent() {}
  /// An extension point; nothing calls it.
  virtual void MoveUpContent() {}
  /// An extension point; nothing calls it.
  virtual void AlignFooterWithBanner() {}
};

}  // namespace VantorFramework
