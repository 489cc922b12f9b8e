/*
 * Sets up a screen when it is created and removes its delegate events when it is destroyed. The
 * lookups in GetAllComponents search the child transforms, so LoadPrefab has to run before them.
 */
#include "ui/BaseUI.h"

#include "platform/log.h"
#include "util/TransformExtension.h"

namespace VantorFramework {

void BaseUI::OnCreate() {
  gameObject().SetDontDestroyOnLoad(true);
  LoadPrefab();
  GetAllComponents();
  SetUIEvents();
  AddDelegateEvent();
}

void BaseUI::OnDestroyed() { RemoveDelegateEvent(); }

void BaseUI::GetAllComponents() {
  platform::Transform& tr = transform();
  // Ids are stored, not pointers. A part that is not found leaves its field unchanged.
  if (auto* content = TransformExtension::FindTransformRecursive(tr, "content")) rectContent = content->gameObject().id();
  if (auto* floor = tr.Find("floor")) {
    // A template with "floor" must also have a direct child "roof".
    if (platform::Transform* roof = tr.Find("roof")) {
      // The height is the distance between the two anchors: a roof at y 300 and a floor at y -200
      // give 500.
      heightPopup = roof->rect.anchoredPosition.y - floor->rect.anchoredPosition.y;
      roofAnchorPosY = roof->rect.anchoredPosition.y;
    } else {
      platform::Log::Error("BaseUI: screen '" + gameObject().name() + "' has a child \"floor\" but no direct child \"roof\"; its height stays 0");
    }
  }
  if (auto* header = TransformExtension::FindTransformRecursive(tr, "header")) rectHeader = header->gameObject().id();
  if (auto* footer = TransformExtension::FindTransformRecursive(tr, "footer")) {
    rectFooter = footer->gameObject().id();
    def_AnchorPos_Footer = footer->rect.anchoredPosition;
  }
}

}  // namespace VantorFramework
