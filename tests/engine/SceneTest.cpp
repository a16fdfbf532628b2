/*
 * Checks how scenes are registered, loaded and replaced. A scene is a name with a builder function
 * that creates its objects; LoadSceneNow runs it at once, while LoadScene waits for the next Step.
 * The old scene's objects go at the switch, except those marked to persist, and an unknown name
 * leaves the current scene standing.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {
// The start value -1 tells the failures apart: -1 means Awake never ran, 0 that it ran before the
// builder set the value.
struct Marker : Component {
    int awakeSeenValue = -1;
    int value = 0;
    void Awake() override { awakeSeenValue = value; }
};
}  // namespace

TEST(SceneTest, LoadTakesEffectAtTheNextFrameAndPersistentObjectsSurvive) {
    Engine eng;
    SceneManager::RegisterScene("one", [](Scene&) { GameObject::Create("in-one"); });
    SceneManager::RegisterScene("two", [](Scene&) {
        auto* m = GameObject::Create("in-two")->AddComponent<Marker>();
        m->value = 5;  // set by the builder before Awake runs
    });
    eng.LoadSceneNow("one");
    auto* keeper = GameObject::Create("keeper");
    DontDestroyOnLoad(keeper);
    Ref<GameObject> inOne(GameObject::Find("in-one"));
    // Makes sure the reference is alive first; otherwise the check that it dies with its scene
    // would pass for nothing.
    ASSERT_TRUE(inOne);

    SceneManager::LoadScene("two");
    // The request alone changes nothing: the old name and the old objects stay until the Step.
    EXPECT_EQ(SceneManager::ActiveSceneName(), "one");
    EXPECT_TRUE(inOne);
    eng.Step();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "two");
    EXPECT_FALSE(inOne);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    auto* m = FindObjectOfType<Marker>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->awakeSeenValue, 5);
}

TEST(SceneTest, UnknownSceneIsLoggedAndNothingChanges) {
    Engine eng;
    SceneManager::RegisterScene("one", [](Scene&) { GameObject::Create("in-one"); });
    eng.LoadSceneNow("one");
    std::string seen;
    // Keeps the last message of whatever level; it refers to the local string, so the listener is
    // removed before the test ends.
    int tok = Log::AddListener([&](LogLevel, const std::string& m) { seen = m; });
    Log::SetEchoToStderr(false);
    SceneManager::LoadScene("nowhere");
    eng.Step();
    Log::SetEchoToStderr(true);
    Log::RemoveListener(tok);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "one");
    EXPECT_NE(GameObject::Find("in-one"), nullptr);
    EXPECT_NE(seen.find("nowhere"), std::string::npos);
}
