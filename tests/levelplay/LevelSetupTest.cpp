// Level set-up: what is spawned for a level and a screen, the letter row, booster buttons and
// counts, the eraser tutorial's bar, and the content checks that stop play.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "LevelPlayFixture.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UI.h"

using namespace leveltest;
using engine::GameObject;

namespace {

// Counts the non-null entries of itemsInCurrentLevel that carry the tag. The null test comes first
// because the list holds references that may be empty, and CompareTag is called through them.
int CountTagged(const GameManager& gm, const std::string& tag) {
    int n = 0;
    for (auto& r : gm.itemsInCurrentLevel)
        if (r && r->CompareTag(tag)) ++n;
    return n;
}

}  // namespace

// One screen and group layout with the item total it must give. With e extra triples per group the
// total is 15 + 3 * (sum of group triples + groups * e), so one group of 6 at e 1 gives 15 + 3 * 7
// = 36.
struct SpawnCase {
    int width, height;
    int groups;       // item groups of 1 triple each, besides the objectives
    int groupTriples; // triples of the first group
    size_t expected;
};

class SpawnCountTest : public LevelPlayTest, public ::testing::WithParamInterface<SpawnCase> {};

// Objectives of 2 and 3 triples always give 15 items; each group gets (triples + e) triples with e
// from the screen's width-to-height ratio, one less with more than four groups.
TEST_P(SpawnCountTest, ItemsForScreenRatio) {
    const SpawnCase c = GetParam();
    std::vector<std::pair<std::string, int>> groups{{"marble", c.groupTriples}};
    const char* more[] = {"gift", "crate", "sponge", "phone"};
    // Starts at 1 because the first group is the marbles above. The four names in more[] limit a
    // case to five groups; a larger count would read past the array.
    for (int g = 1; g < c.groups; ++g) groups.push_back({more[g - 1], 1});
    Build(Normal({{"apple", 2}, {"die", 3}}, groups), c.width, c.height);
    EXPECT_EQ(gm->itemsInCurrentLevel.size(), c.expected);
    EXPECT_EQ(CountTagged(*gm, "Hammer"), 0);  // no record: no hammer
}

INSTANTIATE_TEST_SUITE_P(Screens, SpawnCountTest,
                         ::testing::Values(SpawnCase{1080, 1920, 1, 6, 36},   // r 0.5625: e 1
                                           SpawnCase{1440, 1920, 1, 6, 42},   // r 0.75: e 3
                                           SpawnCase{1200, 1920, 1, 6, 39},   // r 0.625: e 2
                                           SpawnCase{864, 1920, 1, 6, 33},    // r 0.45: e 0
                                           SpawnCase{1440, 1920, 5, 1, 60},   // five groups: e 3 - 1
                                           SpawnCase{1080, 1920, 5, 1, 30},   // e 1 - 1
                                           SpawnCase{864, 1920, 5, 1, 30}));  // r < 0.5 stays 0

// Adds a hammer to a level whose total is known without one, then takes away one condition at a
// time: first the record drops below the threshold, then the item groups go.
TEST_F(LevelPlayTest, HammerJoinsFromTheRoomsLevelAndOnlyWithItemGroups) {
    Record(20);
    Build(Normal({{"apple", 2}, {"die", 3}}, {{"marble", 6}}));
    EXPECT_EQ(GameManager::levelNo, 19);
    // Objectives give 6 + 9 items and the marbles 3 * (6 + 1) = 21, which makes 36; the hammer is
    // a single item and brings it to 37.
    EXPECT_EQ(gm->itemsInCurrentLevel.size(), 37u);
    EXPECT_EQ(CountTagged(*gm, "Hammer"), 1);

    // The old engine is destroyed before the next is made. Assigning the result of make_unique
    // directly would construct the new engine while the old one still existed.
    eng.reset();
    save = nullptr;
    eng = std::make_unique<engine::Engine>();
    // One level lower than the first part, with the same content, so the missing hammer can come
    // from the recorded level alone.
    Record(19);
    Build(Normal({{"apple", 2}, {"die", 3}}, {{"marble", 6}}));
    EXPECT_EQ(CountTagged(*gm, "Hammer"), 0);

    eng.reset();
    save = nullptr;
    eng = std::make_unique<engine::Engine>();
    // High enough a level for the hammer, so its absence below is due to the empty group list.
    Record(25);
    Level noGroups = Normal({{"apple", 1}}, {});
    noGroups.specialItems.push_back({T("golden egg"), 2, false});
    Build(noGroups);
    EXPECT_EQ(CountTagged(*gm, "Hammer"), 0);
    EXPECT_EQ(CountTagged(*gm, "Special"), 2);  // special items are not tripled
    // One objective triple gives 3 items and the special items add their plain quantity of 2.
    EXPECT_EQ(gm->itemsInCurrentLevel.size(), 5u);
}

