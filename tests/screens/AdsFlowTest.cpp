// The in-game advertising flows on the real Home scene with the real ad stand-ins, configured
// by a services.ini in the test's data folder: instant loads that always fill and a
// two-second placeholder. Rewards and closes travel the stand-in's worker thread and the
// main-thread post, so a test settles them before it looks.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "ScreensFixture.h"
#include "core/TimeMgr.h"
#include "platform/ads_sdk.h"
#include "platform/service_settings.h"
#include "platform/services/first_network_standin.h"
#include "platform/services/second_network_standin.h"
#include "services/RemoteConfigMgr.h"

using platform::services::FirstNetworkStandIn;
using platform::services::SecondNetworkStandIn;
using VantorFramework::GeneralVariables;
using VantorFramework::TimeMgr;

namespace {
constexpr double kAdSeconds = 2;
}

class AdsFlowTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    std::ofstream(dataDir / "services.ini") << "services.seed = 1\n"
                                               "applovin.init_latency = 0\n"
                                               "admob.init_latency = 0\n"
                                               "applovin.ad_seconds = 2\n"
                                               "admob.ad_seconds = 2\n"
                                               "applovin.interstitial.latency = 0\n"
                                               "applovin.rewarded.latency = 0\n"
                                               "applovin.app_open.latency = 0\n"
                                               "# No banner strip over the palette: these flows tap it.\n"
                                               "applovin.banner.fill = 0\n"
                                               "admob.banner.fill = 0\n"
                                               "admob.collapsible.fill = 0\n";
    // The stand-ins are made from the file on first use, after the settings are read again.
    platform::ServiceSettings::ResetCurrent();
    platform::ads::SecondAdNetwork::SetDefault(nullptr);
    platform::ads::FirstAdNetwork::SetDefault(nullptr);
    TimeMgr::lastTimeShowInter = TimeMgr::lastTimeShowReward = TimeMgr::lastTimeShowCollapsible =
        std::numeric_limits<float>::lowest();
  }

  void TearDown() override {
    // The stand-ins' workers end before the engine they post to goes away.
    platform::ads::SecondAdNetwork::SetDefault(nullptr);
    platform::ads::FirstAdNetwork::SetDefault(nullptr);
    platform::ServiceSettings::ResetCurrent();
    ScreensTest::TearDown();
  }

  SecondNetworkStandIn& Second() {
    auto* s = dynamic_cast<SecondNetworkStandIn*>(&platform::ads::SecondAdNetwork::Default());
    EXPECT_NE(s, nullptr);
    return *s;
  }
  /// Lets every callback due now travel worker -> main thread -> worker ... until quiet,
  /// without moving the clocks.
  void Settle() {
    auto* first = dynamic_cast<FirstNetworkStandIn*>(&platform::ads::FirstAdNetwork::Default());
    for (int round = 0; round < 8; ++round) {
      Second().WaitIdle();
      if (first) first->WaitIdle();
      tw->Step(0);
    }
  }
  platform::GameObject* Placeholder() { return tw->world().Find("AdPlaceholder"); }
  bool Ready(AdsType type) { return Game().adsMgr->CheckAdsLoaded(AdsNetwork::Applovin, type, AdditionAdsType::General); }
  /// Steps frames until the placeholder's countdown has run out (it is gone).
  void WatchToEnd() {
    for (int i = 0; Placeholder() && i < static_cast<int>(3 * kAdSeconds / lc_test::TestWorld::kFrame); ++i) tw->Step();
    ASSERT_EQ(Placeholder(), nullptr) << "the placeholder never ended";
  }
};

TEST_F(AdsFlowTest, ALockedBeatOpensOnlyForARewardedVideoWatchedToItsEndAndOnlyForThisVisit) {
  LaunchWithoutTutorial();
  Settle();
  EnterMode(0);
  ASSERT_TRUE(Ready(AdsType::RewardVideo));
  const std::string locked = BeatOf(ModePlay::Mode1, true);
  ASSERT_TRUE(AdsShown(locked));
  Hold(BeatButton(locked), Over(*Slots()[5]));
  EXPECT_FALSE(GeneralVariables::isDraggingBeat);
  Release(Over(*Slots()[5]));
  EXPECT_TRUE(Slots()[5]->isEmpty);
  EXPECT_EQ(Placeholder(), nullptr) << "a press that was not a tap asked for a video";

  // Closed early with its close button: no reward.
  Tap(BeatButton(locked));
  auto* ad = Placeholder();
  ASSERT_NE(ad, nullptr);
  Tap(Centre(Part(*ad, "bt_CloseAd")));
  Settle();
  EXPECT_EQ(Placeholder(), nullptr);
  EXPECT_TRUE(AdsShown(locked));
  DropBeat(locked, 5);
  EXPECT_TRUE(Slots()[5]->isEmpty);

  // Watched to the end: the reward comes in a later frame, through the post.
  ASSERT_TRUE(Ready(AdsType::RewardVideo));
  Tap(BeatButton(locked));
  ASSERT_NE(Placeholder(), nullptr);
  tw->Run(kAdSeconds / 2);
  ASSERT_NE(Placeholder(), nullptr);
  WatchToEnd();
  EXPECT_TRUE(AdsShown(locked));
  Settle();
  EXPECT_FALSE(AdsShown(locked));
  EXPECT_EQ(tw->CountLines("unlocked for this visit"), 1);
  DropBeat(locked, 5);
  ASSERT_EQ(Slots()[5]->id, locked);
  tw->Run(0.7);
  auto* source = Slots()[5]->soundBeat.get();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->isPlaying());

  TapPart(*Shown(UIName::UIGameplay), "bt_home");
  WatchToEnd();  // the interstitial of going home
  Settle();
  EnterMode(0);
  EXPECT_TRUE(AdsShown(locked));
  EXPECT_TRUE(Slots()[5]->isEmpty);
  DropBeat(locked, 5);
  EXPECT_TRUE(Slots()[5]->isEmpty);
  EXPECT_TRUE(tw->Errors().empty()) << FirstError();
}

TEST_F(AdsFlowTest, GoingHomeShowsAnInterstitialAtMostOncePerInterDelay) {
  LaunchWithoutTutorial();
  Settle();
  const double interDelay = Game().remoteConfigMgr->GetValueRemoteConfig<double>(VantorFramework::FirebaseRemoteKey::InterDelay);
  ASSERT_GT(interDelay, 2 * kAdSeconds);
  double firstShown = 0;

  struct Visit {
    const char* what;
    double atFromFirst;  // game-clock seconds after the first interstitial; < 0: at once
    bool shows;
  };
  for (const Visit& v : {Visit{"first time home", -1, true}, Visit{"again within the delay", interDelay - 1, false},
                         Visit{"after the delay", interDelay + 0.5, true}}) {
    SCOPED_TRACE(v.what);
    EnterMode(0);
    if (v.atFromFirst >= 0) tw->Run(firstShown + v.atFromFirst - platform::Time::time());
    ASSERT_TRUE(Ready(AdsType::Interstitial));
    TapPart(*Shown(UIName::UIGameplay), "bt_home");
    ASSERT_NE(Shown(UIName::UIHome), nullptr);
    EXPECT_EQ(Placeholder() != nullptr, v.shows);
    if (v.atFromFirst < 0) firstShown = platform::Time::time();
    if (Placeholder()) WatchToEnd();
    Settle();
  }
  EXPECT_TRUE(tw->Errors().empty()) << FirstError();
}
