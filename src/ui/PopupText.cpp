/*
 * Looks the toast's label up when its parts are gathered, so that each later showing only swaps
 * the text; without a label SetContent does nothing.
 */
#include "ui/PopupText.h"

#include "resources/SimplePool.h"
#include "util/TransformExtension.h"

void PopupText::GetAllComponents() {
  BaseUI::GetAllComponents();
  if (auto* t = VantorFramework::TransformExtension::FindTransformRecursive(transform(), "txt_content"))
    txt_content = t->gameObject().GetComponent<platform::Text>();
}

void PopupText::SetContent(const std::string& content) {
  if (auto* t = txt_content.get()) t->text = content;
}

void PopupText::Despawn() { VantorFramework::SimplePool::Despawn(gameObject()); }