TEST_F(LevelPlayTest, CopiesStartInTheSpawnBoxWithWholeDegreeRotationsAndNoShape) {
    Build(Normal({{"apple", 2}}, {{"marble", 4}}));
    for (auto& r : gm->itemsInCurrentLevel) {
        engine::Vector3 p = r->transform()->position();
        // The spawn box is not centred on the origin: y runs from -2.5 to 1 and z from -1 to 3.5,
        // and the limits themselves are allowed.
        EXPECT_TRUE(p.x >= -2 && p.x <= 2 && p.y >= -2.5f && p.y <= 1 && p.z >= -1 && p.z <= 3.5f) << p;
        EXPECT_FALSE(r->GetComponent<engine::Collider>()->enabled());
        EXPECT_FALSE(r->GetComponent<VornBase::ItemId>()->isInTileBar);
    }
    // Shapes are off right after set-up and must be back on for the whole list once half a second
    // has been stepped.
    eng->StepSeconds(0.5);
    for (auto& r : gm->itemsInCurrentLevel) EXPECT_TRUE(r->GetComponent<engine::Collider>()->enabled());
}

TEST_F(LevelPlayTest, SettledItemsLieOnTheFloorBetweenTheWalls) {
    Build(Normal({{"apple", 4}, {"die", 4}}, {{"marble", 8}, {"gift", 8}, {"crate", 8}}));
    Settle(4);
    // The side walls depend on the screen's aspect, so the limit is taken from the scene's own
    // function for the current screen instead of a fixed number.
    const float wall = VornBase::GameLevelScene::WallX(engine::Screen::Aspect());
    for (auto& r : gm->itemsInCurrentLevel) {
        engine::Vector3 p = r->transform()->position();
        // Allows an item's centre to be up to 0.05 below the floor level. The upper limit of 0 on
        // the next line catches items that are still up in the air.
        EXPECT_GT(p.y, VornBase::GameLevelScene::FLOOR_Y - 0.05f) << p;
        EXPECT_LT(p.y, 0.0f) << p;
        EXPECT_LT(std::fabs(p.x), wall) << p;
        EXPECT_GT(p.z, VornBase::GameLevelScene::BOTTOM_WALL_Z) << p;
        EXPECT_LT(p.z, VornBase::GameLevelScene::TOP_WALL_Z) << p;
    }
}

