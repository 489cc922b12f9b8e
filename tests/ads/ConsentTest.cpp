// The consent flow against its stand-in.
#include "AdsFixture.h"

using platform::consent::ConsentStatus;

namespace {
class Consent : public AdsFixture {};
}  // namespace

TEST_F(Consent, TheFormShowsOnlyWhenHeldAndRequired) {
  gdprMgr->ShowConsendForm();
  EXPECT_EQ(consent->formsShown(), 0) << "nothing held yet";
  EXPECT_TRUE(consent->updates().empty());

  // The request only fetches and holds the form. Its answer comes from a worker thread, so the
  // cache is filled after Settle.
  gdprMgr->RequestConsendForm();
  Settle();
  ASSERT_TRUE(gdprMgr->consentFormCache);
  const auto updates = consent->updates();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_FALSE(updates[0].tagForUnderAgeOfConsent);
  EXPECT_EQ(updates[0].debugGeography, platform::consent::DebugGeography::EEA);
  EXPECT_EQ(updates[0].testDeviceHashedIds, std::vector<std::string>{std::string(32, '0')});

  // A form is held by now, so the status alone keeps the count at 0 through these three calls.
  for (auto status : {ConsentStatus::Obtained, ConsentStatus::NotRequired, ConsentStatus::Unknown}) {
    consent->SetStatus(status);
    gdprMgr->ShowConsendForm();
  }
  EXPECT_EQ(consent->formsShown(), 0);
  consent->SetStatus(ConsentStatus::Required);
  gdprMgr->ShowConsendForm();
  EXPECT_EQ(consent->formsShown(), 1);
  EXPECT_NE(tw->world().Find("ConsentForm"), nullptr);
}

class ConsentUpdateFails : public AdsFixture {
 protected:
  std::vector<std::pair<std::string, std::string>> ExtraSettings() override { return {{"consent.update_error", "offline"}}; }
};

TEST_F(ConsentUpdateFails, TheErrorIsLoggedAndNoFormIsHeld) {
  // With Required set, the missing form is what keeps the count at 0 below.
  consent->SetStatus(ConsentStatus::Required);
  gdprMgr->RequestConsendForm();
  Settle();
  EXPECT_FALSE(gdprMgr->consentFormCache);
  EXPECT_EQ(tw->Errors().size(), 1u);
  EXPECT_EQ(tw->CountLines("offline"), 1);
  gdprMgr->ShowConsendForm();
  EXPECT_EQ(consent->formsShown(), 0);
}
