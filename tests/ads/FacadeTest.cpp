// The facade's gates and the collapsible-banner pacing, with the first network's banner.
#include <regex>

#include "AdsFixture.h"
#include "ads/Admob.h"

using VantorFramework::TimeMgr;

namespace {
class Facade : public AdsFixture {
 protected:
  // The switch is paired with a version, set here to the running one so that it applies to this
  // build.
  void AdsOff() {
    remote->values["IsOffAds"] = true;
    remote->values["VersionGameOffAds"] = platform::Application::version();
  }
  std::string BannerUnit() { return Unit(AdsNetwork::Applovin, AdsType::Banner); }
};
}  // namespace

TEST_F(Facade, CollapsibleDelaySkipsAWholeCallInsideTheSpacing) {
  // The second call comes 10 s after the first, inside these 30 s. SetUp puts the last-shown mark
  // at the lowest float, which is why the first call passes.
  remote->values["CollapsibleDelay"] = int64_t{30};
  InitNetworks();
  const size_t afterInit = first->BannerRequests().size();  // the first network's own request on init
  adsMgr->RequestCollapAndShowBannerMax();
  Settle();
  ASSERT_EQ(first->BannerRequests().size(), afterInit + 1) << "the first call always passes";
  const float mark = TimeMgr::lastTimeShowCollapsible;
  // Hidden first, so that a banner still invisible after the second call proves that this call did
  // not show it.
  adsMgr->HideBanner(AdsNetwork::Applovin, AdditionAdsType::General, false);
  Advance(10);
  adsMgr->RequestCollapAndShowBannerMax();
  Settle();
  EXPECT_EQ(first->BannerRequests().size(), afterInit + 1);
  EXPECT_FALSE(second->IsBannerVisible(BannerUnit()));
  // An unchanged mark means a skipped call does not push the next allowed one further away.
  EXPECT_EQ(TimeMgr::lastTimeShowCollapsible, mark);
}

TEST_F(Facade, TurnOffBannerAdmobStillShowsTheSecondBannerAndWritesTheMark) {
  remote->values["TurnOffBannerAdmob"] = true;
  InitNetworks();
  Advance(1);
  adsMgr->RequestCollapAndShowBannerMax();
  Settle();
  EXPECT_TRUE(first->BannerRequests().empty());
  EXPECT_TRUE(second->IsBannerVisible(BannerUnit()));
  // The mark started at the lowest float and Settle does not move the clock, so exact equality
  // shows that this call wrote it.
  EXPECT_EQ(TimeMgr::lastTimeShowCollapsible, platform::Time::time());
}

TEST_F(Facade, ALoadedCollapsibleBannerHidesTheSecondNetworksBanner) {
  first->SetBehaviour(FirstFormat::Collapsible, {0, 0, 3, 0, 0});  // the init request does not fill
  InitNetworks();
  // The second network's banner has to be up before the collapsible one loads, or its absence at
  // the end would prove nothing.
  adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::Banner, AdditionAdsType::General, {});
  Settle();
  ASSERT_TRUE(second->IsBannerVisible(BannerUnit()));
  // The behaviour is switched after the init request has failed, so the request below is the one
  // that fills and hides the other banner.
  first->SetBehaviour(FirstFormat::Collapsible, {0, 1, 0, 0, 800});
  adsMgr->RequestAds(AdsNetwork::Admob, AdsType::CollapBanner, AdditionAdsType::General);
  Settle();
  EXPECT_TRUE(adsMgr->CheckAdsLoaded(AdsNetwork::Admob, AdsType::CollapBanner, AdditionAdsType::General));
  EXPECT_FALSE(second->IsBannerVisible(BannerUnit()));
}