// Every kind of item shape in one pile: it lands between the walls and falls asleep, a shuffle
// throws nothing out and the pile is asleep again soon after, and a ray through each item from
// the camera hits that item's own shape.
TEST_F(LevelPlayTest, PileOfEveryShapeSettlesSurvivesAShuffleAndIsTappable) {
    std::vector<std::pair<std::string, int>> groups;
    std::vector<std::string> shapes;
    // Takes the first item found for each distinct shape, so the pile covers the shapes without
    // spawning the whole catalogue. The linear search in shapes is what keeps a shape from being
    // added twice.
    for (const auto& d : VornBase::LevelContent::Items())
        if (d.tag != "Hammer" && std::find(shapes.begin(), shapes.end(), d.shape) == shapes.end()) {
            shapes.push_back(d.shape);
            groups.push_back({d.name, 1});
        }
    Build(Normal({}, groups));
    const float wall = VornBase::GameLevelScene::WallX(engine::Screen::Aspect());
    // Run once after landing and again after the shuffle. It uses EXPECT, so one stray item does
    // not hide the others, and the message names the item and its position.
    auto inside = [&] {
        for (auto& r : gm->itemsInCurrentLevel) {
            engine::Vector3 p = r->transform()->position();
            EXPECT_GT(p.y, VornBase::GameLevelScene::FLOOR_Y) << r->name << " " << p;
            EXPECT_LT(std::fabs(p.x), wall) << r->name << " " << p;
            EXPECT_GT(p.z, VornBase::GameLevelScene::BOTTOM_WALL_Z) << r->name << " " << p;
            EXPECT_LT(p.z, VornBase::GameLevelScene::TOP_WALL_Z) << r->name << " " << p;
        }
    };
    // Seconds until the whole pile sleeps, or `limit` when it is still moving then.
    auto secondsToSleep = [&](double limit) {
        const double t0 = engine::Time::time;
        // Reads the list afresh on each call. The parameter is auto&, which makes the type of r
        // dependent, so the template keyword is needed before GetComponent. An empty list would
        // count as asleep.
        auto asleep = [&] {
            return std::all_of(gm->itemsInCurrentLevel.begin(), gm->itemsInCurrentLevel.end(),
                               [](auto& r) { return r->template GetComponent<engine::Rigidbody>()->IsSleeping(); });
        };
        // Steps before it tests, so a pile that was asleep when the call began gets one frame in
        // which a push can wake it.
        do eng->Step();
        while (!asleep() && engine::Time::time - t0 < limit);
        // When the limit runs out this is at least the limit itself. The callers pass limits above
        // the time they accept, 12 against 10 and 8 against 5, so a pile that stays awake fails
        // their check.
        return engine::Time::time - t0;
    };
    // The items fall for half a second with no shape, then land all at once on one another.
    EXPECT_LT(secondsToSleep(12), 10);
    inside();
    gm->ShufflePowerup(true);
    const double afterShuffle = secondsToSleep(8);
    // If the shuffle left the sleeping bodies alone, the helper would return after a single frame,
    // far below half a second.
    EXPECT_GT(afterShuffle, 0.5) << "the push woke the pile";
    EXPECT_LT(afterShuffle, 5);
    inside();

    for (auto& r : gm->itemsInCurrentLevel) {
        GameObject* item = r.raw();
        // Position and rotation are copied before the move so the item can be put back exactly
        // where it lay.
        const engine::Vector3 at = item->transform()->position();
        const engine::Quaternion turn = item->transform()->rotation();
        item->transform()->SetPosition({at.x, 1.5f, at.z});  // clear of the pile
        // Projected after the move, because the ray has to pass through the lifted position. No
        // engine step runs between the move and the query, so the query must see the new position
        // at once.
        engine::Vector3 screen = refs.camera->WorldToScreenPoint(item->transform()->position());
        EXPECT_EQ(engine::PhysicsSystem::Get()->ObjectAtScreenPoint({screen.x, screen.y}), item) << item->name;
        // Puts the item back before the next one is lifted; left at 1.5 it could stand in the way
        // of a later ray.
        item->transform()->SetPositionAndRotation(at, turn);
    }
}

