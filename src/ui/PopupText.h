#pragma once
// The toast: a short message that the popup manager shows for a few seconds.
#include <cstdint>
#include <string>

#include "platform/ui.h"
#include "ui/BaseUI.h"

/// The toast screen; its template has a text descendant "txt_content".
class PopupText : public VantorFramework::BaseUI {
 public:
  /// The text of the descendant "txt_content".
  platform::ComponentRef<platform::Text> txt_content;
  void GetAllComponents() override;
  /// Sets the toast's text.
  void SetContent(const std::string& content);
  /// Returns the toast's own object to the pool.
  void Despawn();
  /// Counts showings, so a timer of an earlier showing can tell it is stale.
  void OnActivate() override { ++showing_; }
  uint64_t showing() const { return showing_; }

 private:
  uint64_t showing_ = 0;
};
