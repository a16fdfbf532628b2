// The rooms in the real main menu: the tutorial after winning level 19, the play button it hands
// back, and the rooms chest coming back to the open room.
#include "../levelflow/FlowFixture.h"
#include "engine/core/GameObject.h"
#include "engine/storage/Prefs.h"
#include "game/meta/BridgeManager.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/HeartsManager.h"
#include "game/meta/Room.h"
#include "game/meta/RoomButton.h"
#include "game/meta/RoomsController.h"
#include "game/meta/TutorialsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/persistence/RecordDisplay.h"
#include "game/scenes/MainScene.h"

using namespace engine;
using namespace VornBase;

namespace {

// Uses the game's own main scene instead of a hand-made menu, so the controllers are taken from
// CanvasManager once the scene is built.
class RoomsInMenuTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // An empty scene under the level's name, so that loading it brings in nothing of a real
        // level.
        SceneManager::RegisterScene("2-GameLevel", [](Scene&) {});
        BuildScope scope;
        // The assignments inside the list keep save and bridge while the loop marks all three
        // objects to survive a scene change.
        for (auto* c : std::initializer_list<Component*>{
                 save = GameObject::Create("LocalSaveManager")->AddComponent<LocalSaveManager>(),
                 GameObject::Create("HeartsManager")->AddComponent<HeartsManager>(),
                 bridge = GameObject::Create("BridgeManager")->AddComponent<BridgeManager>()})
            DontDestroyOnLoad(c->gameObject());
    }
    // The record is filled before the scene is built, so the menu starts from the wanted level and
    // hammers. One step then runs, and tests begin with the menu as its first frame leaves it.
    void Open(int level, int hammers) {
        save->InitialiseLocally();
        save->dadesLocals.actualLevel = level;
        save->dadesLocals.totalHammers = hammers;
        save->dadesLocals.totalStars = 5;
        {
            BuildScope scope;
            BuildMainScene();
        }
        menu = CanvasManager::Instance();
        rooms = menu->roomsController.get();
        tutorials = menu->tutorialsManager.get();
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(rooms && tutorials);
        eng->Step();
    }
    // An empty reference counts as not shown, and so does an object whose parent is inactive.
    bool Shown(const Ref<GameObject>& go) { return go && go->activeInHierarchy(); }

    LocalSaveManager* save = nullptr;
    BridgeManager* bridge = nullptr;
    CanvasManager* menu = nullptr;
    RoomsController* rooms = nullptr;
    TutorialsManager* tutorials = nullptr;
};

TEST_F(RoomsInMenuTest, AfterWinningLevel19TheTutorialLeadsAndGivesPlayBack) {
    // Has to come before Open: the bridge carries the level's result into the menu, which plays
    // its return sequence from there.
    bridge->SetEarnedStars(true, 2, false);
    Open(20, 5);
    EXPECT_FALSE(menu->playButton->interactable);
    eng->StepSeconds(0.4f);
    EXPECT_FALSE(Shown(tutorials->roomsTutorial)) << "the tutorial waits for the return sequence";
    // By now 4.4 seconds have passed in all. The sequence must have cleared the bridge's flag and
    // made way for the tutorial.
    eng->StepSeconds(4.0f);
    EXPECT_FALSE(bridge->GetIfUserIsComingFromLevelPlay());
    EXPECT_TRUE(Shown(tutorials->roomsTutorial));
    EXPECT_FALSE(menu->playButton->interactable) << "blocked while the tutorial leads";

    // The steps are called in the order the player meets them. The waits between them let
    // movements end, as a decoration can't be built while the page strip is moving.
    tutorials->Step1Button();
    tutorials->Step2Button();
    eng->StepSeconds(0.6f);
    tutorials->Step1bButton();
    eng->StepSeconds(0.6f);
    RoomButton* first = rooms->myRooms[0]->roomButtons[0].get();
    tutorials->Step2bButton(first);
    eng->StepSeconds(0.7f);
    EXPECT_TRUE(first->hasBeenBuyed) << "room 1's decorations are affordable with a new record's hammers";
    // Compares with the record after payment, so a counter still showing the old amount fails.
    EXPECT_EQ(menu->hammersCounterText->text, std::to_string(save->dadesLocals.totalHammers));
    // The last step goes through a real click, so the button's own wiring is covered too. It has
    // to free the play button and leave no room open.
    ASSERT_TRUE(tutorials->step3bBttn->GetComponent<Button>()->Click());
    EXPECT_TRUE(menu->playButton->interactable);
    EXPECT_FALSE(rooms->activeRoom);
}