TEST_F(Facade, CollapsibleRequestsCarryFreshExtrasUnlessTheFormatIsTurnedOff) {
  auto& admob = static_cast<Admob&>(adsMgr->Network(AdsNetwork::Admob));
  admob.RequestCollapsibleBanner(AdditionAdsType::General);
  admob.RequestCollapsibleBanner(AdditionAdsType::General);
  remote->values["TurnOffFomatCollapsible"] = true;
  admob.RequestCollapsibleBanner(AdditionAdsType::General);
  const auto requests = first->BannerRequests();
  ASSERT_EQ(requests.size(), 3u);
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  // regex_match needs the whole id to fit: lower-case hex in groups of 8, 4, 4, 4 and 12. The ids
  // must also differ between the two requests.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(requests[i].extras.at("collapsible"), "bottom");
    EXPECT_TRUE(std::regex_match(requests[i].extras.at("collapsible_request_id"), form));
  }
  EXPECT_NE(requests[0].extras.at("collapsible_request_id"), requests[1].extras.at("collapsible_request_id"));
  EXPECT_TRUE(requests[2].extras.empty());
}

TEST_F(Facade, AdsOffRemotelyGatesEverythingButRewardedVideos) {
  // Ads load before the switch goes off, so the gate, not an empty slot, stops the shows below.
  InitNetworks();
  AdsOff();
  bool closed = false;
  adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::Interstitial, AdditionAdsType::General, [&] { closed = true; });
  adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::OpenAd, AdditionAdsType::General, {});
  Settle();
  EXPECT_EQ(Placeholder(), nullptr);
  // The loaded check is gated for rewarded videos too, although the show that follows still works.
  // A false here does not mean there is no video.
  EXPECT_FALSE(adsMgr->CheckAdsLoaded(AdsNetwork::Applovin, AdsType::RewardVideo, AdditionAdsType::General));
  adsMgr->ShowAds(AdsNetwork::Applovin, AdsType::RewardVideo, AdditionAdsType::General, {});
  EXPECT_NE(Placeholder(), nullptr);
  PressClose();
  // A gated show drops its close callback instead of running it, so a caller cannot count on the
  // callback to continue.
  EXPECT_FALSE(closed);
}

TEST_F(Facade, TypesANetworkDoesNotServeFallToTheBase) {
  InitNetworks();
  // Initialisation may already have loaded app-open ads, so the count is compared with this
  // starting value and not with zero.
  const size_t loads = second->LoadRequests(SecondFormat::AppOpen).size();
  adsMgr->RequestAds(AdsNetwork::Applovin, AdsType::OpenAd, AdditionAdsType::General);
  adsMgr->RequestAds(AdsNetwork::Applovin, static_cast<AdsType>(9), AdditionAdsType::General);
  adsMgr->ReloadBanner(AdsNetwork::Applovin, AdditionAdsType::General);
  Settle();
  EXPECT_EQ(second->LoadRequests(SecondFormat::AppOpen).size(), loads);
  EXPECT_FALSE(adsMgr->CheckAdsLoaded(AdsNetwork::Applovin, AdsType::CollapBanner, AdditionAdsType::General));
  EXPECT_FALSE(adsMgr->IsAdsCanShow(AdsNetwork::Admob, AdsType::Interstitial, AdditionAdsType::General));
  EXPECT_FLOAT_EQ(adsMgr->GetHeightBanner(AdsNetwork::Admob), 115.2f);
}

TEST_F(Facade, TheConsentFormsDismissalKeepsTheNextResumeFromShowingAnAppOpenAd) {
  consent->SetStatus(platform::consent::ConsentStatus::Required);
  // Initialising loads an app-open ad, so its absence on the first resume comes from the leave
  // cause and not from a failed load.
  InitNetworks();
  gdprMgr->RequestConsendForm();
  Settle();
  gdprMgr->ShowConsendForm();
  auto* agree = tw->world().Find("bt_ConsentAgree");
  ASSERT_NE(agree, nullptr);
  agree->GetComponent<platform::Button>()->onClick.Invoke();
  Settle();
  EXPECT_EQ(VantorFramework::GeneralVariables::causeLeaveGame, CauseLeaveGame::ShowAds);
  // This resume uses up the ShowAds cause left by the dismissal, so the identical call after it
  // counts as a return from outside and shows the ad.
  gameMgr->OnAppPause(false);
  EXPECT_EQ(Placeholder(), nullptr);
  gameMgr->OnAppPause(false);
  EXPECT_NE(Placeholder(), nullptr);
}
