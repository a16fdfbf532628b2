/*
 * Tests the shared components inside a real Engine, one per test, so no scene objects or listeners
 * carry over. Components are created on game objects, frames are advanced with Step, and the tests
 * then look at what is still reachable and what was logged. Destruction and scene loads are
 * checked only after a Step. The event hub is looked up through its static Instance, which creates
 * it when missing, whereas the plain singleton probe gives null.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/DoNotDestroy.h"
#include "game/shared/EventDispatcher.h"
#include "game/shared/EventDispatcherExtension.h"
#include "game/shared/Singleton.h"
#include "game/persistence/TempConsoleScript.h"

namespace VornBase {
// Sits in VornBase because the expected log texts include the namespace, as in
// "VornBase.SingletonProbe".
class SingletonProbe : public Singleton<SingletonProbe> {};
}  // namespace VornBase

using namespace engine;
using Observer::EventDispatcher;
using Observer::EventDispatcherExtension;
using Observer::EventID;
using VornBase::SingletonProbe;

namespace {

// Collects log lines while it is in scope. The listener holds this object's address, so it must
// not be copied or moved and has to unregister before it goes away. It is declared after the
// Engine so that start-up messages are not collected.
struct LogCapture {
    std::vector<std::string> lines;
    int token;
    LogCapture() {
        token = Log::AddListener([this](LogLevel, const std::string& m) { lines.push_back(m); });
        Log::SetEchoToStderr(false);
    }
    ~LogCapture() {
        Log::SetEchoToStderr(true);
        Log::RemoveListener(token);
    }
    // Counts whole-line matches only; each comparison adds 0 or 1.
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines) n += l == text;
        return n;
    }
};

}  // namespace

TEST(Singleton, MissingManagerIsLoggedWithItsFullNameAndGivesNone) {
    Engine eng;
    LogCapture log;
    EXPECT_EQ(SingletonProbe::Instance(), nullptr);
    EXPECT_EQ(log.Count("Returning null for instance of type VornBase.SingletonProbe"), 1);
}

TEST(Singleton, NewestInstanceWinsAndADestroyedOneIsLookedUpAgain) {
    Engine eng;
    LogCapture log;
    auto* first = GameObject::Create("first")->AddComponent<SingletonProbe>();
    EXPECT_EQ(SingletonProbe::Instance(), first);
    EXPECT_TRUE(log.lines.empty());

    auto* second = GameObject::Create("second")->AddComponent<SingletonProbe>();
    // The second component takes over at once and the clash is logged, but nothing is destroyed.
    EXPECT_EQ(log.Count("Instance already set for type VornBase.SingletonProbe"), 1);
    EXPECT_EQ(SingletonProbe::Instance(), second);
    EXPECT_TRUE(first->IsAlive());  // the older one is left alone

    Destroy(second->gameObject());
    // Destroy is carried out by the frame, so the lookup has to come after it.
    eng.Step();
    EXPECT_EQ(SingletonProbe::Instance(), first);  // found again by searching the scenes
    // Still only the clash message: falling back to the older component is silent.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(Singleton, FoundBeforeItsOwnAwake) {
    Engine eng;
    SingletonProbe* probe = nullptr;
    {
        // While the scope is open Awake is held back, so the component has not registered itself
        // and Instance has to find it by searching.
        BuildScope scope;
        probe = GameObject::Create("probe")->AddComponent<SingletonProbe>();
        EXPECT_EQ(SingletonProbe::Instance(), probe);
    }
    LogCapture log;
    eng.Step();  // its Awake registers the same component again: no message
    EXPECT_EQ(SingletonProbe::Instance(), probe);
    EXPECT_TRUE(log.lines.empty());
}

TEST(EventDispatcher, CallsInOrderWithTheParameterAndForgetsRemovedListeners) {
    Engine eng;
    EventDispatcher* hub = EventDispatcher::Instance();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->gameObject()->name, "Singleton - EventDispatcher");
    EXPECT_EQ(EventDispatcher::Instance(), hub);

    std::vector<std::string> calls;
    auto a = hub->RegisterListener(EventID::OnJumpingIcon, [&](const std::any& p) {
        // The cast needs exactly the type that was posted, an int here. An event posted without a
        // parameter arrives as an empty any, so that is checked first.
        calls.push_back("a:" + (p.has_value() ? std::to_string(std::any_cast<int>(p)) : std::string("none")));
    });
    hub->RegisterListener(EventID::OnJumpingIcon, [&](const std::any&) { calls.push_back("b"); });
    hub->PostEvent(EventID::OnJumpingIcon, 7);
    hub->PostEvent(EventID::OnJumpingIcon);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:7", "b", "a:none", "b"}));

    hub->RemoveListener(EventID::OnJumpingIcon, a);
    calls.clear();
    hub->PostEvent(EventID::OnJumpingIcon, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));

    hub->ClearAllListener();
    hub->PostEvent(EventID::OnJumpingIcon, 1);
    // The one call left is the "b" from before the clearing; calls was not emptied in between.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(hub->HasEntry(EventID::OnJumpingIcon));
}

TEST(EventDispatcher, PostAfterRemovingTheOnlyListenerDropsTheEntry) {
    Engine eng;
    EventDispatcher* hub = EventDispatcher::Instance();
    int called = 0;
    auto token = hub->RegisterListener(EventID::OnJumpingIcon, [&](const std::any&) { ++called; });
    hub->RemoveListener(EventID::OnJumpingIcon, token);
    // Removing the last listener leaves an empty entry behind. The next post finds nothing to call
    // and drops it, so HasEntry turns false only after PostEvent.
    EXPECT_TRUE(hub->HasEntry(EventID::OnJumpingIcon));
    hub->PostEvent(EventID::OnJumpingIcon);
    EXPECT_EQ(called, 0);
    EXPECT_FALSE(hub->HasEntry(EventID::OnJumpingIcon));

    hub->PostEvent(static_cast<EventID>(99), 3);  // nobody registered: nothing happens
    hub->RemoveListener(static_cast<EventID>(99), token);
    // Neither posting nor removing creates an entry for an event that has none.
    EXPECT_FALSE(hub->HasEntry(static_cast<EventID>(99)));
}

TEST(EventDispatcher, ListenerMayRemoveItselfWhileCalled) {
    Engine eng;
    EventDispatcher* hub = EventDispatcher::Instance();
    std::vector<int> calls;
    // Declared before the lambda so it can be captured by reference; the real token is assigned
    // before the first post, when the lambda reads it.
    EventDispatcher::ListenerToken self = 0;
    self = hub->RegisterListener(EventID::OnJumpingIcon, [&](const std::any&) {
        calls.push_back(1);
        hub->RemoveListener(EventID::OnJumpingIcon, self);
    });
    hub->RegisterListener(EventID::OnJumpingIcon, [&](const std::any&) { calls.push_back(2); });
    hub->PostEvent(EventID::OnJumpingIcon);
    hub->PostEvent(EventID::OnJumpingIcon);
    // The first post calls both, giving 1 and 2, although the first listener removes itself
    // midway. The second post reaches only the other, giving the last 2.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST(EventDispatcher, ListenerOfADestroyedComponentIsNotCalled) {
    Engine eng;
    auto* listener = GameObject::Create("icon")->AddComponent<Component>();
    auto* sender = GameObject::Create("booster")->AddComponent<Component>();
    int called = 0;
    // Registering through a component ties the listener to that component's life, so nobody has to
    // remove it by hand.
    EventDispatcherExtension::RegisterListener(listener, EventID::OnJumpingIcon,
                                               [&](const std::any&) { ++called; });
    EventDispatcherExtension::PostEvent(sender, EventID::OnJumpingIcon);
    EXPECT_EQ(called, 1);
    Destroy(listener->gameObject());
    eng.Step();
    // The owner is gone by now, so this post skips its listener and also clears the entry, as the
    // last check shows.
    EventDispatcherExtension::PostEvent(sender, EventID::OnJumpingIcon, std::string("x"));
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(EventDispatcher::Instance()->HasEntry(EventID::OnJumpingIcon));
}

TEST(EventDispatcher, SurvivesSceneLoadsAndALaterHubDestroysItself) {
    Engine eng;
    SceneManager::RegisterScene("first", [](Scene&) {});
    // Loading this scene brings a second hub into being while the first is still alive.
    SceneManager::RegisterScene("second", [](Scene&) {
        GameObject::Create("placed hub")->AddComponent<EventDispatcher>();
    });
    eng.LoadSceneNow("first");
    EventDispatcher* hub = EventDispatcher::Instance();
    int called = 0;
    hub->RegisterListener(EventID::OnJumpingIcon, [&](const std::any&) { ++called; });

    SceneManager::LoadScene("second");
    eng.Step();
    eng.Step();
    EXPECT_EQ(GameObject::Find("placed hub"), nullptr);
    // The opposite of the probe above: here the older hub stays and the newcomer removes itself,
    // so listeners registered before the load are kept.
    EXPECT_EQ(EventDispatcher::Instance(), hub);
    hub->PostEvent(EventID::OnJumpingIcon);
    EXPECT_EQ(called, 1);

    Destroy(hub->gameObject());
    eng.Step();
    // HasInstance only looks. Calling Instance here would create a new hub and hide the loss.
    EXPECT_FALSE(EventDispatcher::HasInstance());
    EventDispatcher* fresh = EventDispatcher::Instance();
    EXPECT_NE(fresh, nullptr);
    // The replacement starts empty, so listeners of the destroyed hub have to register again.
    EXPECT_FALSE(fresh->HasEntry(EventID::OnJumpingIcon));
}

TEST(DoNotDestroy, KeepsItsObjectAcrossSceneLoads) {
    Engine eng;
    SceneManager::RegisterScene("loading", [](Scene&) {
        GameObject::Create("kept")->AddComponent<VornBase::DoNotDestroy>();
        GameObject::Create("dropped");
    });
    SceneManager::RegisterScene("menu", [](Scene&) {});
    eng.LoadSceneNow("loading");
    // This frame must come before the next load, otherwise the object would not be marked yet and
    // would go with its scene.
    eng.Step();  // Start marks it
    SceneManager::LoadScene("menu");
    eng.Step();
    EXPECT_NE(GameObject::Find("kept"), nullptr);
    // The unmarked object shows that the old scene really was unloaded, so "kept" survived because
    // of its component.
    EXPECT_EQ(GameObject::Find("dropped"), nullptr);
}

TEST(TempConsoleScript, HandsItsTextToTheSaveManager) {
    Engine eng;
    // The save manager is created first so that it is there to be found when the script wakes.
    auto* save = GameObject::Create("save")->AddComponent<VornBase::LocalSaveManager>();
    auto* consoleObject = GameObject::Create("console");
    auto* text = consoleObject->AddComponent<Text>();
    {
        BuildScope scope;  // Awake after the text exists, as in a built scene
        consoleObject->AddComponent<VornBase::TempConsoleScript>();
    }
    // Checks that the manager refers to this very Text component, not to one with equal content.
    EXPECT_TRUE(save->console.Is(text));
}
