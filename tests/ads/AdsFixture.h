#pragma once
// A headless world with the ad, consent and analytics stand-ins installed with deterministic
// settings (instant loads that always fill, 2-second placeholders), a disabled GameMgr whose
// remote config, ads and consent managers the test owns, and helpers to let the stand-ins'
// worker-thread callbacks reach the main thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdsConfig.h"
#include "ads/AdsMgr.h"
#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "core/TimeMgr.h"
#include "platform/app.h"
#include "platform/frame.h"
#include "platform/render2d.h"
#include "platform/service_settings.h"
#include "platform/services/consent_standin.h"
#include "platform/services/first_network_standin.h"
#include "platform/services/json_lines.h"
#include "platform/services/second_network_standin.h"
#include "platform/ui.h"
#include "services/GDPRMgr.h"
#include "services/RemoteConfigMgr.h"
#include "../support/fixed_remote.h"
#include "../support/test_dir.h"
#include "../support/test_world.h"

class AdsFixture : public ::testing::Test {
 protected:
  using SecondFormat = platform::services::SecondNetworkStandIn::Format;
  using FirstFormat = platform::services::FirstNetworkStandIn::Format;

  /// Settings lines on top of the deterministic ones.
  virtual std::vector<std::pair<std::string, std::string>> ExtraSettings() { return {}; }

  void SetUp() override {
    // The world first: the services installed below then belong to its engine, and the
    // TearDown's removals end them (and their worker threads) while the world still listens
    // to their log lines. Installed before it, they would belong to the process and outlive it.
    tw = std::make_unique<lc_test::TestWorld>();
    dataDir = lc_test::FreshTestDir("lc-ads");
    platform::Application::SetPersistentDataPath(dataDir);

    platform::ServiceSettings settings;
    for (const char* net : {"applovin", "admob"}) {
      EXPECT_EQ(settings.Set(std::string(net) + ".init_latency", "0"), "");
      EXPECT_EQ(settings.Set(std::string(net) + ".ad_seconds", "2"), "");
    }
    for (const char* f : {"applovin.banner", "applovin.interstitial", "applovin.rewarded", "applovin.app_open", "admob.banner",
                          "admob.collapsible", "admob.interstitial", "admob.rewarded", "admob.app_open"})
      EXPECT_EQ(settings.Set(std::string(f) + ".latency", "0"), "");
    for (const auto& [k, v] : ExtraSettings()) EXPECT_EQ(settings.Set(k, v), "") << k;
    platform::ServiceSettings::SetCurrent(settings);
    VantorFramework::AdsConfig::Reload();

    auto secondSdk = std::make_unique<platform::services::SecondNetworkStandIn>(settings);
    second = secondSdk.get();
    platform::ads::SecondAdNetwork::SetDefault(std::move(secondSdk));
    auto firstSdk = std::make_unique<platform::services::FirstNetworkStandIn>(settings);
    first = firstSdk.get();
    platform::ads::FirstAdNetwork::SetDefault(std::move(firstSdk));
    auto consentSdk = std::make_unique<platform::services::ConsentStandIn>(settings);
    consent = consentSdk.get();
    platform::consent::ConsentSdk::SetDefault(std::move(consentSdk));
    auto remoteSdk = std::make_unique<FixedRemote>();
    remote = remoteSdk.get();
    platform::remoteconfig::RemoteConfigSdk::SetDefault(std::move(remoteSdk));
    platform::analytics::AnalyticsSdk::SetDefault(std::make_unique<platform::services::AnalyticsFile>(dataDir / "analytics.jsonl"));
    platform::attribution::AttributionSdk::SetDefault(
        std::make_unique<platform::services::AttributionFile>(dataDir / "attribution.jsonl"));

    using VantorFramework::TimeMgr;
    TimeMgr::lastTimeShowInter = TimeMgr::lastTimeShowReward = TimeMgr::lastTimeShowCollapsible =
        std::numeric_limits<float>::lowest();
    VantorFramework::GeneralVariables::causeLeaveGame = CauseLeaveGame::None;

    platform::Time::SetTimeScale(1);
    platform::Screen::SetSize(1080, 1920);
    auto& go = tw->Create("GameMgr");
    gameMgr = &go.AddComponent<VantorFramework::GameMgr>();
    gameMgr->SetEnabled(false);  // the test builds the managers it needs
    VantorFramework::GameMgr::instance = gameMgr;
    remoteConfigMgr = std::make_unique<VantorFramework::RemoteConfigMgr>(gameMgr);
    gameMgr->remoteConfigMgr = remoteConfigMgr.get();
    adsMgr = std::make_unique<AdsMgr>(gameMgr);
    gameMgr->adsMgr = adsMgr.get();
    gdprMgr = std::make_unique<GDPRMgr>(gameMgr);
    gameMgr->gdprMgr = gdprMgr.get();
  }

