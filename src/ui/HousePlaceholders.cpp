/*
 * Draws the placeholders shown in place of ads. Install hands Design and Closed to the placeholder
 * service; Design picks a banner, a video preview or a tip card by kind and builds it under the
 * content transform it is given. The preview also puts objects in the game world, outside that
 * transform, so their root id is kept for Closed or the next preview to destroy. SetRewardSubject
 * has to run before the rewarded video opens, because the preview looks the beat up at that
 * moment.
 */
#include "ui/HousePlaceholders.h"

#include <array>
#include <vector>

#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "data/GameDataMgr.h"
#include "gameplay/SlotConfig.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/render2d.h"
#include "platform/services/ad_overlay.h"
#include "platform/skeleton.h"
#include "platform/ui.h"
#include "ui/PopupMgr.h"

namespace house {
namespace {

using platform::Color;
using platform::Transform;
using platform::Vec2;

constexpr Color kInk{0.227f, 0.18f, 0.431f, 1};
constexpr Color kPanel{0.235f, 0.184f, 0.451f, 1};
constexpr Color kCream{1, 0.973f, 0.902f, 1};

// Indexed by the numeric value of ModePlay, so the order must follow that enumeration; the banner
// also takes its sprite number from the index, plus one.
const std::array<ModeBlurb, 5> kBlurbs{{
    {"Sunny Pop", "Happy and bright, a steady beat"},
    {"Lo-Fi Nights", "Calm and dreamy, nice and slow"},
    {"Neon Club", "Bold dance party, quick"},
    {"Jungle Rush", "Wild jungle drums, very fast"},
    {"Music Box Waltz", "Sweet and twinkly, one-two-three"},
}};

const std::array<const char*, 5> kTips{{
    "Tap a crew member to mute it, or to hear it on its own.",
    "Swipe a crew member down to send it off the stage.",
    "Press Rec to keep your mix as a song in your Music folder.",
    "Everyone joins on the beat, so your crew always plays in time.",
    "Some crew members play a longer tune that takes two loops.",
}};

int nextTip = 0;
int nextMode = 0;
// Key into the game data's dictDataBeat; an id without an entry there leaves the preview's frame
// without a character.
std::string rewardSubject;
platform::ObjectId preview{};

// The anchors are fractions of the parent with y counted upwards, so {0, 0.7} to {1, 1} is its top
// 30%.
Transform& Rect(Transform& parent, const char* name, Vec2 min, Vec2 max) {
  auto& go = parent.gameObject().world().CreateObject(name, &parent);
  auto& t = go.transform();
  t.isRect = true;
  t.rect.anchorMin = min;
  t.rect.anchorMax = max;
  return t;
}

platform::Image& Fill(Transform& t, Color c, const char* sprite = nullptr) {
  auto& image = t.gameObject().AddComponent<platform::Image>();
  image.color = c;
  if (sprite) {
    image.sprite = platform::LoadSprite(sprite);
    image.type = platform::Image::Type::Sliced;
  }
  return image;
}

platform::Text& Write(Transform& t, const std::string& text, float size, Color c, bool bold = false) {
  auto& label = t.gameObject().AddComponent<platform::Text>();
  label.text = text;
  label.fontSize = size;
  label.color = c;
  label.bold = bold;
  label.alignment = platform::TextAlignment::MiddleCenter;
  label.raycastTarget = false;
  return label;
}

// The banner: an invitation to another mode, on that mode's own button colours.
void Banner(Transform& content) {
  // Each banner the next of the other modes, never the one being played.
  const int modes = static_cast<int>(kBlurbs.size());
  // The offset runs from 1 to 4, so the sum can't come back round to the current mode. With mode 2
  // playing and nextMode at 0, successive banners show 3, 4, 0, 1 and then 3 again.
  const int mode = (static_cast<int>(VantorFramework::GeneralVariables::modeSelected) + 1 + nextMode++ % (modes - 1)) % modes;
  const ModeBlurb& b = kBlurbs[static_cast<size_t>(mode)];
  auto& pill = Rect(content, "invite", {0.03f, 0.12f}, {0.97f, 0.88f});
  Fill(pill, Color::White(), ("Sprites/ui,mode_" + std::to_string(mode + 1)).c_str()).type = platform::Image::Type::Simple;
  Write(Rect(pill, "title", {0.05f, 0.2f}, {0.95f, 0.9f}), std::string("Try ") + b.title + ": " + b.mood, 36, kInk, true);
}

// An interstitial: a tip card.
void Tip(Transform& content) {
  Fill(Rect(content, "bg", {0, 0}, {1, 1}), kPanel);
  auto& card = Rect(content, "card", {0.08f, 0.34f}, {0.92f, 0.66f});
  Fill(card, kCream, "Sprites/ui,panel");
  Write(Rect(card, "title", {0, 0.68f}, {1, 0.92f}), "Tip", 72, kInk, true);
  Write(Rect(card, "tip", {0.08f, 0.18f}, {0.92f, 0.64f}), kTips[static_cast<size_t>(nextTip++ % kTips.size())], 56, kInk);
  Write(Rect(content, "from", {0, 0.22f}, {1, 0.28f}), "A message from LoopCrew", 40, Color{1, 1, 1, 0.85f});
}

// Goes through the id rather than a pointer, so a root that has already gone with its world is
// simply skipped.
void EndPreview() {
  if (auto* w = platform::World::CurrentOrNull())
    if (auto* go = w->Get(preview)) w->Destroy(*go);
  preview = {};
}

// The character the video unlocks, dancing to its own loop in a window of the placeholder. It
// stands in the world (the window is a hole in the overlay), in front of a backdrop that hides
// the stage, and plays its first clip on a loop for the countdown.
void Preview(Transform& content) {
  // Only one root id is kept; a preview still standing would lose its handle when the new id is
  // stored.
  EndPreview();
  auto& top = Rect(content, "top", {0, 0.7f}, {1, 1});
  Fill(top, kPanel);
  Write(Rect(top, "title", {0.05f, 0.1f}, {0.95f, 0.45f}), "Unlock a new crew member", 64, Color::White(), true);
  auto& bottom = Rect(content, "bottom", {0, 0}, {1, 0.4f});
  Fill(bottom, kPanel);
  Write(Rect(bottom, "hint", {0.06f, 0.62f}, {0.94f, 0.92f}), "Watch to the end and it joins your crew", 46, Color::White());
  // With the top and bottom panels these strips leave a hole from 6% to 94% across and 40% to 70%
  // up, through which the world shows.
  Fill(Rect(content, "left", {0, 0.4f}, {0.06f, 0.7f}), kPanel);
  Fill(Rect(content, "right", {0.94f, 0.4f}, {1, 0.7f}), kPanel);

  auto* gm = VantorFramework::GameMgr::instance;
  const platform::Camera* cam = gm && gm->mainCamera.get() ? gm->mainCamera.get() : platform::Camera::main();
  // Returning early keeps the panels and texts, only without the dancing character.
  if (!gm || !gm->gameDataMgr || !cam) return;
  auto found = gm->gameDataMgr->dictDataBeat.find(rewardSubject);
  if (found == gm->gameDataMgr->dictDataBeat.end() || !found->second.guyPrefab) return;
  platform::World& world = content.gameObject().world();
  const float w = static_cast<float>(platform::Screen::width()), h = static_cast<float>(platform::Screen::height());
  // These heights are tied to the hole: 0.4 and 0.7 are its edges and 0.55 its middle. If the
  // panels move, these must move too.
  const platform::Vec3 mid = cam->ScreenToWorldPoint({w * 0.5f, h * 0.55f, 0});
  const platform::Vec3 low = cam->ScreenToWorldPoint({w * 0.5f, h * 0.4f, 0});
  const platform::Vec3 high = cam->ScreenToWorldPoint({w * 0.5f, h * 0.7f, 0});
  auto& root = world.CreateObject("AdPreview");
  root.transform().SetPosition({mid.x, mid.y, 0});
  preview = root.id();
  auto& backdrop = world.CreateObject("backdrop", &root.transform()).AddComponent<platform::SpriteRenderer>();
  backdrop.sprite = platform::LoadSprite("Sprites/ui,panel");
  backdrop.color = kCream;
  backdrop.sortingLayer = 20;
  if (backdrop.sprite) {
    const platform::Vec3 left = cam->ScreenToWorldPoint({0, h * 0.5f, 0});
    const Vec2 units = backdrop.sprite->Size();
    // Scale is wanted size over sprite size: the full screen width, and the hole's height plus 10%
    // so that no edge shows. A 6 unit hole and a 2 unit sprite give 1.1 * 6 / 2 = 3.3.
    backdrop.transform().localScale = {2 * (mid.x - left.x) / units.x, 1.1f * (high.y - low.y) / units.y, 1};
  }
  // Stands a tenth of the hole above its lower edge: with low.y -2 and high.y 4, at y -1.4.
  auto& guy = platform::Instantiate(*found->second.guyPrefab, {mid.x, low.y + (high.y - low.y) * 0.1f, 0}, 0, &root.transform());
  auto* group = guy.GetComponent<platform::SortingGroup>();
  if (!group) group = &guy.AddComponent<platform::SortingGroup>();
  group->sortingLayer = 20;
  group->sortingOrder = 1;
  if (auto* anim = guy.GetComponent<platform::SkeletonAnimation>(); anim && anim->state())
    anim->state()->SetAnimation(0, "Play", true);
  const auto* config = guy.GetComponent<SlotConfig>();
  if (auto* src = guy.GetComponent<platform::AudioSource>(); src && config && !config->Clips().empty()) {
    src->SetClip(config->Clips().front());
    src->SetLoop(true);
    src->Play();
  }
}

void Design(Transform& content, const platform::services::PlaceholderInfo& info) {
  if (info.kind == "banner") Banner(content);
  else if (info.kind == "rewarded video") Preview(content);
  else Tip(content);
}

void Closed(const platform::services::PlaceholderInfo& info, bool watchedToEnd) {
  if (info.kind != "rewarded video") return;
  // Runs before the watchedToEnd test, so the preview goes on either outcome.
  EndPreview();
  if (watchedToEnd) return;
  if (auto* gm = VantorFramework::GameMgr::instance; gm && gm->popupMgr)
    gm->popupMgr->ShowPopupText("Watch the video to the end to unlock this crew member", CanvasType::CanvasPopupGeneral);
}

}  // namespace

const ModeBlurb& BlurbOf(ModePlay mode) { return kBlurbs.at(static_cast<size_t>(mode)); }

void Install() {
  platform::services::SetPlaceholderDesigner(Design);
  platform::services::SetPlaceholderClosedListener(Closed);
}

void SetRewardSubject(const std::string& beatId) { rewardSubject = beatId; }

}  // namespace house
