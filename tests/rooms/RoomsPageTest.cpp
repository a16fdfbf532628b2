// The rooms page: how rooms look by level and room number, opening and closing a room, building
// decorations with hammers, finishing a room, and records from elsewhere.
#include "RoomsFixture.h"

#include "engine/core/Time.h"
#include "engine/core/Camera.h"
#include "engine/core/Input.h"
#include "engine/core/Tween.h"

using namespace engine;
using namespace VornBase;
using roomstest::RoomsTest;

namespace {

// The level is weighed before the room number: at 19 even a record on room 3 shows three locked
// rooms and the unlock panel, while at 20 the list opens. From there rooms below the current
// number are full, the current one is partial and later ones are locked, so level 35 with room 2
// gives full, partial, locked.
TEST_F(RoomsTest, RoomsLookLockedCurrentOrFinishedByLevelAndRoomNumber) {
    const struct {
        int level, room;
        std::vector<int32_t> flags;
        std::vector<std::string> looks;
        bool unlockPanel, closingCard;
    } cases[] = {
        {19, 1, {0, 0, 0, 0, 0}, {"locked", "locked", "locked"}, true, false},
        {19, 3, {1, 1, 0, 0, 0}, {"locked", "locked", "locked"}, true, false},
        {20, 1, {0, 0, 0, 0, 0}, {"partial", "locked", "locked"}, false, false},
        {35, 2, {1, 0, 1, 0, 0}, {"full", "partial", "locked"}, false, false},
        // Past the last room (the last one finished, or a record from elsewhere): all full.
        {60, 4, {0, 0, 0, 0, 0}, {"full", "full", "full"}, false, true},
        {60, 99, {0, 0, 0, 0, 0}, {"full", "full", "full"}, false, true},
        {20, 0, {0, 0, 0, 0, 0}, {"partial", "locked", "locked"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", room " + std::to_string(c.room));
        Restart();
        Open(c.level, c.room, c.flags);
        for (int n = 1; n <= 3; ++n) EXPECT_EQ(LookOf(n), c.looks[size_t(n - 1)]) << "room " << n;
        EXPECT_EQ(rooms->UnlockPanel->activeSelf(), c.unlockPanel);
        EXPECT_EQ(rooms->closingCard->activeSelf(), c.closingCard);
    }
    // Reads the state left by the last row of the table, the one with room 0, so that row has to
    // stay last.
    EXPECT_EQ(save->dadesLocals.roomNumber, 1) << "a room number below 1 reads as 1";
}

// The expected reds are products of a tint and the picture's own red of 128. For the locked wall
// that is 0.251 * 0.502, about 0.126; the shelf has half that tint and comes to about 0.063. Under
// the current room's white tint the 0.502 is left as it is.
TEST_F(RoomsTest, LockedPartialAndFullPicturesAndButtons) {
    Open(35, 2, {1, 0, 1, 0, 0});
    // Locked: wall and pictures tinted, lock shown, decorations hidden.
    EXPECT_NEAR(Picture(3, "Wall")->myImage->color.r, (64 / 255.0f) * (128 / 255.0f), 1e-3);
    EXPECT_NEAR(Picture(3, "Shelf")->myImage->color.r, (32 / 255.0f) * (128 / 255.0f), 1e-3);
    EXPECT_TRUE(Picture(3, "Lock")->gameObject()->activeSelf());
    EXPECT_NEAR(Picture(3, "Lock")->myImage->color.r, 1, 1e-6) << "the lock keeps its colours";
    EXPECT_FALSE(Picture(3, "P0a")->gameObject()->activeSelf());
    // Current: white tint, flags 0 and 2 built.
    EXPECT_NEAR(Picture(2, "Wall")->myImage->color.r, 128 / 255.0f, 1e-3);
    EXPECT_FALSE(Picture(2, "Lock")->gameObject()->activeSelf());
    const bool built[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ButtonAt(2, i)->hasBeenBuyed, built[i]) << i;
        EXPECT_EQ(Picture(2, "P" + std::to_string(i) + "b")->gameObject()->activeSelf(), built[i]) << i;
        EXPECT_FALSE(ButtonAt(2, i)->gameObject()->activeSelf()) << "build buttons show only in an open room";
    }
    // The saved flags describe the current room only. Room 1 lies before it, so all five of its
    // decorations count as built although two of the saved flags are 1.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ButtonAt(1, i)->hasBeenBuyed);
}

TEST_F(RoomsTest, OpeningAndClosingARoom) {
    Open(20, 1);
    auto* card = RoomAt(1)->GetComponent<RectTransform>();
    // Two places are kept because opening changes the card's parent. The anchored position is
    // relative to the parent and serves to check the return to the list; the world rectangle can
    // be compared across the change.
    const Vector2 listPlace = card->anchoredPosition;
    const Rect before = card->WorldRect();

    // A locked card does nothing.
    RoomAt(2)->GetComponent<Button>()->Click();
    eng->Step();
    EXPECT_FALSE(rooms->activeRoom);
    EXPECT_TRUE(swiper->enabled());

    EXPECT_TRUE(RoomAt(1)->GetComponent<Button>()->Click());
    EXPECT_EQ(rooms->activeRoom.get(), RoomAt(1));
    EXPECT_FALSE(swiper->enabled());
    EXPECT_FALSE(rooms->scrollView->enabled());
    EXPECT_FALSE(rooms->downBar->activeSelf());
    EXPECT_TRUE(rooms->backButton->activeSelf());
    EXPECT_FALSE(RoomAt(2)->gameObject()->activeSelf());
    EXPECT_FALSE(RoomAt(1)->GetComponent<Button>()->interactable);
    EXPECT_EQ(card->transform()->parent(), rooms->myRooms[0]->RoomScroll->transform());
    // Moved under the open room's parent without a jump on screen.
    EXPECT_NEAR(card->WorldRect().center().x, before.center().x, 0.5f);
    EXPECT_NEAR(card->WorldRect().center().y, before.center().y, 0.5f);
    // 5 hammers: the decorations of 1 to 5 hammers, all affordable but shown only when not built.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(ButtonAt(1, i)->gameObject()->activeSelf());
        EXPECT_TRUE(ButtonAt(1, i)->GetComponent<Button>()->interactable);
    }
    // Opening is animated, so scale and position are checked only after enough time for the card
    // to reach double size at the centre. The checks above run before any further step and cover
    // what changes at once on the click.
    eng->StepSeconds(0.55f);
    EXPECT_NEAR(card->transform()->localScale.x, 2, 1e-4);
    EXPECT_NEAR(card->anchoredPosition.x, 0, 1e-3);
    EXPECT_NEAR(card->anchoredPosition.y, 0, 1e-3);

