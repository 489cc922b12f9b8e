// A full-screen ad on the stand-ins takes the foreground as on a phone: showing it pauses the
// application, closing it resumes it, and that return is the ad's own (no app-open ad follows).
#include "AdsFixture.h"

namespace {

struct LeaveCase {
  const char* name;
  AdsNetwork network;
  AdsType type;
};

class LeaveAndReturn : public AdsFixture, public ::testing::WithParamInterface<LeaveCase> {
 protected:
  std::vector<std::pair<std::string, std::string>> ExtraSettings() override {
    return {{"admob.app_open.unit.android", "loopcrewad-0000000000000000/0000000009"}};
  }
  void TearDown() override {
    platform::Application::SetPauseHandler(nullptr);
    AdsFixture::TearDown();
  }
};

TEST_P(LeaveAndReturn, ShowIsALeaveAndCloseItsOwnReturn) {
  const LeaveCase& c = GetParam();
  InitNetworks();
  for (auto type : {AdsType::Interstitial, AdsType::RewardVideo, AdsType::OpenAd}) adsMgr->RequestAds(c.network, type, AdditionAdsType::General);
  Advance(1);
  std::vector<bool> seen;
  platform::Application::SetPauseHandler([&](bool paused) {
    seen.push_back(paused);
    gameMgr->OnAppPause(paused);
  });
  adsMgr->ShowAds(c.network, c.type, AdditionAdsType::General, {});
  ASSERT_NE(Placeholder(), nullptr);
  EXPECT_EQ(seen, (std::vector<bool>{true}));
  PressClose();
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(Placeholder(), nullptr) << "the ad's own return showed another ad";
  EXPECT_EQ(VantorFramework::GeneralVariables::causeLeaveGame, CauseLeaveGame::None);

  // A leave of the player's own afterwards is met with the app-open ad.
  Advance(1);
  platform::Application::RaisePause(true);
  platform::Application::RaisePause(false);
  ASSERT_NE(Placeholder(), nullptr);
  // The next app-open ad loads while this one shows, so it would be ready at the return.
  adsMgr->RequestAds(AdsNetwork::Applovin, AdsType::OpenAd, AdditionAdsType::General);
  Advance(1);
  // Nor does the spacing between full-screen ads hold it back.
  VantorFramework::TimeMgr::lastTimeShowInter = std::numeric_limits<float>::lowest();
  PressClose();
  Advance(1);
  EXPECT_EQ(Placeholder(), nullptr) << "the app-open ad's own return showed another one";
}

INSTANTIATE_TEST_SUITE_P(
    Ads, LeaveAndReturn,
    ::testing::Values(LeaveCase{"FirstInterstitial", AdsNetwork::Admob, AdsType::Interstitial},
                      LeaveCase{"FirstRewarded", AdsNetwork::Admob, AdsType::RewardVideo},
                      LeaveCase{"SecondInterstitial", AdsNetwork::Applovin, AdsType::Interstitial},
                      LeaveCase{"SecondAppOpen", AdsNetwork::Applovin, AdsType::OpenAd}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