// Along each axis through its centre, an item's shape reaches no further than its mesh; the
// primitive shapes reach the mesh's bounds (a cone only at its base and tip).
TEST_F(LevelPlayTest, EveryItemsShapeFitsItsMesh) {
    Build(Normal({{"apple", 1}}, {{"marble", 1}}));
    // World axes serve as the item's own axes here because the copies below are made with the
    // identity rotation.
    const engine::Vector3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const std::vector<std::string> filling{"sphere", "box", "roundedbox", "letter", "cylinder", "torus",
                                           "donut", "capsule", "egg"};
    float x = 100;  // far from the play area and from one another
    for (const auto& d : VornBase::LevelContent::Items()) {
        SCOPED_TRACE(d.name + " (" + d.shape + ")");
        // x grows by 10 per item, so the first stands at 110 and the next at 120. The rays start 4
        // from a centre and end there, well short of the neighbours.
        GameObject* item = engine::Instantiate(VornBase::LevelContent::TemplateById(d.id), {x += 10, 0, 0},
                                               engine::Quaternion::identity());
        // A kinematic body is not pulled down by gravity, so the centre stays put through the step
        // below.
        item->GetComponent<engine::Rigidbody>()->isKinematic = true;
        // Copies start with their shape off, as the spawn test shows, so it is switched on by hand
        // for the rays to hit.
        item->GetComponent<engine::Collider>()->SetEnabled(true);
        engine::Vector3 lo, hi;
        item->GetComponent<engine::MeshRenderer>()->mesh->BoundsOf(lo, hi);
        eng->Step();
        const engine::Vector3 centre = item->transform()->position();
        for (const auto& axis : axes) {
            // Picks the corner of the bounds that lies in the axis direction. For axis (-1, 0, 0)
            // and bounds from -0.5 to 0.5, the dot product with hi is -0.5, so lo is used and the
            // bound is +0.5.
            const float bound = engine::Vector3::Dot(axis, engine::Vector3::Dot(axis, hi) > 0 ? hi : lo);
            engine::RaycastHit hit;
            // The ray runs inwards from 4 units out and stops at the centre, so it meets the near
            // side. A hit at distance 3.5 means the shape reaches 0.5 from the centre. Without a
            // hit the distance has no meaning, hence the ASSERT.
            ASSERT_TRUE(engine::Physics::Raycast(centre + axis * 4, -axis, hit, 4)) << axis;
            const float reach = 4 - hit.distance;
            EXPECT_LT(reach, bound + 0.03f) << axis;
            const bool cone = d.shape == "cone";
            // The lower limit applies to the listed shapes in six directions and to a cone along
            // y. The remaining shapes may be smaller than their mesh and are held to the upper
            // limit alone.
            if (std::find(filling.begin(), filling.end(), d.shape) != filling.end() || (cone && axis.y != 0)) {
                EXPECT_GT(reach, bound - 0.03f) << axis;
            }
        }
    }
}

TEST_F(LevelPlayTest, NormalLevelSetsObjectivesCardsAndStartEvent) {
    Build(Normal({{"apple", 2}, {"die", 1}}, {{"marble", 2}}));
    EXPECT_EQ(gm->itemIDObjective, (std::vector<int32_t>{IdOf("apple"), IdOf("die")}));
    // Counts are in items, not triples: 2 triples of apples are 6 and 1 triple of dice is 3. The
    // order matches the ids above, index by index.
    EXPECT_EQ(gm->itemNumObjective, (std::vector<int32_t>{6, 3}));
    EXPECT_EQ(gm->itemObjectives.size(), 9u);
    EXPECT_TRUE(gm->LevelNormalLayout->activeSelf());
    EXPECT_FALSE(gm->levelLetterLayout->activeSelf());
    EXPECT_FALSE(gm->comboBarObj->activeSelf());
    EXPECT_NEAR(gm->timer->timeRemaining, 120.0f - 1.0f / 60, 1e-4);  // one frame of counting
    EXPECT_TRUE(HasEvent("Start", "normal", "3"));
    EXPECT_EQ(gm->inGamePoint->text, "0");
}

// A word of W letters starts at slot (9 - W) / 2, rounded down: HAPPY gives 4 / 2 = 2, CAKE gives
// 5 / 2 = 2 with the spare slot on the right, and BUTTERFLY fills the row from 0.
struct LetterCase {
    std::string word;
    int firstSlot;
};

class LetterRowTest : public LevelPlayTest, public ::testing::WithParamInterface<LetterCase> {};

