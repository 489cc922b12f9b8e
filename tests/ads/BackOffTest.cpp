// Both networks' adapters back off the same way when interstitial loads fail: 2, 4 … 64 s,
// then 64 s for ever; a load that succeeds resets the wait, so the next failure waits 2 s.
#include "AdsFixture.h"
#include "ads/Admob.h"
#include "ads/Applovin.h"

namespace {

struct BackOffCase {
  const char* name;
  AdsNetwork network;
  const char* failureLine;  // logged once per failed load
};

class BackOff : public AdsFixture, public ::testing::WithParamInterface<BackOffCase> {
 protected:
  bool First() const { return GetParam().network == AdsNetwork::Admob; }
  void Fill(bool fill) {
    if (First()) {
      first->SetBehaviour(FirstFormat::Interstitial, {0, fill ? 1.0 : 0.0, fill ? 0 : 3, 0, 0});
    } else {
      second->SetBehaviour(SecondFormat::Interstitial,
                           {0, fill ? 1.0 : 0.0, fill ? 0 : static_cast<int>(platform::ads::ErrorCode::NoFill), 0, 0});
    }
  }
  size_t Loads() const {
    return First() ? static_cast<size_t>(first->LoadCount(FirstFormat::Interstitial)) : second->LoadRequests(SecondFormat::Interstitial).size();
  }
  int RetryAttempt() {
    auto& adapter = adsMgr->Network(GetParam().network);
    return First() ? static_cast<Admob&>(adapter).interstitialRetryAttempt : static_cast<Applovin&>(adapter).interstitialRetryAttempt;
  }
  void Note() {
    while (loadTimes.size() < Loads()) loadTimes.push_back(platform::Time::unscaledTimeAsDouble());
  }
  /// Runs `seconds` in half-second frames, noting each second the loads asked for.
  void Watch(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 1) {
      Advance(1, 0.5);
      Note();
    }
  }
  /// Asks for an interstitial that fails to load; one load so far.
  void StartFailing() {
    Fill(false);
    if (First()) {
      static_cast<Admob&>(adsMgr->Network(AdsNetwork::Admob)).RequestInterstitial(AdditionAdsType::General);
    } else {
      adsMgr->InitAds(AdsNetwork::Applovin);
    }
    Settle();
    ASSERT_EQ(Loads(), 1u);
  }
  std::vector<double> Waits(size_t from) const {
    std::vector<double> waits;
    for (size_t i = from + 1; i < loadTimes.size(); ++i) waits.push_back(loadTimes[i] - loadTimes[i - 1]);
    return waits;
  }
  std::vector<double> loadTimes;
};

}  // namespace

TEST_P(BackOff, FailedLoadsWaitTwoToSixtyFourSecondsAndASuccessResetsTheWait) {
  const BackOffCase& c = GetParam();
  StartFailing();
  Note();
  Watch(2 + 4 + 8 + 16 + 32 + 64 + 64 + 1);
  EXPECT_EQ(Waits(0), (std::vector<double>{2, 4, 8, 16, 32, 64, 64}));
  EXPECT_EQ(RetryAttempt(), 8) << "eight loads, all failed";
  EXPECT_EQ(tw->CountLines(c.failureLine), 8);

  Fill(true);
  Watch(64);
  EXPECT_EQ(RetryAttempt(), 0);
  EXPECT_TRUE(adsMgr->CheckAdsLoaded(c.network, AdsType::Interstitial, AdditionAdsType::General));
  // Showing it loads the next one; that load fails and waits 2 s again.
  Fill(false);
  adsMgr->ShowAds(c.network, AdsType::Interstitial, AdditionAdsType::General, {});
  ASSERT_NE(Placeholder(), nullptr);
  PressClose();
  const size_t closed = loadTimes.size();
  Note();
  ASSERT_EQ(loadTimes.size(), closed + 1) << "the next one is asked for when the ad closes";
  Watch(2);
  EXPECT_EQ(Waits(closed), (std::vector<double>{2}));
}

TEST_P(BackOff, TheWaitIsGameTimeAndStoppingTheRoutinesCancelsIt) {
  StartFailing();
  // A stopped game clock (a popup) holds the retry however long the frames run.
  platform::Time::SetTimeScale(0);
  Watch(10);
  EXPECT_EQ(Loads(), 1u);
  platform::Time::SetTimeScale(1);
  Watch(3);
  EXPECT_EQ(Loads(), 2u);
  gameMgr->GameStopAllCoroutine();
  Watch(10);
  EXPECT_EQ(Loads(), 2u) << "the pending retry went with the routines";
}

INSTANTIATE_TEST_SUITE_P(
    Networks, BackOff,
    ::testing::Values(BackOffCase{"First", AdsNetwork::Admob, "Interstitial ad failed to load an ad with error : code 3: No fill."},
                      BackOffCase{"Second", AdsNetwork::Applovin, "Interstitial failed to load with error code: "}),
    [](const auto& info) { return std::string(info.param.name); });