  void TearDown() override {
    gameMgr->adsMgr = nullptr;
    gameMgr->remoteConfigMgr = nullptr;
    gameMgr->gdprMgr = nullptr;
    adsMgr.reset();
    gdprMgr.reset();
    remoteConfigMgr.reset();
    // The stand-ins' workers end before the engine they post to goes away.
    platform::ads::SecondAdNetwork::SetDefault(nullptr);
    platform::ads::FirstAdNetwork::SetDefault(nullptr);
    platform::consent::ConsentSdk::SetDefault(nullptr);
    tw.reset();
    VantorFramework::GameMgr::instance = nullptr;
    platform::remoteconfig::RemoteConfigSdk::SetDefault(nullptr);
    platform::analytics::AnalyticsSdk::SetDefault(nullptr);
    platform::attribution::AttributionSdk::SetDefault(nullptr);
    platform::ServiceSettings::ResetCurrent();
    std::filesystem::remove_all(dataDir);
  }

  /// Lets every callback due now travel worker -> main thread -> worker ... until quiet,
  /// without moving the clocks.
  void Settle() {
    for (int round = 0; round < 12; ++round) {
      second->WaitIdle();
      first->WaitIdle();
      consent->WaitIdle();
      tw->Step(0);
    }
  }
  /// Runs `seconds` of frames of `dt`, settling after each.
  void Advance(double seconds, double dt = 0.25) {
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      tw->Step(dt);
      Settle();
    }
  }
  /// Init both networks as the start-up routine does and let them finish.
  void InitNetworks() {
    adsMgr->InitAds(AdsNetwork::Applovin);
    adsMgr->InitAds(AdsNetwork::Admob);
    Settle();
  }
  platform::GameObject* Placeholder() { return tw->world().Find("AdPlaceholder"); }
  void PressClose() {
    auto* close = tw->world().Find("bt_CloseAd");
    ASSERT_NE(close, nullptr);
    close->GetComponent<platform::Button>()->onClick.Invoke();
    Settle();
  }
  std::vector<std::string> Lines(const std::string& file) {
    std::ifstream in(dataDir / file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::string Unit(AdsNetwork n, AdsType t) {
    return VantorFramework::AdsConfig::AdsKeyAndroid().at({n, t, AdditionAdsType::General});
  }

  std::filesystem::path dataDir;
  std::unique_ptr<lc_test::TestWorld> tw;
  VantorFramework::GameMgr* gameMgr = nullptr;
  std::unique_ptr<VantorFramework::RemoteConfigMgr> remoteConfigMgr;
  std::unique_ptr<AdsMgr> adsMgr;
  std::unique_ptr<GDPRMgr> gdprMgr;
  platform::services::SecondNetworkStandIn* second = nullptr;
  platform::services::FirstNetworkStandIn* first = nullptr;
  platform::services::ConsentStandIn* consent = nullptr;
  FixedRemote* remote = nullptr;
};