// The word is centred on the nine slots; slots without a letter have their picture off, and the
// row shows one slot per letter, centred on the screen, that do not overlap.
TEST_P(LetterRowTest, WordSitsInTheMiddleSlots) {
    const LetterCase c = GetParam();
    Level L = Normal({}, {{"marble", 1}});
    L.levelType = Level::LevelType::letters;
    for (char ch : c.word) L.levelLetters.push_back(T(std::string(1, ch)));
    Build(L);
    const int W = int(c.word.size());
    ASSERT_EQ(gm->levelMapping.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        bool inWord = i >= c.firstSlot && i < c.firstSlot + W;
        EXPECT_EQ(gm->levelMapping[size_t(i)] != nullptr, inWord) << i;
        EXPECT_EQ(gm->lettersImages[size_t(i)]->gameObject()->activeSelf(), inWord) << i;
    }
    EXPECT_EQ(gm->numberOfLetterLeft, W);
    EXPECT_EQ(gm->itemObjectives.size(), size_t(W));
    EXPECT_TRUE(gm->itemIDObjective.empty());
    EXPECT_EQ(CountTagged(*gm, "Letters"), 3 * W);
    EXPECT_TRUE(gm->levelLetterLayout->activeSelf());
    EXPECT_TRUE(HasEvent("Start", "letters", "3"));

    engine::Transform* row = gm->levelLetterLayout->transform()->GetChild(0);
    std::vector<engine::Rect> shown;
    for (int i = 0; i < row->childCount(); ++i)
        if (row->GetChild(i)->gameObject()->activeInHierarchy())
            shown.push_back(row->GetChild(i)->gameObject()->GetComponent<engine::RectTransform>()->WorldRect());
    ASSERT_EQ(shown.size(), size_t(W));
    const engine::Rect screen = gm->levelLetterLayout->GetComponent<engine::RectTransform>()->WorldRect();
    EXPECT_NEAR((shown.front().min().x + shown.back().max().x) / 2, screen.center().x, 1.0f);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i - 1].max().x, shown[i].min().x) << i;
    EXPECT_GE(shown.front().min().x, screen.min().x - 1);
}

INSTANTIATE_TEST_SUITE_P(Words, LetterRowTest,
                         ::testing::Values(LetterCase{"HAPPY", 2}, LetterCase{"CAKE", 2}, LetterCase{"GO", 3},
                                           LetterCase{"BUTTERFLY", 0}));

TEST_F(LevelPlayTest, ComboLevelShowsItsPanelsAndAimsAtItemGroups) {
    // At the default screen each group of 1 triple gets one extra, so two groups give 2 * 3 * 2 =
    // 12 items. The apple objective is there to show that it adds nothing.
    Level L = Normal({{"apple", 1}}, {{"marble", 1}, {"gift", 1}});
    L.levelType = Level::LevelType::combo;
    Build(L);
    EXPECT_TRUE(gm->levelComboLayout->activeSelf());
    EXPECT_TRUE(gm->comboBarObj->activeSelf());
    EXPECT_TRUE(gm->PointsObj->activeSelf());
    EXPECT_FALSE(gm->LevelNormalLayout->activeSelf());
    // Two groups but one entry: the level aims at the first group's item, not at the listed
    // objective.
    ASSERT_EQ(gm->itemObjectives.size(), 1u);
    EXPECT_EQ(gm->itemObjectives[0], T("marble"));
    // Objectives of a combo level are not spawned: only the groups' triples.
    EXPECT_EQ(gm->itemsInCurrentLevel.size(), 12u);
    // Set-up of a combo level writes no start event, unlike normal and letters levels.
    EXPECT_TRUE(AnalyticsLines().empty());
}

struct ButtonCase {
    int levelNo;
    // Per button (magnet, eraser, clock, shuffle): first child shown, second child shown.
    std::array<std::pair<bool, bool>, 4> look;
};

class BoosterButtonTest : public LevelPlayTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(BoosterButtonTest, LookFollowsTheUnlockLevels) {
    const ButtonCase c = GetParam();
    Build(Normal({{"apple", 1}}, {{"marble", 1}, {"gift", 1}, {"crate", 1}}), 1080, 1920, c.levelNo);
    // The field names differ from the order given in ButtonCase: PencilButton is the magnet and
    // ReverseButton the shuffle. This order must match the look array, which is read with the same
    // index.
    const engine::Ref<GameObject>* buttons[] = {&gm->PencilButton, &gm->EraserButton, &gm->ClockButton,
                                                &gm->ReverseButton};
    for (int b = 0; b < 4; ++b) {
        auto* t = (*buttons[b])->transform();
        EXPECT_EQ(t->GetChild(0)->gameObject()->activeSelf(), c.look[size_t(b)].first) << c.levelNo << " " << b;
        EXPECT_EQ(t->GetChild(1)->gameObject()->activeSelf(), c.look[size_t(b)].second) << c.levelNo << " " << b;
    }
}

