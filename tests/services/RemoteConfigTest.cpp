// Remote configuration: the defaults before activation, the version rules, and fetches from a
// real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/GameMgr.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/headless/headless_backend.h"
#include "platform/services/remote_config_http.h"
#include "services/RemoteConfigMgr.h"
#include "../support/test_world.h"

using VantorFramework::FirebaseRemoteKey;
using VantorFramework::RemoteConfigMgr;

namespace {

// A loopback server answering GET /config with `body` and `status` after `delayMs`.
class ConfigServer {
 public:
  std::string body = "{}";
  int status = 200;
  std::atomic<int> delayMs{0};

  ConfigServer() {
    server_.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
      for (int waited = 0; waited < delayMs && !stopping_; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.status = status;
      res.set_content(body, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ConfigServer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

class RemoteConfig : public ::testing::Test {
 protected:
  void Install(std::string url, double timeout = 10.0) {
    platform::remoteconfig::RemoteConfigSdk::SetDefault(std::make_unique<platform::services::HttpRemoteConfig>(std::move(url), timeout));
    mgr = std::make_unique<RemoteConfigMgr>(nullptr);
  }
  void TearDown() override {
    mgr.reset();
    platform::remoteconfig::RemoteConfigSdk::SetDefault(nullptr);
    tw.reset();
  }
  /// Fetches, and steps frames until the fetch's continuation and the activation have run.
  void FetchAndWait() {
    auto task = mgr->FetchDataFirebaseAsync();
    for (int i = 0; i < 20000 && !task->IsCompleted(); ++i) {
      tw->Step(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(task->IsCompleted());
    tw->Step(0);
  }
  bool Off() const { return mgr->IsOffAfsByRemote(); }

  std::unique_ptr<lc_test::TestWorld> tw = std::make_unique<lc_test::TestWorld>();
  std::unique_ptr<RemoteConfigMgr> mgr;
};

}  // namespace

TEST_F(RemoteConfig, BeforeAnyActivationEveryKeyReadsItsDefault) {
  ConfigServer server;
  server.body = R"({"inter_delay": 99, "IsOffAds": true, "VersionGameOffAds": ")" + platform::Application::version() + "\"}";
  Install(server.Url());
  EXPECT_FALSE(mgr->IsOffAfsByRemote());
  EXPECT_EQ(mgr->GetValueRemoteConfig<double>(FirebaseRemoteKey::InterDelay), 15.0);
  EXPECT_EQ(mgr->GetValueRemoteConfig<float>(FirebaseRemoteKey::CollapsibleDelay), 0.0f);
  EXPECT_EQ(mgr->GetValueRemoteConfig<float>(FirebaseRemoteKey::DelayShowInterDragItem), 60.0f);
  for (auto key : {FirebaseRemoteKey::TurnOffBannerAdmob, FirebaseRemoteKey::TurnOffFomatCollapsible,
                   FirebaseRemoteKey::IsUnlockAllItem, FirebaseRemoteKey::IsShowInterDragItem})
    EXPECT_FALSE(mgr->GetValueRemoteConfig<bool>(key)) << static_cast<int>(key);
  EXPECT_EQ(mgr->GetValueRemoteConfig<std::string>(FirebaseRemoteKey::VersionGameOffAds), "");
  EXPECT_EQ(mgr->Android_config->inter_delay, 60);
  EXPECT_EQ(mgr->Android_config->admob_native, std::string());
  EXPECT_FALSE(mgr->Android_config->admob_banner.has_value());

  const auto before = mgr->Android_config;
  mgr->LoadDefaultConfig();
  EXPECT_NE(mgr->Android_config, before) << "a fresh record";
}

TEST_F(RemoteConfig, AGoodDocumentIsActivatedAndReadByKind) {
  ConfigServer server;
  server.body = R"({"inter_delay": 20, "CollapsibleDelay": 30, "TurnOffBannerAdmob": true,
                    "VersionGameUnlockAllItem": "x", "DelayShowInterDragItem": "not a number", "other": 1})";
  Install(server.Url());
  FetchAndWait();
  EXPECT_EQ(mgr->GetValueRemoteConfig<double>(FirebaseRemoteKey::InterDelay), 20.0);
  EXPECT_EQ(mgr->GetValueRemoteConfig<float>(FirebaseRemoteKey::CollapsibleDelay), 30.0f);
  EXPECT_TRUE(mgr->GetValueRemoteConfig<bool>(FirebaseRemoteKey::TurnOffBannerAdmob));
  EXPECT_EQ(mgr->GetValueRemoteConfig<std::string>(FirebaseRemoteKey::VersionGameUnlockAllItem), "x");
  EXPECT_EQ(mgr->GetValueRemoteConfig<float>(FirebaseRemoteKey::DelayShowInterDragItem), 60.0f) << "unreadable: the default";
  EXPECT_EQ(mgr->Android_config->inter_delay, 60) << "the fixed record never comes from the network";
}

// The unlock-all switch follows the same rule; the gameplay screen applies it (UnlockAllTest).
TEST_F(RemoteConfig, TheAdsOffRuleMatchesTheWholeVersionNameExactly) {
  const std::string version = platform::Application::version();
  struct Case {
    const char* flag;
    std::string versionValue;
    bool expected;
  };
  const Case cases[] = {
      {"true", "", false},
      {"true", version, true},
      {"true", version.substr(0, version.rfind('.')), false},  // "1.1" is not "1.1.0"
      {"true", version + " ", false},
      {"false", version, false},
  };
  for (const auto& c : cases) {
    ConfigServer server;
    server.body = std::string(R"({"IsOffAds": )") + c.flag + R"(, "VersionGameOffAds": ")" + c.versionValue + "\"}";
    Install(server.Url());
    FetchAndWait();
    EXPECT_EQ(Off(), c.expected) << c.flag << " '" << c.versionValue << "'";
  }
}

// Delays may come fractional, as numbers or as text; a whole-number read takes only whole
// numbers and otherwise gives the key's default rather than a truncated value.
TEST_F(RemoteConfig, FractionalValuesAreReadAsTheyAreAndAWholeNumberReadRefusesThem) {
  struct Case {
    FirebaseRemoteKey key;
    const char* name;
    const char* json;
    double asDouble;
    int32_t asWhole;
  };
  const Case cases[] = {
      {FirebaseRemoteKey::InterDelay, "inter_delay", "12.5", 12.5, 15},
      {FirebaseRemoteKey::DelayShowInterDragItem, "DelayShowInterDragItem", "\"2.5\"", 2.5, 60},
      {FirebaseRemoteKey::CollapsibleDelay, "CollapsibleDelay", "30.0", 30, 30},
  };
  ConfigServer server;
  server.body = "{";
  for (const auto& c : cases)
    server.body += std::string(server.body.size() > 1 ? ", " : "") + "\"" + c.name + "\": " + c.json;
  server.body += "}";
  Install(server.Url());
  FetchAndWait();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(mgr->GetValueRemoteConfig<double>(c.key), c.asDouble);
    EXPECT_EQ(mgr->GetValueRemoteConfig<float>(c.key), static_cast<float>(c.asDouble));
    EXPECT_EQ(mgr->GetValueRemoteConfig<int32_t>(c.key), c.asWhole);
  }
}

// "Never" sent as the largest unsigned number once wrapped to -1, "always".
TEST_F(RemoteConfig, ANumberTheKeyCannotHoldIsRefusedAndTheDefaultStays) {
  const struct {
    const char* json;
    bool logged;  // refused at the fetch, with one line
  } cases[] = {
      {"18446744073709551615", true},
      {"9223372036854775808", true},
      {"2147483648", true},
      {"-2147483649", true},
      {"1e12", false},    // a number, not a whole one: read as a double, refused as a whole one
      {"\"4294967296\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    mgr.reset();
    tw.reset();
    tw = std::make_unique<lc_test::TestWorld>();
    ConfigServer server;
    server.body = std::string(R"({"CollapsibleDelay": 30, "inter_delay": )") + c.json + "}";
    Install(server.Url());
    FetchAndWait();
    EXPECT_EQ(mgr->GetValueRemoteConfig<int32_t>(FirebaseRemoteKey::InterDelay), 15);
    EXPECT_EQ(mgr->GetValueRemoteConfig<int64_t>(FirebaseRemoteKey::CollapsibleDelay), 30) << "the rest still applies";
    EXPECT_EQ(tw->CountLines("'inter_delay' = "), c.logged ? 1 : 0);
  }
}

TEST_F(RemoteConfig, ABadAnswerChangesNothingAndLogsOneLine) {
  struct Case {
    const char* what;
    std::string body;
    int status;
    int delayMs;
    const char* logged;
  };
  const Case cases[] = {
      {"malformed", R"({"inter_delay": 20,)", 200, 0, "not a JSON object"},
      {"not an object", R"([1, 2])", 200, 0, "not a JSON object"},
      {"404", R"({"inter_delay": 20})", 404, 0, "HTTP 404"},
      {"slow", R"({"inter_delay": 20})", 200, 1500, "no complete answer within"},
      {"oversized", R"({"inter_delay": 20, "pad": ")" + std::string(platform::services::HttpRemoteConfig::kMaxBytes, 'x') + "\"}",
       200, 0, "larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    mgr.reset();
    tw.reset();  // the old world lets go of the log before the new one listens
    tw = std::make_unique<lc_test::TestWorld>();
    ConfigServer server;
    server.body = c.body;
    server.status = c.status;
    server.delayMs = c.delayMs;
    Install(server.Url(), 0.5);
    FetchAndWait();
    EXPECT_EQ(mgr->GetValueRemoteConfig<double>(FirebaseRemoteKey::InterDelay), 15.0) << c.what;
    EXPECT_EQ(tw->CountLines("remote config: fetch from"), 1) << c.what;
    EXPECT_EQ(tw->CountLines(c.logged), 1) << c.what;
  }
}

TEST_F(RemoteConfig, WithNoUrlTheFetchFailsAndTheDefaultsStay) {
  Install("");
  FetchAndWait();
  EXPECT_EQ(tw->CountLines("no remote_config.url is set"), 1);
  EXPECT_EQ(mgr->GetValueRemoteConfig<double>(FirebaseRemoteKey::InterDelay), 15.0);
}

// A service that shuts down drops the tasks it had not finished; their continuations must not
// keep them alive.
TEST(RemoteConfigTask, AnUnfinishedTaskDroppedByItsServiceIsFreedWithItsContinuation) {
  auto task = std::make_shared<platform::remoteconfig::Task>();
  const auto after = task->ContinueWithOnMainThread([](const platform::remoteconfig::Task&) {});
  const std::weak_ptr<platform::remoteconfig::Task> dropped = task;
  task.reset();
  EXPECT_TRUE(dropped.expired());
  EXPECT_FALSE(after->IsCompleted());
}

// In a headless session the stand-ins run on the stepped clock, but a real request keeps its
// real time: the step that runs it waits for the answer, so the session's result does not
// depend on how fast the server or the machine is.
TEST(SteppedRemoteConfig, TheStepThatSendsARealRequestWaitsForItsAnswer) {
  ConfigServer server;
  server.body = R"({"inter_delay": "7"})";
  server.delayMs = 300;
  platform::headless::HeadlessBackend::Options options;
  platform::Engine engine(std::make_unique<platform::headless::HeadlessBackend>(std::move(options)));
  platform::services::HttpRemoteConfig sdk(server.Url(), 10.0);
  auto task = sdk.FetchAsync(0);
  EXPECT_FALSE(task->IsCompleted());
  engine.Step(1.0 / 60);
  ASSERT_TRUE(task->IsCompleted()) << "the step did not wait for the answer";
  EXPECT_EQ(sdk.lastFetchStatus(), platform::remoteconfig::LastFetchStatus::Success);
}
