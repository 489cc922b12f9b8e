/*
 * Checks the ordering and removal rules of Event, and the handlers that GameEvents installs on its
 * own events. An Event holds a list of registrations, each identified by an object address
 * together with a label or member function. Raise calls them in order inside the raiser's call, so
 * an exception from a handler lands there. The plain Event tests need no world; the GameEventsTest
 * cases use the fixture because the default handlers change the global time scale as well as the
 * pause flag in GeneralVariables.
 */
#include "core/GameEvents.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/GameMgr.h"
#include "core/GeneralVariables.h"
#include "CoreFixture.h"

using VantorFramework::Event;

namespace {

struct Listener {
  std::vector<std::string>* log;
  std::string tag;
  void OnRestartHandle() { log->push_back(tag); }
  void OnBeatHandle(SlotBeatController*) { log->push_back(tag + ":beat"); }
};

// Inherits its handlers, to show that a base-class member function can be registered and removed
// through a derived object.
struct Derived : Listener {};

}  // namespace

TEST(Event, AddRemoveRaiseTable) {
  // Each case registers handlers (object index, label), removes some pairs, then raises once.
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> add;
    std::vector<std::pair<int, std::string>> remove;
    std::vector<std::string> expected;  // labels run, in order
  };
  const std::vector<Case> cases = {
      {"no handlers", {}, {}, {}},
      {"registration order", {{0, "a"}, {1, "b"}, {0, "c"}}, {}, {"a", "b", "c"}},
      {"registered twice runs twice", {{0, "a"}, {0, "a"}}, {}, {"a", "a"}},
      {"remove once leaves one", {{0, "a"}, {0, "a"}}, {{0, "a"}}, {"a"}},
      {"remove takes the most recent", {{0, "a"}, {1, "b"}, {0, "a"}}, {{0, "a"}}, {"a", "b"}},
      {"same name, other object stays", {{0, "a"}, {1, "a"}}, {{0, "a"}}, {"a"}},
      {"unregistered remove changes nothing", {{0, "a"}}, {{1, "a"}, {0, "b"}}, {"a"}},
  };
  // Only the addresses matter, as identities; the values are not read, so they can stay unset.
  int objects[2];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Event<> ev;
    std::vector<std::string> ran;
    std::vector<int> serials;  // which registration ran, to tell "most recent" apart
    int serial = 0;
    for (const auto& [obj, label] : c.add) {
      const int mine = serial++;
      // The init-capture copies the label into the closure, since C++17 does not let a lambda
      // capture a structured binding by name.
      ev.Add(&objects[obj], label, [&ran, &serials, label = label, mine] {
        ran.push_back(label);
        serials.push_back(mine);
      });
    }
    for (const auto& [obj, label] : c.remove) ev.Remove(&objects[obj], label);
    ev.Raise();
    EXPECT_EQ(ran, c.expected);
    // Labels cannot show which "a" was removed, because both print the same. The three
    // registrations get serials 0, 1 and 2; dropping the latest "a" takes out 2 and leaves 0 and
    // 1.
    if (std::string(c.what) == "remove takes the most recent") {
      EXPECT_EQ(serials, (std::vector<int>{0, 1}));
    }
  }
}

TEST(Event, MemberFunctionsAreIdentifiedByObjectAndMethod) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  Derived d{{&log, "d"}};
  Event<> ev;
  ev.Add(&a, &Listener::OnRestartHandle);
  ev.Add(&b, &Listener::OnRestartHandle);
  ev.Add(&d, &Listener::OnRestartHandle);
  EXPECT_FALSE(ev.Remove(&a, "OnRestartHandle"));  // a name is not the member function
  EXPECT_TRUE(ev.Remove(&a, &Listener::OnRestartHandle));
  EXPECT_TRUE(ev.Remove(&d, &Listener::OnRestartHandle));
  ev.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"b"}));

  Event<SlotBeatController*> beat;
  beat.Add(&a, &Listener::OnBeatHandle);
  // The handler ignores its argument, so null is enough to show that an event with a parameter
  // reaches it.
  beat.Raise(nullptr);
  EXPECT_EQ(log.back(), "a:beat");
}

TEST(Event, HandlersChangingTheListTakeEffectNextRaise) {
  Event<> ev;
  int obj = 0;
  std::vector<std::string> ran;
  // A raise works on the handlers as they stood when it began: "second" still runs although
  // "first" has just removed it, and "late" has to wait.
  ev.Add(&obj, "first", [&] {
    ran.push_back("first");
    ev.Add(&obj, "late", [&] { ran.push_back("late"); });
    ev.Remove(&obj, "second");
  });
  ev.Add(&obj, "second", [&] { ran.push_back("second"); });
  ev.Raise();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  ran.clear();
  // "first" adds a further "late" during this raise too, but that one waits in turn, so a single
  // "late" is seen.
  ev.Raise();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "late"}));
}

TEST(Event, AFailingHandlerStopsTheRaiseAndReachesTheRaiser) {
  Event<> ev;
  int obj = 0;
  bool after = false;
  ev.Add(&obj, "throws", [] { throw std::runtime_error("boom"); });
  ev.Add(&obj, "after", [&] { after = true; });
  // Raise does not catch, so the handlers behind the failing one are skipped.
  EXPECT_THROW(ev.Raise(), std::runtime_error);
  EXPECT_FALSE(after);
}

class GameEventsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // This link has to be in place before a test raises an event, because the default handlers
    // write the pause flag in vars.
    gameMgr.generalVariables = &vars;
  }
  // Declared first because the two members below are constructed with its address; destruction
  // runs in reverse, so it also outlives them.
  VantorFramework::GameMgr gameMgr;  // only its manager fields are used
  VantorFramework::GeneralVariables vars{&gameMgr};
  VantorFramework::GameEvents events{&gameMgr};
};

TEST_F(GameEventsTest, DefaultHandlersSetPauseStateAndTimeScale) {
  struct Case {
    const char* what;
    VantorFramework::Event<>* event;
    float scaleBefore;
    bool expectPaused;
    float expectScale;
  };
  // Restart is tried from 0 and from 0.5 to show that it sets the scale to 1 outright and does not
  // depend on the earlier value.
  const Case cases[] = {
      {"pause", &events.onPauseGame, 1, true, 0},
      {"resume", &events.onResumeGame, 0, false, 1},
      {"restart from paused", &events.onRestart, 0, false, 1},
      {"restart from half speed", &events.onRestart, 0.5f, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Time::SetTimeScale(c.scaleBefore);
    // Starts from the opposite of the expected flag, so a handler that did nothing would fail the
    // case.
    vars.isPauseGame = !c.expectPaused;
    c.event->Raise();
    EXPECT_EQ(vars.isPauseGame, c.expectPaused);
    EXPECT_EQ(platform::Time::timeScale(), c.expectScale);
  }
}

TEST_F(GameEventsTest, DefaultHandlersRunBeforeLaterOnes) {
  // Constructing GameEvents has already put one handler on onRestart and none on onLeaveGame.
  EXPECT_EQ(events.onRestart.Count(), 1u);
  EXPECT_EQ(events.onLeaveGame.Count(), 0u);
  float scaleSeen = -1;
  int obj = 0;
  platform::Time::SetTimeScale(0);
  // Added after the default handler and therefore run after it, so it must see the scale back at 1
  // and not the 0 set above.
  events.onRestart.Add(&obj, "OnRestartHandle", [&] { scaleSeen = platform::Time::timeScale(); });
  events.onRestart.Raise();
  EXPECT_EQ(scaleSeen, 1.f);
}
