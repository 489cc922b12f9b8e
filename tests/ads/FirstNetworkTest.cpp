// The first network's adapter: spacing, expiry and its revenue reports (its back-off is in
// BackOffTest).
#include <nlohmann/json.hpp>

#include "AdsFixture.h"
#include "ads/Admob.h"

using VantorFramework::TimeMgr;

namespace {
// Most steps go to the adapter itself because initialising the network is not needed: a test
// requests the one format it studies, settles, and then shows it.
class FirstNetwork : public AdsFixture {
 protected:
  // The cast is unchecked, so it relies on AdsMgr holding an Admob for this network. It gives
  // access to members the facade does not offer.
  Admob& Adapter() { return static_cast<Admob&>(adsMgr->Network(AdsNetwork::Admob)); }
};
}  // namespace

TEST_F(FirstNetwork, AnInterstitial59SecondsAfterTheLastDoesNothingAndKeepsTheOldCallback) {
  Adapter().RequestInterstitial(AdditionAdsType::General);
  Settle();
  // The mark is set by hand, so no earlier ad has to be shown. 59 s later the show is refused, and
  // one more second makes 60, which is enough.
  TimeMgr::lastTimeShowInter = platform::Time::time();
  Advance(59);
  int oldCalls = 0, newCalls = 0;
  Adapter().callbackInterstitialClose = [&] { ++oldCalls; };
  adsMgr->ShowAds(AdsNetwork::Admob, AdsType::Interstitial, AdditionAdsType::General, [&] { ++newCalls; });
  EXPECT_EQ(Placeholder(), nullptr);
  // The refused show must return before it stores its callback. Otherwise the old one would be
  // lost and newCalls would rise here.
  ASSERT_TRUE(Adapter().callbackInterstitialClose);
  Adapter().callbackInterstitialClose();
  EXPECT_EQ(oldCalls, 1);
  Advance(1);
  adsMgr->ShowAds(AdsNetwork::Admob, AdsType::Interstitial, AdditionAdsType::General, [&] { ++newCalls; });
  ASSERT_NE(Placeholder(), nullptr);
  PressClose();
  EXPECT_EQ(newCalls, 1);
}

class FirstNetworkAppOpen : public FirstNetwork {
 protected:
  // The unit has to be in the settings before SetUp reloads AdsConfig, which is why it comes
  // through this hook.
  std::vector<std::pair<std::string, std::string>> ExtraSettings() override {
    return {{"admob.app_open.unit.android", "loopcrewad-0000000000000000/0000000009"}};
  }
};

TEST_F(FirstNetworkAppOpen, AnAppOpenAdPastItsFourHoursIsNotShownButStillCountsAsLoaded) {
  auto now = std::chrono::system_clock::now();
  // The lambda holds `now` by reference, so changing the local moves the adapter's clock without
  // waiting.
  Admob::clock = [&] { return now; };
  Adapter().RequestOpenAd(AdditionAdsType::General);
  Settle();
  now += std::chrono::hours(5);
  EXPECT_TRUE(Adapter().IsOpenAppLoaded(AdditionAdsType::General));
  Adapter().ShowOpenAd(AdditionAdsType::General);
  EXPECT_EQ(Placeholder(), nullptr);
  // Five hours less two leaves the ad three hours old, inside its four, so the same ad can be
  // shown. The refused show did not discard it.
  now -= std::chrono::hours(2);
  Adapter().ShowOpenAd(AdditionAdsType::General);
  EXPECT_NE(Placeholder(), nullptr);
  // The clock is static and outlives the test, while the lambda refers to a local. It must be put
  // back before `now` goes out of scope.
  Admob::clock = [] { return std::chrono::system_clock::now(); };
}

TEST_F(FirstNetwork, RewardRunsOnceOnlyWhenWatchedToTheEnd) {
  Adapter().RequestRewardvideo(AdditionAdsType::General);
  Settle();
  int rewards = 0;
  adsMgr->ShowAds(AdsNetwork::Admob, AdsType::RewardVideo, AdditionAdsType::General, [&] { ++rewards; });
  // Three seconds outlast the 2-second placeholder, so the video ends, pays its reward and leaves
  // time for the next one to load.
  Advance(3);
  EXPECT_EQ(rewards, 1);
  adsMgr->ShowAds(AdsNetwork::Admob, AdsType::RewardVideo, AdditionAdsType::General, [&] { ++rewards; });
  ASSERT_NE(Placeholder(), nullptr);
  PressClose();
  // The wait runs past the point where the closed video would have ended, so a late reward would
  // show up.
  Advance(3);
  EXPECT_EQ(rewards, 1);
  EXPECT_TRUE(Adapter().IsRewardVideoLoaded(AdditionAdsType::General)) << "a new one was requested on close";
}

struct RevenueCase {
  int64_t micros;
  double expected;
};

class FirstNetworkRevenue : public FirstNetwork, public ::testing::WithParamInterface<RevenueCase> {
 protected:
  // GetParam is already valid when SetUp calls this, so each case gets its own revenue setting.
  std::vector<std::pair<std::string, std::string>> ExtraSettings() override {
    return {{"admob.interstitial.revenue_micros", std::to_string(GetParam().micros)}};
  }
};

TEST_P(FirstNetworkRevenue, APaidImpressionReportsTheSinglePrecisionAmountToBothServices) {
  Adapter().RequestInterstitial(AdditionAdsType::General);
  Settle();
  adsMgr->ShowAds(AdsNetwork::Admob, AdsType::Interstitial, AdditionAdsType::General, {});
  Settle();
  const auto attribution = Lines("attribution.jsonl");
  const auto analytics = Lines("analytics.jsonl");
  ASSERT_EQ(attribution.size(), 1u);
  ASSERT_EQ(analytics.size(), 1u);
  const auto record = nlohmann::json::parse(attribution[0]);
  EXPECT_EQ(record["source"], "admob_sdk");
  EXPECT_EQ(record["amount"].get<double>(), GetParam().expected);
  EXPECT_EQ(record["currency"], "USD");
  // ordered_json keeps the keys as written, so the list below also checks their order. Plain json
  // would sort them.
  const auto event = nlohmann::ordered_json::parse(analytics[0]);
  EXPECT_EQ(event["event"], "ad_impression");
  std::vector<std::string> names;
  for (const auto& [k, v] : event["parameters"].items()) names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name", "ad_format", "value", "currency"}));
  EXPECT_EQ(event["parameters"]["ad_platform"], "GoogleAdMobSDK");
  EXPECT_EQ(event["parameters"]["ad_format"], "Interstitial");
  EXPECT_EQ(event["parameters"]["ad_unit_name"], Unit(AdsNetwork::Admob, AdsType::Interstitial));
  EXPECT_EQ(event["parameters"]["value"].get<double>(), GetParam().expected);
}

// 1234567 micros are 1.234567, and the nearest float widened to double is 1.2345670461654663. The
// zero case shows that an impression worth nothing is still reported to both services.
INSTANTIATE_TEST_SUITE_P(Micros, FirstNetworkRevenue,
                         ::testing::Values(RevenueCase{1234567, 1.2345670461654663}, RevenueCase{0, 0.0}));