    rooms->backButton->GetComponent<Button>()->Click();
    EXPECT_FALSE(rooms->activeRoom);
    EXPECT_TRUE(swiper->enabled());
    EXPECT_TRUE(rooms->scrollView->enabled());
    EXPECT_TRUE(rooms->downBar->activeSelf());
    EXPECT_FALSE(rooms->backButton->activeSelf());
    EXPECT_TRUE(RoomAt(2)->gameObject()->activeSelf());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(ButtonAt(1, i)->gameObject()->activeSelf());
    eng->StepSeconds(0.55f);
    EXPECT_NEAR(card->transform()->localScale.x, 1, 1e-4);
    EXPECT_NEAR(card->anchoredPosition.x, listPlace.x, 1e-3);
    EXPECT_NEAR(card->anchoredPosition.y, listPlace.y, 1e-3);
    // The card could not be clicked while its room was open; once the closing animation has had
    // its time it takes clicks again.
    EXPECT_TRUE(RoomAt(1)->GetComponent<Button>()->interactable);
}

// Runs the same purchase with exactly enough hammers and with one too few: 3 - 3 leaves 0 and sets
// flag 2, while 2 hammers must leave the count, the flags and the button as they were.
TEST_F(RoomsTest, BuildingPaysExactlyItsCostAndPopsThePicturesIn) {
    // Decoration 2 of room 1 costs 3 hammers.
    for (int hammers : {3, 2}) {
        SCOPED_TRACE(std::to_string(hammers) + " hammers");
        Restart();
        Open(22, 1, {0, 0, 0, 0, 0}, hammers);
        RoomAt(1)->ButtonPressed();
        RoomButton* b = ButtonAt(1, 2);
        EXPECT_EQ(b->GetComponent<Button>()->interactable, hammers >= 3);
        // Called directly, which goes past the disabled button, so with 2 hammers it is Build
        // itself that has to turn the purchase down.
        b->Build();
        if (hammers < 3) {
            EXPECT_EQ(save->dadesLocals.totalHammers, 2);
            EXPECT_EQ(Flags(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
            EXPECT_FALSE(b->hasBeenBuyed);
            EXPECT_TRUE(b->gameObject()->activeSelf());
            continue;
        }
        EXPECT_EQ(save->dadesLocals.totalHammers, 0);
        EXPECT_EQ(Flags(), (std::vector<int32_t>{0, 0, 1, 0, 0}));
        EXPECT_EQ(*Saved().roomObjectsUnlocked, Flags()) << "saved at once";
        EXPECT_EQ(Saved().totalHammers, 0);
        EXPECT_FALSE(b->gameObject()->activeSelf());
        EXPECT_TRUE(b->myFX->activeSelf());
        // Nothing else is affordable now.
        for (int i : {0, 1, 3, 4}) EXPECT_FALSE(ButtonAt(1, i)->GetComponent<Button>()->interactable) << i;
        // A second ask for the same decoration pays nothing.
        save->dadesLocals.totalHammers = 9;
        b->Build();
        EXPECT_EQ(save->dadesLocals.totalHammers, 9);

        for (const char* name : {"P2a", "P2b"}) {
            RoomObject* o = Picture(1, name);
            EXPECT_TRUE(o->gameObject()->activeSelf());
            // The pictures are active at once but start at scale 0, so they stay unseen until
            // their own delay has passed and they begin to grow.
            EXPECT_EQ(o->transform()->localScale.x, 0);
            EXPECT_GE(o->appearDelay, RoomObject::MIN_APPEAR_DELAY);
            EXPECT_LE(o->appearDelay, RoomObject::MAX_APPEAR_DELAY);
        }
        // One second covers the slowest pop-in: by the bounds in the next test, a delay of 0.6 s
        // plus a growth of 0.35 s ends at 0.95 s.
        eng->StepSeconds(1.0f);
        for (const char* name : {"P2a", "P2b"}) {
            RoomObject* o = Picture(1, name);
            EXPECT_GE(o->lastAppearTime(), RoomObject::MIN_APPEAR_TIME);
            EXPECT_LE(o->lastAppearTime(), RoomObject::MAX_APPEAR_TIME);
            EXPECT_NEAR(o->transform()->localScale.x, 1, 1e-4) << name;
            // Depth is left out of the growth: x ends at 1 while z is still 0.
            EXPECT_EQ(o->transform()->localScale.z, 0);
        }
    }
}

TEST_F(RoomsTest, PopInDelaysAndDurationsStayInTheirRanges) {
    // The lows start at 1 and the highs at 0, outside what is expected, so the first sample
    // replaces them all.
    float lowDelay = 1, highDelay = 0, lowTime = 1, highTime = 0;
    Open(40, 3, {0, 0, 0, 0, 0}, 1000);
    for (int round = 0; round < 8; ++round) {
        // Finishing room 3 in the round before moved the number on to 4, so it is set back and
        // SetRooms makes room 3 current again with cleared flags.
        save->dadesLocals.roomNumber = 3;
        rooms->SetRooms();
        RoomAt(3)->ButtonPressed();
        for (auto& o : rooms->activeRoom->roomObjects) o->Start();  // a fresh draw each round
        for (auto& b : rooms->activeRoom->roomButtons) b->Build();
        eng->StepSeconds(1.0f);
        // The samples are taken while the room is still open, since closing it clears activeRoom,
        // and after the wait, when the pop-ins have run and their times are known.
        for (auto& b : rooms->activeRoom->roomButtons)
            for (auto& o : b->roomObject) {
                lowDelay = std::min(lowDelay, o->appearDelay);
                highDelay = std::max(highDelay, o->appearDelay);
                lowTime = std::min(lowTime, o->lastAppearTime());
                highTime = std::max(highTime, o->lastAppearTime());
            }
        // The fifth build brought up the reward panel. It is passed on to the chest, the canvas is
        // dealt with and the room is closed, in that order, so the next round starts from the
        // list.
        rooms->ShowRoomRewardPanel();
        rooms->ShowHideRewardCanvas(true);
        rooms->BackClicked();
        eng->StepSeconds(0.6f);
    }
    EXPECT_GE(lowDelay, 0.01f);
    EXPECT_LE(highDelay, 0.6f);
    // Bounds alone would also pass with one fixed delay. Asking for a sample below 0.15 and
    // another above 0.45 rules that out.
    EXPECT_LT(lowDelay, 0.15f) << "the delays spread over their range";
    EXPECT_GT(highDelay, 0.45f);
    EXPECT_GE(lowTime, 0.15f);
    EXPECT_LE(highTime, 0.35f);
}

// Four flags are set beforehand, so building decoration 2 for 3 of the 4 hammers completes the
// room. The number moves to 2 and the flags go back to zeros, because they now describe room 2.
TEST_F(RoomsTest, TheFifthBuildFinishesTheRoom) {
    Open(30, 1, {1, 1, 0, 1, 1}, 4);
    RoomAt(1)->ButtonPressed();
    // Taking the list empties it, so the sounds of opening the room do not mix with those of the
    // build.
    SoundManager::TakePlayed();
    ButtonAt(1, 2)->Build();
    EXPECT_EQ(SoundManager::TakePlayed(), (std::vector<std::string>{"hammer", "roomfinished"}));
    EXPECT_EQ(save->dadesLocals.totalHammers, 1);
    EXPECT_EQ(Flags(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(save->dadesLocals.roomNumber, 2);
    EXPECT_EQ(Saved().roomNumber, 2);
    EXPECT_EQ(*Saved().roomObjectsUnlocked, Flags());
    EXPECT_EQ(SoundManager::Instance()->CountPlaying("roomfinished"), 1);
    EXPECT_TRUE(rooms->wellDoneBckg->activeSelf());
    EXPECT_TRUE(rooms->wellDoneInfo->activeSelf());
    EXPECT_FALSE(rooms->roomHeader->activeSelf());
    EXPECT_FALSE(rooms->topBarInfo->activeSelf());
    EXPECT_FALSE(rooms->backButton->activeSelf());
    EXPECT_EQ(LookOf(2), "partial");
    EXPECT_FALSE(ButtonAt(2, 0)->hasBeenBuyed);
    // The panel's button hands over to the rooms chest.
    Button* open = nullptr;
    // Keeps the last button found under the panel; with none, open stays null and the assert below
    // stops the test before the click.
    for (auto* b : rooms->wellDoneInfo->GetComponentsInChildren<Button>()) open = b;
    ASSERT_TRUE(open && open->Click());
    EXPECT_EQ(SoundManager::TakePlayed(), (std::vector<std::string>{"click", "chest"}));
    EXPECT_FALSE(rooms->wellDoneInfo->activeSelf());
    EXPECT_FALSE(rooms->wellDoneBckg->activeSelf());
    // The first room's chest takes the rooms table's first row.
    EXPECT_EQ(chests->OpenChestKind(), "rooms");
    EXPECT_EQ(chests->LastRewards().loot1_qty, LoadLootInfo::Instance()->LootRooms[0].loot1_qty);
}

// Finishing room 3 of 3 moves the number to 4, one past the list. No room is current then, which
// shows as three full rooms and the closing card.
TEST_F(RoomsTest, TheLastRoomFinishedLeavesEveryRoomFull) {
    Open(90, 3, {1, 1, 1, 1, 0}, 100);
    RoomAt(3)->ButtonPressed();
    ButtonAt(3, 4)->Build();
    EXPECT_EQ(save->dadesLocals.roomNumber, 4);
    EXPECT_TRUE(rooms->wellDoneInfo->activeSelf()) << "the last room earns its panel and chest too";
    rooms->ShowRoomRewardPanel();
    EXPECT_EQ(chests->OpenChestKind(), "rooms");
    rooms->ShowHideRewardCanvas(true);
    rooms->BackClicked();
    EXPECT_TRUE(rooms->closingCard->activeSelf());
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(LookOf(n), "full");
    // A new start past the list is the same.
    rooms->SetRooms();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(LookOf(n), "full");
}

// Short records are filled up with zeros and long ones are cut after the fifth flag: {1, 0, 1}
// reads as {1, 0, 1, 0, 0}, and the seven flags lose their last two.
TEST_F(RoomsTest, RecordsWithAnotherNumberOfFlagsReadAsFive) {
    const struct {
        std::vector<int32_t> flags;
        std::vector<int32_t> read;
    } cases[] = {
        {{1, 0, 1}, {1, 0, 1, 0, 0}},
        {{1, 1, 1, 1, 0, 1, 1}, {1, 1, 1, 1, 0}},
        {{}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags.size()) + " flags");
        Restart();
        Open(25, 1, c.flags, 50);
        EXPECT_EQ(Flags(), c.read);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(ButtonAt(1, i)->hasBeenBuyed, c.read[size_t(i)] == 1);
        RoomAt(1)->ButtonPressed();
        // In the seven-flag row this is the fifth build, so it finishes the room and resets the
        // flags; in the others it sets flag 4. Both ways must leave five flags in memory and in
        // the saved record.
        ButtonAt(1, 4)->Build();
        EXPECT_EQ(Flags().size(), 5u);
        EXPECT_EQ(Saved().roomObjectsUnlocked->size(), 5u);
    }
    // No array at all.
    Restart();
    // The record is set up by hand here because Open takes a list of flags and an empty list is
    // not the same as none. The array has to be removed before Build, so that the page starts from
    // a record without it.
    save->InitialiseLocally();
    save->dadesLocals.actualLevel = 25;
    save->dadesLocals.roomObjectsUnlocked.reset();
    Build();
    eng->Step();
    EXPECT_EQ(Flags(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

// Checks the two conditions one at a time with plenty of hammers, so a refusal cannot come from
// the price. The last call meets both and pays 1, leaving 49.
TEST_F(RoomsTest, BuildsWaitForAnOpenRoomAtRest) {
    Open(25, 1, {0, 0, 0, 0, 0}, 50);
    ButtonAt(1, 0)->Build();
    EXPECT_EQ(save->dadesLocals.totalHammers, 50) << "room closed";
    RoomAt(1)->ButtonPressed();
    // Opening the room switched the swiper off. It is switched on again by hand to get the strip
    // moving while a room is open.
    swiper->SetEnabled(true);
    swiper->SwipeWithButton(3);
    ASSERT_TRUE(swiper->isMoving);
    ButtonAt(1, 0)->Build();
    EXPECT_EQ(save->dadesLocals.totalHammers, 50) << "strip moving";
    // Gives the strip time to come to rest, after which the same call goes through.
    eng->StepSeconds(0.6f);
    ButtonAt(1, 0)->Build();
    EXPECT_EQ(save->dadesLocals.totalHammers, 49);
}

}  // namespace

namespace {

// A finger dragged over the screen in pixels, a little every frame.
void Drag(Engine& eng, Vector2 from, Vector2 to, int frames = 12) {
    eng.input().QueuePointer(PointerPhase::Down, from);
    eng.Step();
    for (int i = 1; i <= frames; ++i) {
        // The last move lands exactly on the end point, where the finger is then lifted. From 800
        // to 300 in 12 frames is about 42 pixels a frame, each with a step of its own so the drag
        // is seen as gradual.
        eng.input().QueuePointer(PointerPhase::Move, from + (to - from) * (float(i) / float(frames)));
        eng.Step();
    }
    eng.input().QueuePointer(PointerPhase::Up, to);
    eng.Step();
}

TEST_F(RoomsTest, ASidewaysDragOverTheListTurnsThePage) {
    Screen::Set(1080, 1920);
    InstallUIRaycaster();
    Open(25, 1);
    swiper->SwipeWithButton(2);
    eng->StepSeconds(0.6f);
    const float listY = 1200;
    // Both drags cover 500 pixels, so only their direction can explain why this one stays on page
    // 2 and the next one goes on to page 3.
    Drag(*eng, {540, listY}, {540, listY - 500});
    eng->StepSeconds(0.6f);
    EXPECT_EQ(swiper->currentPage, 2) << "up and down scrolls the list";
    Drag(*eng, {800, listY}, {300, listY});

    eng->StepSeconds(0.6f);
    EXPECT_EQ(swiper->currentPage, 3);
}

}  // namespace

namespace {

TEST_F(RoomsTest, ABrokenRoomsFileLeavesAnEmptyPageAndSaysWhy) {
    std::ofstream(dir / "content" / "rooms.json") << R"({"rooms": [)";
    // The reset comes after the broken file is written and before the page opens, so that the page
    // reads this file and not rooms loaded earlier.
    ResetRoomsContent();
    Open(25, 1);
    EXPECT_TRUE(rooms->myRooms.empty());
    // Level 25 with room 1 would show neither of these anyway; the checks make sure that an empty
    // list is not taken for one where all rooms are finished.
    EXPECT_FALSE(rooms->closingCard->activeSelf());
    EXPECT_FALSE(rooms->UnlockPanel->activeSelf());
    bool said = false;
    // Looks for a part of the line, so the reason that follows in the log may be worded freely.
    for (const auto& line : logs) said = said || line.find("[Rooms] the rooms did not load") != std::string::npos;
    EXPECT_TRUE(said);
}

}  // namespace
