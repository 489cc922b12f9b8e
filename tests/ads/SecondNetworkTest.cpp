// The second network's adapter against its stand-in: spacing, rewards, resume rule (its back-off
// is in BackOffTest).
#include "AdsFixture.h"
#include "ads/Applovin.h"

using VantorFramework::TimeMgr;

namespace {
// Most tests start with InitNetworks, which also loads the first ads, so a show can follow at
// once. Load counts are therefore taken as a baseline and compared by difference.
class SecondNetwork : public AdsFixture {
 protected:
  Applovin& Adapter() { return static_cast<Applovin&>(adsMgr->Network(AdsNetwork::Applovin)); }
  void ShowInter() { adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::Interstitial, AdditionAdsType::General, {}); }
};
}  // namespace

TEST_F(SecondNetwork, InterstitialsAreSpacedByInterDelayAndAnAppOpenAdCountsAsOne) {
  InitNetworks();
  ShowInter();
  ASSERT_NE(Placeholder(), nullptr);
  // Kept to show that the refused attempt below leaves the mark alone. If it moved the mark,
  // repeated attempts would keep postponing the next ad.
  const float shownAt = TimeMgr::lastTimeShowInter;
  Advance(2.5);  // watched to the end; the next one loads
  ASSERT_EQ(Placeholder(), nullptr);
  ASSERT_TRUE(adsMgr->CheckAdsLoaded(AdsNetwork::Applovin, AdsType::Interstitial, AdditionAdsType::General));
  // 2.5 s have passed, and 12.25 s more make 14.75. The last quarter second then reaches 15
  // exactly, where the show is allowed, so the limit is inclusive. Quarter-second frames add up
  // without rounding.
  Advance(15 - 2.5 - 0.25);
  EXPECT_FALSE(adsMgr->IsAdsCanShow(AdsNetwork::Applovin, AdsType::Interstitial, AdditionAdsType::General));
  ShowInter();
  EXPECT_EQ(Placeholder(), nullptr) << "14.75 s after the last one";
  EXPECT_EQ(TimeMgr::lastTimeShowInter, shownAt);
  Advance(0.25);
  EXPECT_TRUE(adsMgr->IsAdsCanShow(AdsNetwork::Applovin, AdsType::Interstitial, AdditionAdsType::General));
  ShowInter();
  EXPECT_NE(Placeholder(), nullptr) << "exactly 15 s after";
  PressClose();
  // 20 s clear the 15-second spacing, so the refusal at the end can only come from the app-open
  // ad.
  Advance(20);

  adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::OpenAd, AdditionAdsType::General, {});
  ASSERT_NE(Placeholder(), nullptr);
  EXPECT_EQ(TimeMgr::lastTimeShowInter, platform::Time::time());
  PressClose();
  ShowInter();
  EXPECT_EQ(Placeholder(), nullptr) << "an app-open ad holds interstitials back too";
}

TEST_F(SecondNetwork, TheRewardRunsOnceWhenWatchedToTheEndAndNeverOnAnEarlyClose) {
  InitNetworks();
  int rewards = 0;
  adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::RewardVideo, AdditionAdsType::General, [&] { ++rewards; });
  ASSERT_NE(Placeholder(), nullptr);
  // The placeholder runs for 2 s. After 1 s nothing is granted, and 1.5 s more take it past its
  // end.
  Advance(1);
  EXPECT_EQ(rewards, 0);
  Advance(1.5);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(Placeholder(), nullptr);
  Advance(3);
  EXPECT_EQ(rewards, 1);

  // Counted after the first video's replacement has loaded, so the difference at the end belongs
  // to the early close alone.
  const size_t loads = second->LoadRequests(SecondFormat::Rewarded).size();
  adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::RewardVideo, AdditionAdsType::General, [&] { ++rewards; });
  Advance(1);
  PressClose();
  Advance(3);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(second->LoadRequests(SecondFormat::Rewarded).size(), loads + 1) << "a new video is requested";
}

TEST_F(SecondNetwork, NoReadyVideoSaysVideoNotAvailableAndGrantsNothing) {
  // This must come before InitNetworks, because initialising already asks for a rewarded video.
  second->SetBehaviour(SecondFormat::Rewarded, {0, 0, 204, 0, 0});
  InitNetworks();
  bool rewarded = false;
  adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::RewardVideo, AdditionAdsType::General, [&] { rewarded = true; });
  Settle();
  EXPECT_EQ(tw->CountLines("Video Not Available!"), 1);
  EXPECT_EQ(Placeholder(), nullptr);
  EXPECT_FALSE(rewarded);
}