// A button shows its first child before its unlock level, neither child on that level and the
// second child afterwards. The clock shows the three looks at levels 3, 5 and 8; the shuffle does
// so at 5, 8 and 9.
INSTANTIATE_TEST_SUITE_P(Levels, BoosterButtonTest,
                         ::testing::Values(ButtonCase{0, {{{true, false}, {true, false}, {true, false}, {true, false}}}},
                                           ButtonCase{1, {{{false, false}, {true, false}, {true, false}, {true, false}}}},
                                           ButtonCase{3, {{{false, true}, {false, true}, {true, false}, {true, false}}}},
                                           ButtonCase{5, {{{false, true}, {false, true}, {false, false}, {true, false}}}},
                                           ButtonCase{8, {{{false, true}, {false, true}, {false, true}, {false, false}}}},
                                           ButtonCase{9, {{{false, true}, {false, true}, {false, true}, {false, true}}}}));

TEST_F(LevelPlayTest, BoosterCountsComeFromTheRecord) {
    Build(Normal({{"apple", 1}}, {{"marble", 1}}));
    // No record has been made at this point, so these are the starting counts.
    EXPECT_EQ(gm->pencilAmountText->text, "3");
    EXPECT_EQ(gm->shuffleAmountText->text, "3");

    eng.reset();
    eng = std::make_unique<engine::Engine>();
    Record(12);
    // Four different amounts, so two swapped counters would show up. They are set before Build
    // because the texts are filled during set-up. An amount of 0 is still written out as a number.
    save->dadesLocals.boosterIman = 1;
    save->dadesLocals.boosterBorrador = 0;
    save->dadesLocals.boosterGel = 7;
    save->dadesLocals.boosterRemoli = 2;
    Build(Normal({{"apple", 1}}, {{"marble", 1}}));
    EXPECT_EQ(gm->boosterImanQty, 1);
    EXPECT_EQ(gm->pencilAmountText->text, "1");
    EXPECT_EQ(gm->eraserAmountText->text, "0");
    EXPECT_EQ(gm->clockAmountText->text, "7");
    EXPECT_EQ(gm->shuffleAmountText->text, "2");
}

// The third level starts with three non-objective items in the bar, no two in a row alike.
TEST_F(LevelPlayTest, EraserTutorialLevelStartsWithThreeItemsInTheBar) {
    // The items are drawn at random, so several fixed seeds are tried; seeding before Build makes
    // each draw repeatable.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        engine::Random::InitState(seed);
        eng.reset();
        eng = std::make_unique<engine::Engine>();
        Build(Normal({{"apple", 2}}, {{"marble", 1}, {"gift", 1}, {"crate", 1}}), 1080, 1920, 2);
        std::vector<int> bar = Bar();
        ASSERT_EQ(bar.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_NE(bar[i], IdOf("apple"));
        // Only the first and the third may share an id, so there is never a triple.
        EXPECT_FALSE(bar[0] == bar[1] && bar[1] == bar[2]);
        EXPECT_FALSE(gm->isMerging);
        EXPECT_EQ(gm->itemNumObjective[0], 6);
        // Apples give 6 items and three groups of 1 + 1 triples give 18; the three placed in the
        // bar leave the list of items in play.
        EXPECT_EQ(gm->itemsInCurrentLevel.size(), 6u + 18u - 3u);
        EXPECT_FALSE(gm->gameOver);
    }
}

TEST_F(LevelPlayTest, EraserTutorialWithTooFewSuitableItemsPlacesWhatItCan) {
    // Only one non-objective id: after its first item, nothing else may follow.
    Build(Normal({{"apple", 2}}, {{"marble", 1}}), 1080, 1920, 2);
    // The second and third marbles would lie next to one of their own kind, so the bar stops at
    // one item even though more marbles are in play.
    EXPECT_EQ(Bar(), (std::vector<int>{IdOf("marble")}));

    eng.reset();
    eng = std::make_unique<engine::Engine>();
    // With no item groups there are objective items alone, and those are not allowed into the bar.
    Build(Normal({{"apple", 2}}, {}), 1080, 1920, 2);
    EXPECT_TRUE(Bar().empty());
}

