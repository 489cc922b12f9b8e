// What the core asks of the ads facade: a banner on every restart, and an app-open ad on a
// return to the foreground that no ad of our own caused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameEvents.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "platform/ads_sdk.h"
#include "CoreFixture.h"

namespace {

using platform::ads::SecondAdNetwork;

/// Records the show calls; every ad is always ready.
class RecordingSecondNetwork final : public SecondAdNetwork {
 public:
  // The log is shared because the network is handed over to the SDK as a unique_ptr, while the
  // test still has to read and clear what it records.
  explicit RecordingSecondNetwork(std::shared_ptr<std::vector<std::string>> calls) : calls_(std::move(calls)) {}
  void SetInitializedHandler(std::function<void()> handler) override { initialized_ = std::move(handler); }
  // Reports completion at once, inside the call, so the handler has to be set beforehand to be
  // told.
  void Initialize() override {
    if (initialized_) initialized_();
  }
  // Event handlers are dropped here and below, so no ad ever reports that it opened or closed; the
  // tests see only what the core does by itself.
  void SetBannerEvents(BannerEvents) override {}
  void SetInterstitialEvents(FullScreenEvents) override {}
  void SetRewardedEvents(FullScreenEvents) override {}
  void SetAppOpenEvents(FullScreenEvents) override {}
  void CreateBanner(const std::string&, platform::ads::BannerPosition) override {}
  void SetBannerBackgroundColor(const std::string&, platform::Color) override {}
  void ShowBanner(const std::string&) override { calls_->push_back("ShowBanner"); }
  void HideBanner(const std::string&) override {}
  float GetAdaptiveBannerHeight(float) const override { return 50; }
  void LoadInterstitial(const std::string&) override {}
  bool IsInterstitialReady(const std::string&) const override { return true; }
  void ShowInterstitial(const std::string&) override { calls_->push_back("ShowInterstitial"); }
  void LoadRewardedAd(const std::string&) override {}
  bool IsRewardedAdReady(const std::string&) const override { return true; }
  void ShowRewardedAd(const std::string&) override { calls_->push_back("ShowRewardedAd"); }
  void LoadAppOpenAd(const std::string&) override {}
  bool IsAppOpenAdReady(const std::string&) const override { return true; }
  void ShowAppOpenAd(const std::string&) override { calls_->push_back("ShowAppOpenAd"); }

 private:
  std::shared_ptr<std::vector<std::string>> calls_;
  std::function<void()> initialized_;
};

class AdsRequestsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The recorder is installed before the game launches, so the ads start up against it.
    SecondAdNetwork::SetDefault(std::make_unique<RecordingSecondNetwork>(calls));
    mgr = &LaunchHome();
    Step(0.1, 8);  // past the gate and the ads' initialisation
    // Drops whatever the launch itself showed, so counts start at 0. The vector is emptied, not
    // replaced, because the recorder writes to this same one.
    calls->clear();
  }
  void TearDown() override {
    // The recorder stays installed while the base fixture tears down and is removed last, the
    // reverse of SetUp.
    CoreFixture::TearDown();
    SecondAdNetwork::SetDefault(nullptr);
  }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls->begin(), calls->end(), call)); }

  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  VantorFramework::GameMgr* mgr = nullptr;
};

}  // namespace

TEST_F(AdsRequestsTest, EveryRestartAsksForTheBanner) {
  ASSERT_NE(mgr->adsMgr, nullptr);
  // The count is cumulative, so the second round proves that a later restart asks again and that
  // each restart asks exactly once.
  for (int i = 1; i <= 2; ++i) {
    mgr->gameEvents->onRestart.Raise();
    EXPECT_EQ(Count("ShowBanner"), i);
  }
}

TEST_F(AdsRequestsTest, OnlyAReturnNoAdCausedAsksForAnAppOpenAd) {
  using VantorFramework::GeneralVariables;
  struct Leave {
    CauseLeaveGame cause;
    int appOpenAdsAfter;
    CauseLeaveGame causeAfter;  // the app-open ad asked for is the cause until its own return
  };
  // Rows run in order against one log that is not cleared between them, so `appOpenAdsAfter` is a
  // running total: 0, 1, 1, 2.
  const Leave leaves[] = {
      {CauseLeaveGame::ShowAds, 0, CauseLeaveGame::None},  // back from our own interstitial
      {CauseLeaveGame::None, 1, CauseLeaveGame::ShowAds},  // the next plain return asks
      {CauseLeaveGame::ShowAds, 1, CauseLeaveGame::None},
      {CauseLeaveGame::None, 2, CauseLeaveGame::ShowAds},
  };
  for (const auto& l : leaves) {
    SCOPED_TRACE(static_cast<int>(l.cause));
    // The cause is static state and is set by hand for every row. Row 2 leaves it at ShowAds, for
    // example, and row 3 sets that value again itself rather than relying on it.
    GeneralVariables::causeLeaveGame = l.cause;
    // One pause and one resume make up a full leave and return; the expectations are read only
    // after the resume.
    mgr->OnAppPause(true);
    mgr->OnAppPause(false);
    EXPECT_EQ(Count("ShowAppOpenAd"), l.appOpenAdsAfter);
    EXPECT_EQ(GeneralVariables::causeLeaveGame, l.causeAfter);
  }
}