TEST_F(RoomsInMenuTest, TheRoomsChestReturnsToTheOpenRoom) {
    // Marks the rooms tutorial as done before the menu exists, so that it doesn't take the lead in
    // this test.
    PlayerPrefs::SetInt(TutorialsManager::TUTORIAL_ROOMS_KEY, 1);
    Open(30, 20);
    // The flags change after the menu was built, so SetRooms has to bring the cards in line. With
    // four of five built, the single Build below finishes the room.
    save->dadesLocals.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 1, 1, 1, 0});
    rooms->SetRooms();
    rooms->myRooms[0]->ButtonPressed();
    eng->StepSeconds(0.6f);
    rooms->myRooms[0]->roomButtons[4]->Build();
    ASSERT_TRUE(Shown(rooms->wellDoneInfo));
    // One sum over coins and boosters, so the test needn't know which of them the chest gives. The
    // record is read afresh at each call.
    auto wealth = [this] {
        const DataToSave& r = save->dadesLocals;
        return r.goldCoins + r.boosterIman + r.boosterBorrador + r.boosterGel + r.boosterRemoli;
    };
    const int before = wealth();
    rooms->ShowRoomRewardPanel();
    eng->StepSeconds(1.0f);
    EXPECT_EQ(menu->chestsMng->OpenChestKind(), "rooms");
    EXPECT_GT(wealth(), before) << "the chest's loot is granted";
    // Finishing the room hid its header, back button and top bar. Claiming the chest must bring
    // them back with the same room still active.
    menu->chestsMng->ChestClaimed();
    eng->StepSeconds(1.0f);
    EXPECT_TRUE(Shown(rooms->roomHeader));
    EXPECT_TRUE(Shown(rooms->backButton));
    EXPECT_TRUE(Shown(rooms->topBarInfo));
    EXPECT_EQ(rooms->activeRoom.get(), rooms->myRooms[0].get());
}

// A record replaced under the menu (a cloud copy merged in) shows its own rooms.
TEST_F(RoomsInMenuTest, AReplacedRecordShowsItsRooms) {
    PlayerPrefs::SetInt(TutorialsManager::TUTORIAL_ROOMS_KEY, 1);
    Open(40, 3);
    ASSERT_TRUE(rooms->myRooms[0]->roomUnlocked);
    ASSERT_FALSE(rooms->myRooms[2]->roomUnlocked);
    DataToSave cloud = save->dadesLocals;
    cloud.roomNumber = 3;
    // Room number 3 with only flag 1 set: the second decoration of room 3 is built and the first
    // is not.
    cloud.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 1, 0, 0, 0});
    // No frame runs after this assignment, so the call to SetRooms alone has to bring the cards in
    // line with the new record.
    save->dadesLocals = cloud;
    auto* display = FindObjectOfType<RecordDisplay>();
    ASSERT_TRUE(display);
    display->SetRooms();
    EXPECT_TRUE(rooms->myRooms[2]->roomUnlocked);
    EXPECT_TRUE(rooms->myRooms[2]->roomButtons[1]->hasBeenBuyed);
    EXPECT_FALSE(rooms->myRooms[2]->roomButtons[0]->hasBeenBuyed);
    // Room 2 lies below the room number, so all its decorations count as built although the flags
    // speak only of room 3.
    for (const auto& b : rooms->myRooms[1]->roomButtons) EXPECT_TRUE(b->hasBeenBuyed);
}

}  // namespace