TEST_F(LevelPlayTest, ItemsPutIntoTheBarAtSetUpNeverGetTheirShapeBack) {
    Build(Normal({{"apple", 2}}, {{"marble", 1}, {"gift", 1}}), 1080, 1920, 2);
    // Two suitable ids are enough for three items when they alternate, such as marble, gift,
    // marble.
    ASSERT_EQ(Bar().size(), 3u);
    Wait(1);
    // One second is past the half second after which items in play regain their shapes, so a shape
    // switched on for a bar item would show here.
    for (auto& r : gm->tileBar) EXPECT_FALSE(r->GetComponent<engine::Collider>()->enabled());
}

// A content file that names a missing item, or does not parse, stops play with the file and entry.
TEST_F(LevelPlayTest, BrokenContentIsReportedWithFileAndEntry) {
    namespace fs = std::filesystem;
    fs::path content = dir / "content";
    fs::create_directories(content);
    // The real items.json is used so that the misspelt entry in levels.json is the sole fault of
    // the first load.
    fs::copy_file(fs::path(engine::Paths::ContentPath()) / "items.json", content / "items.json");
    {
        // The inner block closes the stream at its end, so the text is on disk before Load reads
        // the file.
        std::ofstream out(content / "levels.json");
        out << R"([{"levelNum": "1", "secondsLevel": 90, "secondsFor3Stars": 60, "seconsFor2Stars": 30,
                    "levelType": 0, "levelItemGroups": [{"levelItem": "aple", "levelItemQty": 1, "change": false}],
                    "levelObjectives": [{"levelItem": "apple", "levelItemQty": 1, "change": false}],
                    "levelLetters": [], "specialItems": []}])";
    }
    engine::Paths::SetContentPath(content.string());
    VornBase::LevelContent::Reset();
    std::string error = VornBase::LevelContent::Load();
    EXPECT_NE(error.find("levels.json"), std::string::npos) << error;
    EXPECT_NE(error.find("level 1"), std::string::npos) << error;
    EXPECT_NE(error.find("aple"), std::string::npos) << error;
    // A failed load must leave nothing behind: the content counts as not loaded and the level list
    // is empty.
    EXPECT_FALSE(VornBase::LevelContent::IsLoaded());
    EXPECT_TRUE(VornBase::LevelContent::AuthoredLevels().empty());

    {
        // Opening the stream replaces the copied file, and the text breaks off in the middle of an
        // entry. The bad levels.json is still there, so the error must name the item file first.
        std::ofstream out(content / "items.json");
        out << "[{\"id\": 1, \"name\": ";
    }
    VornBase::LevelContent::Reset();
    error = VornBase::LevelContent::Load();
    EXPECT_NE(error.find("items.json"), std::string::npos) << error;

    // Restores the normal content for later tests, since LevelContent is shared by the whole
    // process. The data path is set again because the reset drops that override too. The checks
    // above are EXPECTs, so a failed one still gets here.
    engine::Paths::ResetOverrides();
    engine::Paths::SetPersistentDataPath(dir.string());
    VornBase::LevelContent::Reset();
    EXPECT_EQ(VornBase::LevelContent::Load(), "");
}

TEST_F(LevelPlayTest, AuthoredLevelsResolveToTemplates) {
    const auto& authored = VornBase::LevelContent::AuthoredLevels();
    // Stops the test on a short list, which also protects the use of authored[0] at the end.
    ASSERT_GE(authored.size(), 60u);
    for (const auto& L : authored) {
        for (const auto& g : L.levelItemGroups) EXPECT_NE(g.levelItem, nullptr) << L.levelNum;
        for (const auto& o : L.levelObjectives) EXPECT_NE(o.levelItem, nullptr) << L.levelNum;
        // Tests the pointer before the tag, so an unresolved letter fails the check instead of
        // being dereferenced.
        for (auto* letter : L.levelLetters) EXPECT_TRUE(letter && letter->CompareTag("Letters")) << L.levelNum;
    }
    // actualLevel 1 plays the first entry.
    Record(1);
    Build(authored[0]);
    EXPECT_EQ(GameManager::levelNo, 0);
    EXPECT_EQ(gm->CurrentLevel().levelNum, authored[0].levelNum);
}
