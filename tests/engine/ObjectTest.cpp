/*
 * Runs an Engine frame by frame and checks when component hooks are called, when destroyed things
 * disappear, and what copies and lookups by type return. Probe and Starter append tagged lines to
 * the shared g_calls, and tests compare that list with the exact order expected. The list outlives
 * each test, so SetUp empties it, while every test gets an Engine of its own. GameObject::Create
 * is handed no engine, yet eng steps and counts the objects it makes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {
std::vector<std::string> g_calls;

// The tag is read when a hook runs, so it must be set before the first hook whose entry matters;
// until then entries begin with a bare dot. Awake also logs value, which shows whether fields were
// filled in before it ran.
struct Probe : Component {
    std::string tag;
    int value = 0;
    void Awake() override { g_calls.push_back(tag + ".Awake(" + std::to_string(value) + ")"); }
    void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_calls.push_back(tag + ".Start"); }
    void Update() override { g_calls.push_back(tag + ".Update"); }
    void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};

// Counts without writing to g_calls, so it can run beside a Probe and leave the expected lists
// alone.
struct Counter : Component {
    int updates = 0;
    void Update() override { ++updates; }
};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    Engine eng;
};
}  // namespace

TEST_F(ObjectTest, LifecycleOrderOfOneComponent) {
    Probe* p;
    {
        BuildScope scope;
        p = GameObject::Create("a")->AddComponent<Probe>();
        p->tag = "a";
    }
    eng.Step();
    // Asked for between two frames, so the second Step still runs Update and LateUpdate before
    // OnDisable and OnDestroy. That is why the list has two Updates but one Start.
    Destroy(p->gameObject());
    EXPECT_TRUE(p->IsAlive());  // destruction waits for the end of the frame
    eng.Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake(0)", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate",
                                                 "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(ObjectTest, BuildScopeDelaysAwakeUntilFieldsAreSet) {
    {
        BuildScope scope;
        auto* p = GameObject::Create("a")->AddComponent<Probe>();
        p->tag = "a";
        p->value = 7;
        EXPECT_TRUE(g_calls.empty());
    }
    // The 7 proves that Awake ran at the closing brace, after both assignments. Start is absent
    // because no frame has been stepped.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake(7)", "a.OnEnable"}));
}

TEST_F(ObjectTest, InactiveObjectsGetNoCallsUntilActivated) {
    auto* go = GameObject::Create("a");
    go->SetActive(false);
    // On an inactive object Awake is held back, so the tag can be set here without a BuildScope.
    go->AddComponent<Probe>()->tag = "a";
    eng.StepFrames(2);
    EXPECT_TRUE(g_calls.empty());
    go->SetActive(true);
    eng.Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake(0)", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(ObjectTest, UpdatesRunInCreationOrder) {
    {
        BuildScope scope;
        for (const char* n : {"x", "y", "z"}) GameObject::Create(n)->AddComponent<Probe>()->tag = n;
    }
    eng.Step();
    // Drops the first frame with its Awake and Start entries, leaving a plain frame to compare.
    g_calls.clear();
    eng.Step();
    // The order goes phase by phase: every Update runs before the first LateUpdate.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"x.Update", "y.Update", "z.Update", "x.LateUpdate", "y.LateUpdate", "z.LateUpdate"}));
}

TEST_F(ObjectTest, RefIsFalseOnceItsObjectIsDestroyed) {
    auto* go = GameObject::Create("a");
    auto* child = GameObject::Create("b", go->transform());
    Ref<GameObject> r(go), rc(child);
    Ref<Counter> comp(go->AddComponent<Counter>());
    Destroy(go);
    // Destroy only marks the objects; the references turn false when the frame ends.
    EXPECT_TRUE(r && rc && comp);
    eng.Step();
    EXPECT_FALSE(r);
    EXPECT_FALSE(rc);  // children go with their parent
    EXPECT_FALSE(comp);
    EXPECT_EQ(r.get(), nullptr);
    // Going through a dead Ref throws, where the plain null from get() would have to be checked by
    // the caller.
    EXPECT_THROW(r->SetActive(true), MissingReference);
    EXPECT_EQ(eng.ObjectCount(), 0u);
}

TEST_F(ObjectTest, InstantiateCopiesTheTreeAndComponentFields) {
    GameObject* tmpl;
    {
        BuildScope s;
        tmpl = GameObject::Create("item");
        tmpl->tag = "Items";
        auto* p = tmpl->AddComponent<Probe>();
        p->tag = "t";
        p->value = 42;
        GameObject::Create("part", tmpl->transform())->transform()->localPosition = {0, 1, 0};
        tmpl->SetActive(false);
    }
    g_calls.clear();
    tmpl->SetActive(true);
    // Drops whatever activating the template logged, so that the list compared at the end belongs
    // to the copy alone.
    g_calls.clear();
    GameObject* copy = Instantiate(tmpl, Vector3{1, 2, 3}, Quaternion::identity());
    ASSERT_NE(copy, tmpl);
    EXPECT_EQ(copy->tag, "Items");
    EXPECT_EQ(copy->GetComponent<Probe>()->value, 42);
    EXPECT_EQ(copy->transform()->position(), (Vector3{1, 2, 3}));
    ASSERT_EQ(copy->transform()->childCount(), 1);
    // The child keeps its local offset (0,1,0) under the new root at (1,2,3), which gives (1,3,3).
    EXPECT_EQ(copy->transform()->GetChild(0)->position(), (Vector3{1, 3, 3}));
    // Awake(42) rather than Awake(0) shows that fields are copied before the copy wakes.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"t.Awake(42)", "t.OnEnable"}));
}

TEST_F(ObjectTest, FindObjectOfTypeSkipsInactiveAndDestroyed) {
    auto* a = GameObject::Create("a")->AddComponent<Counter>();
    auto* b = GameObject::Create("b")->AddComponent<Counter>();
    EXPECT_EQ(FindObjectOfType<Counter>(), a);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(FindObjectOfType<Counter>(), b);
    EXPECT_EQ(FindObjectOfType<Counter>(true), a);
    // No Step follows: a lookup skips an object as soon as Destroy is called, though a Ref to it
    // would stay true until the end of the frame. With a inactive as well, nothing is left to
    // find.
    Destroy(b->gameObject());
    EXPECT_EQ(FindObjectOfType<Counter>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
}

TEST_F(ObjectTest, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // Made before the Counter, so its Update throws first and the count of 1 shows that the loop
    // went on.
    GameObject::Create("t")->AddComponent<Thrower>();
    auto* c = GameObject::Create("c")->AddComponent<Counter>();
    std::vector<std::string> errors;
    // The listener holds a reference to errors and must be removed before that vector goes out of
    // scope.
    int tok = Log::AddListener([&](LogLevel l, const std::string& m) { if (l == LogLevel::Error) errors.push_back(m); });
    Log::SetEchoToStderr(false);
    eng.Step();
    Log::SetEchoToStderr(true);
    Log::RemoveListener(tok);
    EXPECT_EQ(c->updates, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

TEST_F(ObjectTest, TypeNameUsesDotsForNamespaces) {
    auto* c = GameObject::Create("c")->AddComponent<Counter>();
    EXPECT_NE(c->TypeName().find("Counter"), std::string::npos);
    EXPECT_EQ(c->TypeName().find("::"), std::string::npos);
}

// Destroyed objects and components leave holes that are closed now and then; whatever survives
// must keep its creation order and its components through many rounds of that.
TEST_F(ObjectTest, ManyDestroysKeepTheSurvivorsInCreationOrder) {
    std::vector<Counter*> all;
    for (int i = 0; i < 300; ++i) {
        GameObject* go = GameObject::Create("o" + std::to_string(i));
        all.push_back(go->AddComponent<Counter>());
        go->AddComponent<Probe>()->tag = "p" + std::to_string(i);
    }
    // Refs can be asked about objects that are gone; the plain pointers in all must not be used
    // once their component is destroyed.
    std::vector<Ref<Counter>> refs(all.begin(), all.end());
    // Rounds of destruction: whole objects (i % 3 == 0), and the Probe only of others (i % 3 == 1).
    for (int round = 0; round < 3; ++round) {
        // i starts at round and moves by 3, so i % 3 equals round. Round 0 destroys 100 objects,
        // round 1 destroys 100 Probes and round 2 destroys nothing.
        for (int i = round; i < 300; i += 3) {
            if (i % 3 == 0) Destroy(all[size_t(i)]->gameObject());
            else if (i % 3 == 1) Destroy(all[size_t(i)]->gameObject()->GetComponent<Probe>());
        }
        // Carries out the destruction before the late object is made, so that object is added
        // after the holes appear.
        eng.Step();
        GameObject::Create("late" + std::to_string(round))->AddComponent<Counter>();
        eng.Step();
    }
    std::vector<std::string> names;
    for (Counter* c : FindObjectsOfType<Counter>()) names.push_back(c->gameObject()->name);
    // 300 objects less the 100 destroyed, plus one late object from each round.
    ASSERT_EQ(names.size(), 200u + 3u);
    for (size_t k = 0; k < 200; ++k) {
        // Maps a position among the survivors to its number, skipping multiples of 3: k = 0, 1, 2,
        // 3 give 1, 2, 4, 5, and k = 199 gives 99 * 3 + 1 + 1 = 299.
        const int i = int(k / 2 * 3 + k % 2 + 1);
        EXPECT_EQ(names[k], "o" + std::to_string(i));
    }
    EXPECT_EQ(names[200], "late0");
    EXPECT_EQ(names[202], "late2");
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bool(refs[size_t(i)]), i % 3 != 0);
        if (i % 3 == 0) continue;
        GameObject* go = refs[size_t(i)]->gameObject();
        EXPECT_EQ(go->components().size(), i % 3 == 1 ? 1u : 2u);
        EXPECT_EQ(GameObject::Find("o" + std::to_string(i)), go);
        // Three rounds of two steps each; closing holes must neither skip an Update nor repeat
        // one.
        EXPECT_EQ(refs[size_t(i)]->updates, 6);
    }
}

namespace {
// Switches another component on from its Start.
struct Starter : Component {
    std::string tag;
    // May be null, in which case Start only logs.
    Component* wakes = nullptr;
    void Start() override {
        g_calls.push_back(tag + ".Start");
        if (wakes) wakes->SetEnabled(true);
    }
    void Update() override { g_calls.push_back(tag + ".Update"); }
};
// Its Update is private: it must still be called.
class Hidden : public Component {
public:
    int updates() const { return updates_; }

private:
    void Update() override { ++updates_; }
    int updates_ = 0;
};
// Neither has hooks: only the inheritance between them matters, for lookups by type.
struct Base : Component {};
struct Derived : Base {};
}  // namespace

// A Start that switches on a component made later starts that one in the same frame; one made
// earlier waits for the next frame, and has no Update before its Start.
TEST_F(ObjectTest, StartsFollowCreationOrderWhenAStartSwitchesOthersOn) {
    std::vector<Starter*> s;
    {
        BuildScope scope;
        for (const char* n : {"a", "b", "c", "d", "e"}) {
            s.push_back(GameObject::Create(n)->AddComponent<Starter>());
            s.back()->tag = n;
        }
        // Done inside the scope, so these three are off before any of their hooks can run.
        s[0]->SetEnabled(false), s[1]->SetEnabled(false), s[4]->SetEnabled(false);
        // In the first frame c switches on b, made earlier, which waits for the second frame; d
        // switches on e, made later, which still starts in the first. In the second frame b
        // switches on a, which therefore starts in the third.
        s[1]->wakes = s[0], s[2]->wakes = s[1], s[3]->wakes = s[4];
    }
    const std::vector<std::vector<std::string>> frames{
        {"c.Start", "d.Start", "e.Start", "c.Update", "d.Update", "e.Update"},
        {"b.Start", "b.Update", "c.Update", "d.Update", "e.Update"},
        {"a.Start", "a.Update", "b.Update", "c.Update", "d.Update", "e.Update"},
    };
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(f);
        g_calls.clear();
        eng.Step();
        EXPECT_EQ(g_calls, frames[f]);
    }
}

TEST_F(ObjectTest, EveryUpdateIsCalledAlsoPrivateOnesAndOnCopies) {
    auto* hidden = GameObject::Create("h")->AddComponent<Hidden>();
    auto* counter = GameObject::Create("c")->AddComponent<Counter>();
    // Copied while updates is still 0. Fields are copied too, so a copy made after some frames
    // would begin at the count reached by then.
    GameObject* copy = Instantiate(counter->gameObject());
    eng.StepFrames(3);
    EXPECT_EQ(hidden->updates(), 3);
    EXPECT_EQ(counter->updates, 3);
    EXPECT_EQ(copy->GetComponent<Counter>()->updates, 3);
}

// Lookups by type keep up with what is made and destroyed after the first one, subtypes included.
TEST_F(ObjectTest, LookupsByTypeFollowNewAndDestroyedComponents) {
    auto* d1 = GameObject::Create("d1")->AddComponent<Derived>();
    EXPECT_EQ(FindObjectOfType<Base>(), d1);
    EXPECT_EQ(FindObjectOfType<Derived>(), d1);
    auto* b = GameObject::Create("b")->AddComponent<Base>();
    auto* d2 = GameObject::Create("d2")->AddComponent<Derived>();
    GameObject* copy = Instantiate(d2->gameObject());
    // Results come in creation order with both types mixed, not grouped by type.
    EXPECT_EQ(FindObjectsOfType<Base>(), (std::vector<Base*>{d1, b, d2, copy->GetComponent<Base>()}));
    EXPECT_EQ(FindObjectsOfType<Derived>(), (std::vector<Derived*>{d1, d2, copy->GetComponent<Derived>()}));
    // Here only the component is destroyed, while the next call takes a whole object; lookups must
    // drop both.
    Destroy(d1);
    Destroy(copy);
    eng.Step();
    EXPECT_EQ(FindObjectsOfType<Base>(), (std::vector<Base*>{b, d2}));
    EXPECT_EQ(FindObjectOfType<Derived>(), d2);
    EXPECT_EQ(FindObjectOfType<Counter>(), nullptr);
}
