/*
 * Checks when coroutines resume and what stops them. The routines of Waiter add a line to the
 * shared g_trace at their start or after a wait, often with the frame number, so the trace shows
 * both order and timing. StartCoroutine runs a routine up to its first wait, and later Steps
 * resume it by game time, real time, frame, condition or the end of a child routine. The fixture
 * clears the trace and makes one Waiter on a fresh Engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
std::vector<std::string> g_trace;

struct Waiter : Component {
    // The tag is taken by value because the coroutine keeps its own copy across the wait; a
    // reference to a temporary would dangle by the time it resumes.
    Routine Wait(std::string tag, float seconds) {
        g_trace.push_back(tag + ":start");
        co_await WaitForSeconds{seconds};
        g_trace.push_back(tag + ":resumed@" + std::to_string(Time::frameCount));
    }
    Routine WaitReal(float seconds) {
        co_await WaitForSecondsRealtime{seconds};
        g_trace.push_back("real@" + std::to_string(Time::frameCount));
    }
    Routine Frames() {
        co_await NextFrame{};
        g_trace.push_back("f1@" + std::to_string(Time::frameCount));
        co_await NextFrame{};
        g_trace.push_back("f2@" + std::to_string(Time::frameCount));
    }
    // The flag is read again through the pointer while waiting, so the caller's bool must outlive
    // the routine.
    Routine Until(const bool* flag) {
        co_await WaitUntil{[flag] { return *flag; }};
        g_trace.push_back("until@" + std::to_string(Time::frameCount));
    }
    Routine Child() {
        co_await WaitForSeconds{0.1f};
        g_trace.push_back("child");
    }
    // Goes on only when Child has run to its end, so Child's 0.1 s wait delays both lines and
    // "child" comes first.
    Routine Parent() {
        co_await Child();
        g_trace.push_back("parent");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_trace.clear();
        waiter = GameObject::Create("w")->AddComponent<Waiter>();
    }
    Engine eng;
    Waiter* waiter = nullptr;
};
}  // namespace

TEST_F(RoutineTest, RunsAtOnceUpToItsFirstWait) {
    waiter->StartCoroutine(waiter->Wait("a", 1));
    EXPECT_EQ(g_trace, std::vector<std::string>{"a:start"});
}

// A 0.3 s wait resumes in the first frame whose game time is at or past start + 0.3, not before.
TEST_F(RoutineTest, GameTimeWaitResumesAtFirstFrameAtOrPastItsEnd) {
    struct Case { float dt; int expectedFrame; };
    // With steps of 0.299 the first frame ends at 0.299, just short of 0.3, so the wait lasts
    // until frame 2 at 0.598; with 0.301 frame 1 is enough. At 1/60 it takes 18 frames.
    for (Case c : {Case{1.0f / 60, 18}, Case{0.1f, 3}, Case{0.299f, 2}, Case{0.301f, 1}, Case{0.15f, 2}}) {
        // A new Engine for each case, as the expected frame numbers count from its first step.
        Engine e;
        g_trace.clear();
        auto* w = GameObject::Create("w")->AddComponent<Waiter>();
        w->StartCoroutine(w->Wait("a", 0.3f));
        // Stops at 30 frames, so a wait that never ends fails the ASSERT below instead of looping
        // for ever. At 1/60 that is 0.5 s, well past the 0.3 needed.
        for (int i = 0; i < 30 && g_trace.size() < 2; ++i) e.Step(c.dt);
        ASSERT_EQ(g_trace.size(), 2u) << "dt " << c.dt;
        EXPECT_EQ(g_trace[1], "a:resumed@" + std::to_string(c.expectedFrame)) << "dt " << c.dt;
    }
}

TEST_F(RoutineTest, RoutinesStartedInTheSameStepResumeInStartOrder) {
    // The starts alternate between two components, so grouping the resumes by component would give
    // first, third, second. Entries 0 to 2 are the starts and 3 to 5 the resumes.
    waiter->StartCoroutine(waiter->Wait("first", 0.2f));
    auto* other = GameObject::Create("o")->AddComponent<Waiter>();
    other->StartCoroutine(other->Wait("second", 0.2f));
    waiter->StartCoroutine(waiter->Wait("third", 0.2f));
    eng.StepSeconds(0.25);
    ASSERT_EQ(g_trace.size(), 6u);
    EXPECT_EQ(g_trace[3].substr(0, 12), "first:resume");
    EXPECT_EQ(g_trace[4].substr(0, 13), "second:resume");
    EXPECT_EQ(g_trace[5].substr(0, 12), "third:resume");
}

TEST_F(RoutineTest, ZeroWaitAndNextFrameResumeInALaterFrame) {
    // Brings the frame count to 1 before the start, so a zero wait that ended in the same frame
    // would show as 1 instead of 2.
    eng.Step();
    waiter->StartCoroutine(waiter->Wait("z", 0));
    waiter->StartCoroutine(waiter->Frames());
    // Only "z:start" is there: Frames writes nothing before its first wait.
    EXPECT_EQ(g_trace.size(), 1u);
    eng.Step();
    eng.Step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"z:start", "z:resumed@2", "f1@2", "f2@3"}));
}

TEST_F(RoutineTest, RealTimeWaitFollowsTheRealClock) {
    waiter->StartCoroutine(waiter->WaitReal(0.5f));
    // The first number is the game step, the second the real one. Real time reaches 0.3 after this
    // frame and 0.6 after the next, which passes 0.5 in frame 2.
    eng.Step(0.0f, 0.3f);  // game clock frozen, real clock runs
    EXPECT_TRUE(g_trace.empty());
    eng.Step(0.0f, 0.3f);
    EXPECT_EQ(g_trace, std::vector<std::string>{"real@2"});
}

TEST_F(RoutineTest, WaitUntilAndAwaitedChildRoutine) {
    bool flag = false;
    waiter->StartCoroutine(waiter->Until(&flag));
    waiter->StartCoroutine(waiter->Parent());
    // Three default frames must stay below Child's 0.1 s, and the flag is still false, so neither
    // routine has written anything.
    eng.StepFrames(3);
    EXPECT_TRUE(g_trace.empty());
    flag = true;
    eng.StepSeconds(0.2);
    ASSERT_EQ(g_trace.size(), 3u);
    EXPECT_EQ(g_trace[0], "until@4");
    EXPECT_EQ(g_trace[1], "child");
    EXPECT_EQ(g_trace[2], "parent");
}

TEST_F(RoutineTest, RoutineOfADestroyedComponentNeverResumes) {
    waiter->StartCoroutine(waiter->Wait("a", 0.1f));
    Destroy(waiter->gameObject());
    eng.StepSeconds(0.5);
    EXPECT_EQ(g_trace, std::vector<std::string>{"a:start"});
    // Dropped from the scheduler altogether, not merely kept there without being resumed.
    EXPECT_EQ(eng.routines().Count(), 0u);
}

TEST_F(RoutineTest, DeactivatingTheObjectStopsItsRoutinesButDisablingTheComponentDoesNot) {
    auto* other = GameObject::Create("o")->AddComponent<Waiter>();
    waiter->StartCoroutine(waiter->Wait("a", 0.1f));
    other->StartCoroutine(other->Wait("b", 0.1f));
    // The two calls differ on purpose: the whole object is switched off for a, only the component
    // for b. The three entries are the two starts and b's resume.
    waiter->gameObject()->SetActive(false);
    other->SetEnabled(false);
    eng.StepSeconds(0.3);
    EXPECT_EQ(g_trace.size(), 3u);
    EXPECT_EQ(g_trace[2].substr(0, 9), "b:resumed");
}

TEST_F(RoutineTest, StopCoroutineAndStartOnInactiveObject) {
    auto h = waiter->StartCoroutine(waiter->Wait("a", 0.1f));
    EXPECT_TRUE(h.IsRunning());
    waiter->StopCoroutine(h);
    EXPECT_FALSE(h.IsRunning());
    waiter->gameObject()->SetActive(false);
    // Neither the call to Wait nor the start on an inactive object runs the body: no "b:start"
    // appears in the trace, and the handle is not running from the outset.
    auto h2 = waiter->StartCoroutine(waiter->Wait("b", 0.1f));
    EXPECT_FALSE(h2.IsRunning());
    eng.StepSeconds(0.3);
    EXPECT_EQ(g_trace, std::vector<std::string>{"a:start"});
}
