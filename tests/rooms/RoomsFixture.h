/*
 * Supplies generated room data and a fixture that puts the real rooms page into a reduced menu.
 * SetUp writes the data into a content folder under the test's directory, points the content path
 * at it and creates the save manager. A test then calls Open, which fills the record, builds the
 * menu around it and runs one frame; Build alone serves a record the test has prepared itself. The
 * menu pointers are set in Build, so the helpers that look up rooms, buttons and pictures work
 * only after it.
 */
#pragma once
// A small main menu around the real rooms page: a strip of five pages with its swiper, a top bar
// with a hammer counter, a tab bar with the rooms tab, and three cheap rooms of our own.
#include <fstream>
#include <string>
#include <vector>

#include "../levelflow/FlowFixture.h"
#include "engine/core/GameObject.h"
#include "engine/storage/Paths.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UI.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/LoadLootInfo.h"
#include "game/meta/PageSwiper.h"
#include "game/meta/Room.h"
#include "game/meta/RoomButton.h"
#include "game/meta/RoomsController.h"
#include "game/meta/TutorialsManager.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/RoomsPage.h"
#include "game/scenes/SoundTable.h"
#include "game/shared/DataToSaveBinary.h"
#include "game/ui/SoundManager.h"

namespace roomstest {

// Room n's decoration i costs n + i hammers; every picture a plain panel but one of parts.
inline std::string FixtureRooms() {
    std::string rooms;
    // n counts from 1, as room numbers do in the record, while i counts from 0 like the flags.
    // Room 1 costs 1 to 5 hammers, 15 in all, and room 3 costs 3 to 7, 25 in all.
    for (int n = 1; n <= 3; ++n) {
        std::string decorations;
        for (int i = 0; i < 5; ++i) {
            // Decorations stand 80 apart, from -160 for i = 0 to 160 for i = 4. At a size of 60
            // the outermost reaches 190, inside the card's half width of 240.
            const std::string x = std::to_string(-160 + 80 * i);
            // A comma goes before each entry but the first, since JSON allows none at the end. For
            // n = 1 and i = 2 this gives D2 at 3 hammers with the pictures P2a and P2b, the names
            // the tests look up.
            decorations += std::string(i ? "," : "") + R"({"name": "D)" + std::to_string(i) + R"(", "cost": )" +
                           std::to_string(n + i) + R"(, "button": [)" + x + R"(, -60], "pictures": [
                {"name": "P)" + std::to_string(i) + R"(a", "at": [)" + x + R"(, -60], "size": [60, 60], "colour": "#ff0000"},
                {"name": "P)" + std::to_string(i) + R"(b", "at": [)" + x + R"(, 0], "size": [60, 60], "parts": [{"shape": "sphere", "colour": "#00ff00"}]}]})";
        }
        // Wall carries the flag every room needs. Shelf belongs to no decoration, so it can show
        // how plain scenery is tinted in a locked room.
        rooms += std::string(n > 1 ? "," : "") + R"({"name": "R)" + std::to_string(n) + R"(", "title": "rooms_r)" +
                 std::to_string(n) + R"(", "pictures": [
            {"name": "Wall", "at": [0, 40], "size": [460, 260], "colour": "#808080", "wall": true},
            {"name": "Shelf", "at": [0, 100], "size": [100, 40], "colour": "#804000"}],
            "decorations": [)" + decorations + "]}";
    }
    return R"({"cardSize": [480, 360], "lockedWallColour": "#404040", "lockedObjectColour": "#202020",
        "lock": {"name": "Lock", "at": [0, 0], "size": [100, 100], "parts": [{"shape": "box", "colour": "#ffcc00"}]},
        "rooms": [)" + rooms + "]}";
}

class RoomsTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        std::filesystem::create_directories(dir / "content");
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before anything reads it.
        std::ofstream(dir / "content" / "rooms.json") << FixtureRooms();
        // This copies from the content path still in force, so it has to come before
        // SetContentPath moves that path to the new folder.
        std::filesystem::copy(std::filesystem::path(engine::Paths::ContentPath()) / "LootInfo", dir / "content" / "LootInfo");
        engine::Paths::SetContentPath((dir / "content").string());
        // The reset follows the change of path, so that rooms loaded before don't hide the file
        // just written.
        VornBase::ResetRoomsContent();
        engine::BuildScope scope;
        save = engine::GameObject::Create("LocalSaveManager")->AddComponent<VornBase::LocalSaveManager>();
        engine::DontDestroyOnLoad(save->gameObject());
    }
    void TearDown() override {
        VornBase::ResetRoomsContent();
        FlowTest::TearDown();
    }

    // A record at `level` in room `room` with these built flags and hammers, and the menu built
    // around it; the first frame has run.
    void Open(int level, int room, std::vector<int32_t> flags = {0, 0, 0, 0, 0}, int hammers = 5) {
        // The fields are set after InitialiseLocally and before Build, so the page is built from
        // the finished record and not from a new player's.
        save->InitialiseLocally();
        auto& r = save->dadesLocals;
        r.actualLevel = level;
        r.roomNumber = room;
        r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(std::move(flags));
        r.totalHammers = hammers;
        Build();
        eng->Step();
    }

    // Pages and bars are made first because BuildRoomsPage receives them through the links. Only
    // its result gives the controller and the tutorials.
    void Build() {
        using namespace VornBase::FlowUi;
        engine::BuildScope scope;
        auto* sounds = engine::GameObject::Create("SoundManager")->AddComponent<VornBase::SoundManager>();
        sounds->soundInfos = VornBase::GameSoundInfos();
        engine::GameObject* canvas = OverlayCanvas("Canvas", 0);
        engine::Transform* c = canvas->transform();
        engine::GameObject* strip = engine::CreateUIObject("Pages", c);
        strip->GetComponent<engine::RectTransform>()->StretchToParent();
        swiper = strip->AddComponent<VornBase::PageSwiper>();
        // Pages are named from 1 but kept in panels from 0, so the rooms page is Page2 at
        // panels[1].
        for (int i = 0; i < 5; ++i) {
            engine::GameObject* page = engine::CreateUIObject("Page" + std::to_string(i + 1), strip->transform());
            page->GetComponent<engine::RectTransform>()->StretchToParent();
            swiper->panels[size_t(i)] = page;
        }
        engine::GameObject* top = Panel("TopBar", c, {0, 850}, {1080, 160}, INK);
        engine::GameObject* hammers = Panel("Hammers", top->transform(), {340, 0}, {300, 110}, INK);
        engine::GameObject* tabs = Panel("TabBar", c, {0, -860}, {1080, 200}, INK);
        // SwipeWithButton counts pages from 1, so 2 is the rooms page. The lambda reads swiper
        // through the fixture when clicked, so it uses the pointer of the latest Build.
        engine::Button* roomsTab =
            MakeButton("RoomsTab", tabs->transform(), {-216, 0}, {200, 180}, "", BLUE, [this] { swiper->SwipeWithButton(2); });
        chests = engine::GameObject::Create("ChestsManager")->AddComponent<VornBase::ChestsManager>();
        // Not passed on through the links: the loot table is reached by its static Instance.
        engine::GameObject::Create("LoadLootInfo")->AddComponent<VornBase::LoadLootInfo>();

        VornBase::RoomsPageLinks links;
        links.page = swiper->panels[1]->transform();
        links.tutorialCanvas = OverlayCanvas("TutorialCanvas", 40)->transform();
        links.swiper = swiper;
        links.chests = chests;
        links.downBar = tabs;
        links.topBarInfo = top;
        links.hammerCounter = hammers->GetComponent<engine::RectTransform>();
        links.roomsTab = roomsTab->GetComponent<engine::RectTransform>();
        links.topBar = top->GetComponent<engine::RectTransform>();
        auto refs = VornBase::BuildRoomsPage(links);
        rooms = refs.controller;
        tutorials = refs.tutorials;
    }

    // n runs from 1 to the number of loaded rooms and is not checked, so it can't be used when the
    // rooms failed to load.
    VornBase::Room* RoomAt(int n) { return rooms->myRooms[size_t(n - 1)].get(); }
    // The room counts from 1 and the decoration from 0: ButtonAt(1, 2) is the third decoration of
    // room 1, at 1 + 2 = 3 hammers.
    VornBase::RoomButton* ButtonAt(int room, int i) { return RoomAt(room)->roomButtons[size_t(i)].get(); }
    // A picture of a room card by name.
    VornBase::RoomObject* Picture(int room, const std::string& name) {
        // Gives null for a name the room doesn't hold. Callers such as LookOf use the result
        // unchecked, so the name has to exist.
        for (auto& o : RoomAt(room)->roomObjects)
            if (o && o->gameObject()->name == name) return o.get();
        return nullptr;
    }
    // "locked", "partial" or "full", as the player sees the card.
    std::string LookOf(int n) {
        // The lock is asked first and wins over the buttons. After that one unbuilt decoration is
        // enough for partial: flags 1, 0, 1, 0, 0 give partial, five built ones give full.
        // activeSelf looks at the lock object alone, so a hidden parent doesn't change the answer.
        VornBase::Room* room = RoomAt(n);
        const bool lock = Picture(n, "Lock")->gameObject()->activeSelf();
        if (lock) return "locked";
        for (auto& b : room->roomButtons)
            if (!b->hasBeenBuyed) return "partial";
        return "full";
    }
    // Returns a copy that later builds don't change. The record's array must exist, as the pointer
    // is followed unchecked.
    std::vector<int32_t> Flags() { return *save->dadesLocals.roomObjectsUnlocked; }
    // What the save file holds now.
    VornBase::DataToSave Saved() {
        // Goes through the file instead of the record in memory, so a change that was not saved
        // shows up. When Read fails a default record comes back, and it is left to the caller's
        // comparison to notice.
        std::ifstream in(VornBase::LocalSaveManager::SaveFilePath(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto read = VornBase::DataToSaveBinary::Read(bytes);
        return read ? *read.record : VornBase::DataToSave{};
    }

    // Plain pointers to components that belong to their game objects. SetUp sets save, and Build
    // sets the others anew each time.
    VornBase::LocalSaveManager* save = nullptr;
    VornBase::PageSwiper* swiper = nullptr;
    VornBase::ChestsManager* chests = nullptr;
    VornBase::RoomsController* rooms = nullptr;
    VornBase::TutorialsManager* tutorials = nullptr;
};

}  // namespace roomstest