TEST_F(SecondNetwork, ResumingAfterAnAdShowsNoAppOpenAdAndTheNextResumeDoes) {
  InitNetworks();
  // Showing the ad records ShowAds as the cause of leaving. No pause handler is installed here, so
  // the test makes the pause and resume calls itself.
  ShowInter();
  ASSERT_EQ(VantorFramework::GeneralVariables::causeLeaveGame, CauseLeaveGame::ShowAds);
  PressClose();
  gameMgr->OnAppPause(true);
  // The first resume spends the cause and resets it to None, so only one return is excused per ad.
  gameMgr->OnAppPause(false);
  EXPECT_EQ(Placeholder(), nullptr);
  EXPECT_EQ(VantorFramework::GeneralVariables::causeLeaveGame, CauseLeaveGame::None);
  gameMgr->OnAppPause(false);
  EXPECT_NE(Placeholder(), nullptr) << "a return from outside asks for an app-open ad";
}

TEST_F(SecondNetwork, AnotherAdUnitsFailureLeavesTheBackOffAlone) {
  InitNetworks();
  const size_t loads = second->LoadRequests(SecondFormat::Rewarded).size();
  // The adapter did not ask for this load, but its listener hears of the failure and has to
  // compare the unit before counting it.
  second->LoadRewardedAd("ffffffffffffffff");  // a unit the network does not know: it fails
  Settle();
  EXPECT_EQ(Adapter().rewardedRetryAttempt, 0) << "the failure of another unit does not count";
  // The one extra load is the call above. The adapter added none of its own.
  EXPECT_EQ(second->LoadRequests(SecondFormat::Rewarded).size(), loads + 1);
}

namespace {
// The network serves rewarded videos of another unit than the game's.
class SecondNetworkOtherUnit : public SecondNetwork {
 protected:
  static constexpr const char* kOther = "eeeeeeeeeeeeeeee";
  void SetUp() override {
    SecondNetwork::SetUp();
    platform::ServiceSettings settings = platform::ServiceSettings::Current();
    ASSERT_EQ(settings.Set("applovin.rewarded.unit.android", kOther), "");
    auto sdk = std::make_unique<platform::services::SecondNetworkStandIn>(settings);
    second = sdk.get();
    platform::ads::SecondAdNetwork::SetDefault(std::move(sdk));
  }
};
}  // namespace

// The network reports every unit's events to one listener per format.
TEST_F(SecondNetworkOtherUnit, ARewardForAnotherAdUnitGrantsNothing) {
  InitNetworks();
  int rewards = 0;
  // Set directly because the video is shown on the SDK and not through the facade, which would
  // otherwise supply the callback.
  Adapter().callbackRewardvideoDone = [&] { ++rewards; };
  second->LoadRewardedAd(kOther);
  Settle();
  second->ShowRewardedAd(kOther);
  Settle();
  ASSERT_NE(Placeholder(), nullptr);
  Advance(2.5);  // watched to its end: the network grants the reward, to the other unit
  ASSERT_EQ(Placeholder(), nullptr);
  EXPECT_EQ(rewards, 0);
  // The missing log line shows that the adapter ignored the event, and not merely that the
  // callback was empty.
  EXPECT_EQ(tw->CountLines("Rewarded ad received reward"), 0);
}

TEST_F(SecondNetwork, TheBannerCountsAsLoadedFromInitEvenWithAdsOffRemotely) {
  remote->values["IsOffAds"] = true;
  remote->values["VersionGameOffAds"] = platform::Application::version();
  EXPECT_FALSE(Adapter().IsBannerLoaded(AdditionAdsType::General));
  adsMgr->InitAds(AdsNetwork::Applovin);
  // Checked before Settle: the flag is set within InitAds itself and does not wait for a banner to
  // load, or even to be created.
  EXPECT_TRUE(Adapter().IsBannerLoaded(AdditionAdsType::General));
  Settle();
  EXPECT_TRUE(second->LoadRequests(SecondFormat::Banner).empty()) << "no banner is created while ads are off";
  platform::Screen::SetDpi(480);  // 1080 px is 360 dp: a phone banner, 50 dp
  // 480 dpi is three pixels per dp, so 50 dp come to 150 pixels. The height follows from the
  // screen, as no banner exists here.
  EXPECT_FLOAT_EQ(adsMgr->GetHeightBanner(AdsNetwork::Applovin), 150.0f);
}
