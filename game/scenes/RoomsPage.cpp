/*
 * Builds the rooms page of the main menu from the data in rooms.json: a scrolling list of room
 * cards, the locked notice, the room-finished panel and the tutorial that runs over them. The
 * entry taking MainMenuParts collects links to the bars, groups and tabs, passes them to the entry
 * taking RoomsPageLinks, and gives the resulting controller and tutorial manager to the
 * CanvasManager. The content is held in one static record, so the load has to come before the
 * cards are made, and the cards before the tutorial, which points at the first one. Objects are
 * built in their starting state, and later behaviour is left to the controller, the rooms and the
 * tutorial manager through the references set here.
 */
#include "game/scenes/RoomsPage.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/assets/IconSet.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/services/LocalizedText.h"
#include "engine/storage/Paths.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "game/content/ContentLoader.h"
#include "game/content/ItemMeshes.h"
#include "game/content/RoomContent.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/PageSwiper.h"
#include "game/meta/Room.h"
#include "game/meta/RoomButton.h"
#include "game/meta/RoomObject.h"
#include "game/meta/RoomsController.h"
#include "game/meta/SwipeRelay.h"
#include "game/meta/TutorialsManager.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/MainSceneParts.h"
#include "game/shared/GameMaster.h"
#include "game/ui/UiFollower.h"

namespace VornBase {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;
using namespace FlowUi;

namespace {

// The outcome of the one load. `tried` is set for a failure as well, so a broken file is read and
// logged once, and `data` then keeps its default value.
struct Loaded {
    bool tried = false;
    std::string error;
    RoomsData data;
};
// A function-local static is constructed at the first call, so it does not depend on the
// initialisation order of other source files.
Loaded& loaded() {
    static Loaded l;
    return l;
}

// The list: two columns of cards, a title under each.
constexpr float COLUMN_X = 250;
// Part of the row height: the title hangs below its card, outside the card's own rectangle, so the
// row has to leave this much room for it.
constexpr float TITLE_HEIGHT = 64;
constexpr float ROW_GAP = 44;
constexpr float LIST_MARGIN = 40;
// The closing card's height is counted in the list's height even while that card is hidden, so
// showing it needs no new layout.
constexpr float CLOSING_HEIGHT = 300;
// Page furniture, from the top and bottom of the screen.
constexpr float HEADER_Y = -290;
constexpr float LIST_TOP = 360;
constexpr float LIST_BOTTOM = 250;

constexpr Color CARD_FRAME{1.0f, 0.97f, 0.91f, 1};
constexpr Color BUILD_COLOR{0.98f, 0.62f, 0.2f, 1};
constexpr Color HIGHLIGHT{1.0f, 0.86f, 0.3f, 1};
constexpr Color TUTORIAL_DIM{0.05f, 0.04f, 0.10f, 0.6f};
constexpr Color HINT_PANEL{0.99f, 0.96f, 0.88f, 1};

// Starts from white, so a string for which the parser writes nothing comes out white. Alpha is
// fixed at 1.
Color ColourOf(const std::string& hex) {
    std::array<float, 3> rgb{1, 1, 1};
    ParseHexColour(hex, rgb);
    return {rgb[0], rgb[1], rgb[2], 1};
}

// How a picture's mesh faces the picture camera: flat things straight on, things lying flat from
// above, the rest from a three-quarter view, as the item pictures are shown.
engine::Quaternion PictureTurn(const engine::MeshData& m) {
    engine::Vector3 lo, hi;
    m.BoundsOf(lo, hi);
    const engine::Vector3 size = hi - lo;
    // The depth test comes first and wins when two sides are thin: a rod of 1 x 0.2 x 0.2 has 0.2
    // < 0.5 and is shown from the front.
    if (size.z < 0.5f * std::max(size.x, size.y)) return engine::Quaternion::Euler(-6, -8, 0);
    // A plate of 1 x 0.2 x 1 passes the depth test, since 1 is not below 0.5, and is caught here
    // by its height. A cube fails both tests and gets the three-quarter view.
    if (size.y < 0.5f * std::max(size.x, size.z)) return engine::Quaternion::AngleAxis(-70, engine::Vector3::right());
    return engine::Quaternion::Euler(-20, 25, 0);
}

// A picture of parts becomes an icon of the game's icon set, drawn as the other icons are. Its
// mesh is put together when it is first drawn: a run without a window never needs one, and the
// rooms page holds dozens.
void RegisterPicture(const std::string& name, const RoomPictureData& picture) {
    ItemMeshes::Register();
    struct Built {
        std::vector<RoomPartData> parts;
        std::optional<engine::MeshData> mesh;
    };
    // Shared, so that copies of the callback use one cached mesh. The parts are copied in, because
    // the callback can run long after this call and ResetRoomsContent may have replaced the loaded
    // data by then.
    auto built = std::make_shared<Built>(Built{picture.parts, std::nullopt});
    engine::IconSet::Register(
        name,
        [built] {
            // The optional tells "not built yet" from a mesh that came out empty, so a picture is
            // put together once in either case.
            if (!built->mesh) {
                engine::MeshData mesh;
                for (const auto& part : built->parts)
                    mesh.Append(engine::MeshLibrary::Make(part.shape, ColourOf(part.colour)),
                                {part.at[0], part.at[1], part.at[2]},
                                engine::Quaternion::Euler(part.turn[0], part.turn[1], part.turn[2]),
                                {part.scale[0], part.scale[1], part.scale[2]});
                // Stored only after the last part is appended, so the cache never holds a
                // half-built mesh.
                built->mesh = std::move(mesh);
            }
            // The lambda returns by value, so the caller gets a copy and the cached mesh stays as
            // it is for the next request.
            return *built->mesh;
        },
        PictureTurn);
}

// Makes one picture of a room in one of two ways: without parts it is a plain rectangle with its
// own colour and corner radius, with parts it is an icon whose colours come from the mesh. Neither
// takes taps, so a tap on the scene reaches the card's button. The caller adds the returned object
// to the room's lists.
RoomObject* AddPicture(Transform* scene, const std::string& roomName, const RoomPictureData& p, bool isLock) {
    GameObject* go = engine::CreateUIObject(p.name, scene);
    auto* rt = go->GetComponent<RectTransform>();
    rt->anchoredPosition = {p.at[0], p.at[1]};
    rt->sizeDelta = {p.size[0], p.size[1]};
    auto* img = go->AddComponent<engine::Image>();
    img->raycastTarget = false;
    if (p.parts.empty()) {
        img->color = ColourOf(p.colour);
        img->cornerRadius = p.corner;
    } else {
        img->sprite = RoomPictureSprite(roomName, p.name);
        img->preserveAspect = true;
        // Cuts the five characters of "icon:", since the set is given the bare name:
        // "icon:room/lock/a" is registered as "room/lock/a". The cut has to match the prefix
        // written by RoomPictureSprite.
        RegisterPicture(img->sprite.substr(5), p);
    }
    auto* o = go->AddComponent<RoomObject>();
    o->isWall = p.wall;
    o->isLock = isLock;
    o->myImage = img;
    return o;
}

// Makes the button that builds decoration `index`, and the sparkle for it. Object names count from
// 1 and buttonID from 0, so index 0 gives "BuildButton1" with ID 0. The caller still has to set
// the controller and the objects the button stands for.
RoomButton* AddBuildButton(Transform* card, int index, const RoomDecorationData& d) {
    const Vector2 at{d.button[0], d.button[1]};
    GameObject* fx = engine::CreateUIObject("BuiltSparkle" + std::to_string(index + 1), card);
    fx->GetComponent<RectTransform>()->anchoredPosition = at;
    fx->GetComponent<RectTransform>()->sizeDelta = {64, 64};
    auto* spark = fx->AddComponent<engine::Image>();
    spark->sprite = "icon:star";
    spark->raycastTarget = false;
    // Hidden from the start; the button holds it as myFX. It is created before the button at the
    // same spot, so it lies beneath it.
    fx->SetActive(false);

    engine::Button* button = MakeButton("BuildButton" + std::to_string(index + 1), card, at, {112, 54}, "", BUILD_COLOR);
    Transform* b = button->transform();
    Icon("Hammer", b, {-26, 0}, {44, 44}, "icon:hammer")->raycastTarget = false;
    auto* cost = Label("Cost", b, {22, 0}, {60, 50}, std::to_string(d.cost), 42, Color::white(), true);
    auto* rb = button->gameObject()->AddComponent<RoomButton>();
    rb->buttonID = index;
    rb->cost = d.cost;
    rb->costText = cost;
    rb->myFX = fx;
    return rb;
}

// Builds one card with its scene, build buttons and title. `number` counts from 1 and has to be
// within the loaded rooms, as it is used as an index without a check.
Room* AddRoomCard(Transform* content, Transform* roomScroll, const RoomsData& data, int number,
                  Vector2 at, RoomsController* controller) {
    const RoomData& r = data.rooms[size_t(number - 1)];
    const Vector2 card{data.cardSize[0], data.cardSize[1]};
    GameObject* go = Panel("Room" + std::to_string(number), content, at, card, CARD_FRAME, 30);
    auto* button = go->AddComponent<engine::Button>();
    ClickSound(button);
    auto* room = go->AddComponent<Room>();
    // The listener holds a reference that is tested at the click, so a click after the room is
    // gone does nothing.
    button->AddListener([ref = engine::Ref<Room>(room)] {
        if (ref) ref->ButtonPressed();
    });
    room->Content = content->gameObject()->GetComponent<RectTransform>();
    room->RoomScroll = roomScroll->gameObject()->GetComponent<RectTransform>();
    room->myController = controller;
    room->lockedWallColor = ColourOf(data.lockedWallColour);
    room->lockedObjectColor = ColourOf(data.lockedObjectColour);

    GameObject* scene = engine::CreateUIObject("Scene", go->transform());
    // Leaves 8 units of the card's frame visible on each side.
    scene->GetComponent<RectTransform>()->sizeDelta = {card.x - 16, card.y - 16};
    Transform* s = scene->transform();
    // The order of creation is the stacking order: the room's own pictures, then the decorations
    // in data order, then the lock on top.
    for (const auto& p : r.pictures) room->roomObjects.push_back(AddPicture(s, r.name, p, false));
    // One list per decoration. The same objects go into the room's full list and into the list of
    // the button that builds them, so button 2 receives exactly the pictures of decoration 2.
    std::vector<std::vector<RoomObject*>> built(r.decorations.size());
    for (size_t i = 0; i < r.decorations.size(); ++i)
        for (const auto& p : r.decorations[i].pictures) {
            RoomObject* o = AddPicture(s, r.name, p, false);
            room->roomObjects.push_back(o);
            built[i].push_back(o);
        }
    // The lock is the same picture on each card, so it is named under "lock" and not under the
    // room's name.
    room->roomObjects.push_back(AddPicture(s, "lock", data.lock, true));

    for (size_t i = 0; i < r.decorations.size(); ++i) {
        // Buttons are children of the card and come after the scene, which puts them above the
        // pictures and leaves them out of roomObjects.
        RoomButton* rb = AddBuildButton(go->transform(), int(i), r.decorations[i]);
        rb->myRoomParent = controller;
        for (auto* o : built[i]) rb->roomObject.push_back(o);
        room->roomButtons.push_back(rb);
    }
    // Centred half a title height under the card's lower edge: with a height of 64 the centre is
    // 32 below it, so the label fills the 64 units the row reserves.
    LocLabel("Title", go->transform(), {0, -card.y / 2 - TITLE_HEIGHT / 2}, {card.x, TITLE_HEIGHT}, r.title, 40, INK, true);
    return room;
}

// A highlight that follows `target`: a bright frame with the screen dimmed around it. The dim
// pieces stop taps; the hole lets the player see the control.
GameObject* Spotlight(const std::string& name, Transform* parent, RectTransform* target, float padding) {
    // Only the parent follows the target. The pieces are anchored to its edges, so they move and
    // stretch with it and need no update of their own.
    GameObject* go = engine::CreateUIObject(name, parent);
    auto* follow = go->AddComponent<UiFollower>();
    follow->target = target;
    follow->padding = {padding, padding};
    struct Piece {
        Vector2 aMin, aMax, pivot, size;
    };
    constexpr float FAR = 6000;
    // Left and right pieces are 12000 tall, while the upper and lower ones are only as wide as the
    // hole. The four therefore meet without overlapping; two layers at alpha 0.6 would show as a
    // darker patch of 0.84.
    const Piece dim[] = {{{0, 0.5f}, {0, 0.5f}, {1, 0.5f}, {FAR, 2 * FAR}},
                         {{1, 0.5f}, {1, 0.5f}, {0, 0.5f}, {FAR, 2 * FAR}},
                         {{0, 1}, {1, 1}, {0.5f, 0}, {0, FAR}},
                         {{0, 0}, {1, 0}, {0.5f, 1}, {0, FAR}}};
    constexpr float EDGE = 8;
    // The pivots point inwards, so these strips lie just inside the followed rectangle. They do
    // overlap at the corners, which does not show because the highlight colour is opaque.
    const Piece frame[] = {{{0, 0}, {0, 1}, {0, 0.5f}, {EDGE, 0}},
                           {{1, 0}, {1, 1}, {1, 0.5f}, {EDGE, 0}},
                           {{0, 1}, {1, 1}, {0.5f, 1}, {0, EDGE}},
                           {{0, 0}, {1, 0}, {0.5f, 0}, {0, EDGE}}};
    auto add = [&](const Piece& p, Color c, bool blocks) {
        GameObject* piece = engine::CreateUIObject(blocks ? "Dim" : "Frame", go->transform());
        auto* rt = piece->GetComponent<RectTransform>();
        rt->anchorMin = p.aMin;
        rt->anchorMax = p.aMax;
        rt->pivot = p.pivot;
        rt->sizeDelta = p.size;
        auto* img = piece->AddComponent<engine::Image>();
        img->color = c;
        img->raycastTarget = blocks;
    };
    for (const auto& p : dim) add(p, TUTORIAL_DIM, true);
    for (const auto& p : frame) add(p, HIGHLIGHT, false);
    return go;
}

// An invisible button over `target`: the player taps the real control, the tutorial takes the tap.
GameObject* TapOver(const std::string& name, Transform* parent, RectTransform* target, std::function<void()> onClick) {
    GameObject* go = engine::CreateUIObject(name, parent);
    go->AddComponent<UiFollower>()->target = target;
    auto* img = go->AddComponent<engine::Image>();
    // The image is clear but still takes taps; it is the surface the button is pressed through.
    img->color = Color::clear();
    auto* button = go->AddComponent<engine::Button>();
    ClickSound(button);
    button->AddListener(std::move(onClick));
    return go;
}

// A hint: a panel with a text, anchored to the top or the bottom of the screen.
GameObject* Hint(const std::string& name, Transform* parent, bool top, float y, const std::string& key) {
    GameObject* go = Panel(name, parent, {0, y}, {900, 230}, HINT_PANEL, 40);
    auto* rt = go->GetComponent<RectTransform>();
    // `y` counts from the chosen edge, so it is negative for a hint at the top and positive at the
    // bottom: -560 with `top` lies 560 below the upper edge.
    rt->anchorMin = rt->anchorMax = {0.5f, top ? 1.0f : 0.0f};
    go->GetComponent<engine::Image>()->raycastTarget = false;
    LocLabel("Text", go->transform(), {0, 0}, {840, 200}, key, 44, INK);
    return go;
}

// A clear, hidden surface that stops taps once enabled. It follows `over` when there is one; with
// null it keeps the rectangle it was created with.
GameObject* Blocker(const std::string& name, Transform* parent, RectTransform* over) {
    GameObject* go = engine::CreateUIObject(name, parent);
    if (over) go->AddComponent<UiFollower>()->target = over;
    go->AddComponent<engine::Image>()->color = Color::clear();
    go->SetActive(false);
    return go;
}

// Builds both tutorial groups and fills the manager's references to them. Links may be missing:
// the pieces that would follow them are then not made and their fields stay unset. `room1` is null
// when no rooms were loaded.
TutorialsManager* BuildTutorial(const RoomsPageLinks& links, RoomsController* controller, Room* room1) {
    auto* t = GameObject::Create("TutorialsManager")->AddComponent<TutorialsManager>();
    t->swiper = links.swiper;
    t->room1Bttn = room1;
    t->roomsController = controller;
    // Without a canvas the manager is still returned, with only the swiper, the room and the
    // controller set.
    if (!links.tutorialCanvas) return t;
    Transform* c = links.tutorialCanvas;
    engine::Ref<TutorialsManager> ref(t);
    // Turns a manager method into a click action. The reference and the method pointer are
    // captured by value, because the buttons outlive this function.
    auto call = [ref](void (TutorialsManager::*op)()) {
        return [ref, op] {
            if (ref) (ref.get()->*op)();
        };
    };

    // Under the groups: they stop taps on the bars while the rooms page leads.
    t->blockDownPanel = Blocker("BlockDownPanel", c, links.downBar ? links.downBar->GetComponent<RectTransform>() : nullptr);
    t->blockUpPanel = Blocker("BlockUpPanel", c, links.topBar);

    // The main menu's group: the hammer counter, then the rooms tab.
    GameObject* group = engine::CreateUIObject("RoomsMainGroup", c);
    group->GetComponent<RectTransform>()->StretchToParent();
    Transform* g = group->transform();
    t->roomsTutorial = group;
    // Clear, but it takes taps over the full screen, so while the group is shown only what lies
    // above it can be pressed.
    t->roomsBlackMask = FullScreen("RoomsBlackMask", g, Color::clear(), true);
    if (links.hammerCounter) t->hammerMask = Spotlight("HammerMask", g, links.hammerCounter, 16);
    t->step1 = Hint("Step1", g, true, -560, "tutrooms_step1");
    t->step1Bttn =
        LocButton("TutorialNextButton", g, {0, -240}, {420, 130}, "tutrooms_next", GREEN, call(&TutorialsManager::Step1Button))
            ->gameObject();
    t->step1Bttn->GetComponent<RectTransform>()->anchorMin = t->step1Bttn->GetComponent<RectTransform>()->anchorMax = {0.5f, 0.5f};
    if (links.roomsTab) {
        t->roomsMask = Spotlight("RoomsMask", g, links.roomsTab, 12);
        t->step2Bttn = TapOver("TutorialRoomsTab", g, links.roomsTab, call(&TutorialsManager::Step2Button));
        // Step 2's pieces start hidden, as step 1 comes first in this group.
        t->roomsMask->SetActive(false);
        t->step2Bttn->SetActive(false);
    }
    t->step2 = Hint("Step2", g, false, 560, "tutrooms_step2");
    t->step2->SetActive(false);
    // Only the group is switched off here. Step 1's pieces stay active inside it, so enabling the
    // group shows step 1 at once.
    group->SetActive(false);

    // The rooms page's group: room 1's card, then its build buttons.
    GameObject* menu = FullScreen("RoomsMenuGroup", c, Color::clear(), true);
    Transform* m = menu->transform();
    t->roomsMenuTutorial = menu;
    auto* card = room1 ? room1->GetComponent<RectTransform>() : nullptr;
    if (card) {
        // Both frames follow the same card with the same padding; they differ in which is active,
        // and the small one is shown first.
        t->roomMaskSmall = Spotlight("RoomMaskSmall", m, card, 14);
        t->roomMaskBig = Spotlight("RoomMaskBig", m, card, 14);
        t->roomMaskBig->SetActive(false);
    }
    t->step1B = Hint("Step1B", m, false, 420, "tutrooms_step1b");
    if (card) t->step1bBttn = TapOver("TutorialRoom1", m, card, call(&TutorialsManager::Step1bButton));
    t->step2B = Hint("Step2B", m, false, 300, "tutrooms_step2b");
    t->step2B->SetActive(false);
    // Pointers to the five separate fields, so the loop can fill them by index.
    engine::Ref<GameObject>* steps[] = {&t->step2bBttn1, &t->step2bBttn2, &t->step2bBttn3, &t->step2bBttn4, &t->step2bBttn5};
    // Stops at once without a room, and after five buttons at the latest. A room with three
    // decorations fills the first three fields and leaves the other two empty.
    for (size_t i = 0; room1 && i < room1->roomButtons.size() && i < 5; ++i) {
        RoomButton* rb = room1->roomButtons[i].get();
        engine::Ref<RoomButton> target(rb);
        // The tap passes on the very button it covers, so one manager method serves all of these
        // covers.
        GameObject* b = TapOver("TutorialBuild" + std::to_string(i + 1), m, rb->GetComponent<RectTransform>(), [ref, target] {
            if (ref && target) ref->Step2bButton(target.get());
        });
        b->SetActive(false);
        *steps[i] = b;
    }
    t->step3B = Hint("Step3B", m, false, 600, "tutrooms_step3b");
    t->step3B->SetActive(false);
    t->step3bBttn =
        LocButton("TutorialDoneButton", m, {0, 380}, {460, 140}, "tutrooms_done", GREEN, call(&TutorialsManager::Step3bButton))
            ->gameObject();
    {
        auto* rt = t->step3bBttn->GetComponent<RectTransform>();
        // Anchored to the bottom edge, so the button's y of 380 counts upwards from there.
        rt->anchorMin = rt->anchorMax = {0.5f, 0};
    }
    t->step3bBttn->SetActive(false);
    {
        // A child of the button, so it is hidden along with it.
        GameObject* fxObj = engine::CreateUIObject("PlayFX", t->step3bBttn->transform());
        auto* fx = fxObj->AddComponent<engine::UIParticleEffect>();
        fx->sprite = "icon:star";
        fx->burstCount = 24;
        // No steady stream: the stars come from the burst of 24 alone.
        fx->emissionRate = 0;
        fx->spread = 260;
        t->playFX = fx;
    }
    menu->SetActive(false);

    return t;
}

}  // namespace

// The one place where a picture's sprite name is put together: room "lock" and picture "a" give
// "icon:room/lock/a". Two pictures of the same name in one room would share an icon name.
std::string RoomPictureSprite(const std::string& room, const std::string& picture) {
    return "icon:room/" + room + "/" + picture;
}

// Reads the file on the first call and afterwards returns the stored result, which is empty after
// a success. A failure is remembered too; only ResetRoomsContent allows another attempt.
std::string LoadRoomsContent() {
    Loaded& l = loaded();
    if (l.tried) return l.error;
    l = Loaded{};
    l.tried = true;
    auto result = LoadRooms(engine::Paths::ContentPath() + "/rooms.json");
    if (!result.Ok()) {
        l.error = result.Error();
        engine::Log::Error("[Rooms] the rooms did not load; the rooms page stays closed:\n" + l.error);
    } else {
        l.data = std::move(result.value);
    }
    return l.error;
}

// Does not load by itself: before LoadRoomsContent, or after a failed load, this is default data.
// The reference stays valid across a reset, but references to rooms inside it do not.
const RoomsData& RoomsContent() { return loaded().data; }

// Clears the `tried` mark along with the data, so the next LoadRoomsContent reads the file again.
void ResetRoomsContent() { loaded() = Loaded{}; }

// Builds the whole page under links.page and returns the controller and the tutorial manager.
// Without a page both stay empty, though the content has been loaded by then. The controller is
// made first because the cards and build buttons keep a pointer to it.
RoomsPageRefs BuildRoomsPage(const RoomsPageLinks& links) {
    RoomsPageRefs refs;
    LoadRoomsContent();
    const RoomsData& data = RoomsContent();
    Transform* page = links.page;
    if (!page) return refs;

    auto* controller = GameObject::Create("RoomsController")->AddComponent<RoomsController>();
    refs.controller = controller;
    controller->swiper = links.swiper;
    controller->chestsManager = links.chests;
    controller->downBar = links.downBar;
    controller->coinsGroup = links.coinsGroup;
    controller->contentGroup = links.contentGroup;
    controller->plusHeartBttn = links.plusHeartBttn;
    controller->plusHammerBttn = links.plusHammerBttn;
    controller->topBarInfo = links.topBarInfo;

    GameObject* header = engine::CreateUIObject("RoomHeader", page);
    {
        auto* rt = header->GetComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0.5f, 1};
        rt->anchoredPosition = {0, HEADER_Y};
        rt->sizeDelta = {900, 110};
    }
    LocLabel("Title", header->transform(), {0, 0}, {900, 110}, "rooms", 80, TITLE, true);
    controller->roomHeader = header;

    // The list.
    GameObject* view = engine::CreateUIObject("RoomsList", page);
    {
        auto* rt = view->GetComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        // With margins of 360 and 250 the view is 610 shorter than the page and its centre moves
        // down by 55, which leaves exactly 360 free above and 250 below.
        rt->sizeDelta = {0, -(LIST_TOP + LIST_BOTTOM)};
        rt->anchoredPosition = {0, (LIST_BOTTOM - LIST_TOP) / 2};
        // Gives the view a surface that takes touches in the gaps between cards.
        view->AddComponent<engine::Image>()->color = Color::clear();
        view->AddComponent<engine::RectMask2D>();
    }
    GameObject* content = engine::CreateUIObject("Content", view->transform());
    const Vector2 card{data.cardSize[0], data.cardSize[1]};
    const float rowHeight = card.y + TITLE_HEIGHT + ROW_GAP;
    const int count = int(data.rooms.size());
    // Rounds up, so an odd last room gets a row of its own: 5 rooms make 3 rows, 0 rooms make
    // none.
    const int rows = (count + 1) / 2;
    // For example, a card height of 400 makes a row 508 high, and three rows give 80 + 1524 + 300
    // + 44 = 1948.
    const float height = 2 * LIST_MARGIN + rows * rowHeight + CLOSING_HEIGHT + ROW_GAP;
    {
        auto* rt = content->GetComponent<RectTransform>();
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        // The pivot at the top edge makes the content hang down from the top of the view, whatever
        // its height.
        rt->pivot = {0.5f, 1};
        rt->sizeDelta = {0, height};
    }
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = content->GetComponent<RectTransform>();
    scroll->horizontal = false;
    controller->scrollView = scroll;
    view->AddComponent<SwipeRelay>()->swiper = links.swiper;

    // Lies beside the list and after it, so a card moved in here is above the list and not cut off
    // by the list's mask.
    GameObject* roomScroll = engine::CreateUIObject("RoomScroll", page);
    roomScroll->GetComponent<RectTransform>()->StretchToParent();

    for (int i = 0; i < count; ++i) {
        // Even indexes go left and odd ones right, and i / 2 is the row. With the height of 1948
        // and cards 400 high, room 1 is at y = 974 - 40 - 200 = 734, and room 4 (i = 3) is in the
        // right column one row down, at 226.
        const float x = (i % 2 == 0 ? -COLUMN_X : COLUMN_X);
        // Cards are placed from the content's centre, as an open card returns there.
        const float y = height / 2 - LIST_MARGIN - (i / 2) * rowHeight - card.y / 2;
        // Pushed in data order, so myRooms[0] is room 1, which the tutorial relies on below.
        controller->myRooms.push_back(
            AddRoomCard(content->transform(), roomScroll->transform(), data, i + 1, {x, y}, controller));
    }
    {
        // Starts where the last row ends: in the same example y = 974 - 40 - 1524 - 150 = -740,
        // which leaves 84 units, one margin and one row gap, under the card.
        const float y = height / 2 - LIST_MARGIN - rows * rowHeight - CLOSING_HEIGHT / 2;
        // Reaches from the outer edge of the left column to that of the right one.
        GameObject* closing = Panel("AllRoomsDone", content->transform(), {0, y}, {2 * COLUMN_X + card.x, CLOSING_HEIGHT},
                                    CARD_FRAME, 30);
        closing->GetComponent<engine::Image>()->raycastTarget = false;
        Icon("Star", closing->transform(), {-380, 0}, {170, 170}, "icon:star")->raycastTarget = false;
        LocLabel("Title", closing->transform(), {90, 50}, {740, 90}, "rooms_all_done", 54, TITLE, true);
        LocLabel("Text", closing->transform(), {90, -50}, {740, 110}, "rooms_all_done_hint", 38, INK);
        closing->SetActive(false);
        controller->closingCard = closing;
    }

    // Below level 20.
    GameObject* unlock = Panel("UnlockPanel", page, {0, -40}, {860, 760}, PANEL, 56);
    unlock->GetComponent<engine::Image>()->raycastTarget = false;
    {
        Transform* u = unlock->transform();
        GameObject* lock = engine::CreateUIObject("Lock", u);
        lock->GetComponent<RectTransform>()->anchoredPosition = {0, 150};
        lock->GetComponent<RectTransform>()->sizeDelta = {260, 260};
        auto* img = lock->AddComponent<engine::Image>();
        img->sprite = RoomPictureSprite("lock", data.lock.name);
        img->preserveAspect = true;
        img->raycastTarget = false;
        // The level is passed in as an argument, so the text follows the game's constant.
        Localize(Label("Title", u, {0, -70}, {800, 100}, "", 56, TITLE, true), "rooms_locked",
                 {std::to_string(GameMaster::LEVEL_UNLOCK_ROOMS)});
        LocLabel("Text", u, {0, -210}, {780, 140}, "rooms_locked_hint", 40, INK);
    }
    unlock->SetActive(false);
    controller->UnlockPanel = unlock;
    // Registered here as well as by the cards, because the panel shows the lock even when there
    // are no rooms and so no cards.
    if (!data.lock.parts.empty()) RegisterPicture(RoomPictureSprite("lock", data.lock.name).substr(5), data.lock);

    engine::Ref<RoomsController> ref(controller);
    engine::Button* back = MakeButton("BackButton", page, {120, -290}, {150, 110}, "<", ORANGE, [ref] {
        if (ref) ref->BackClicked();
    });
    {
        auto* rt = back->GetComponent<RectTransform>();
        // Moves the anchor to the upper left corner, so the position of 120, -290 counts from
        // there.
        rt->anchorMin = rt->anchorMax = {0, 1};
    }
    back->gameObject()->SetActive(false);
    controller->backButton = back->gameObject();

    // The room-finished panel.
    GameObject* dim = FullScreen("WellDoneBackground", page, DIM, true);
    dim->SetActive(false);
    controller->wellDoneBckg = dim;
    GameObject* info = Panel("WellDoneInfo", page, {0, 0}, {860, 820}, PANEL, 56);
    {
        Transform* w = info->transform();
        LocLabel("Title", w, {0, 300}, {800, 120}, "room_finished", 76, TITLE, true);
        Icon("Chest", w, {0, 60}, {300, 300}, "icon:chest", Color{0.78f, 0.52f, 0.3f, 1})->raycastTarget = false;
        LocLabel("Text", w, {0, -150}, {780, 100}, "rooms_chest_text", 42, INK);
        LocButton("OpenChestButton", w, {0, -300}, {460, 140}, "rooms_open_chest", GREEN, [ref] {
            if (ref) ref->ShowRoomRewardPanel();
        });
    }
    info->SetActive(false);
    controller->wellDoneInfo = info;

    if (data.rooms.empty())
        engine::Log::Warning("[Rooms] no rooms to show");
    // Has to come after the card loop: the tutorial takes room 1's rectangle and its build buttons
    // as they are now.
    refs.tutorials = BuildTutorial(links, controller, controller->myRooms.empty() ? nullptr : controller->myRooms[0].get());
    return refs;
}

// Maps the menu's parts to the page's links and hands the results back to the menu. The groups and
// bars are optional and are checked before their components are read.
void BuildRoomsPage(engine::Transform* page, MainMenuParts& parts) {
    RoomsPageLinks links;
    links.page = page;
    // Above the menu, below the dialogs and the chest window.
    links.tutorialCanvas = OverlayCanvas("RoomsTutorialCanvas", 45)->transform();
    links.swiper = parts.swiper;
    links.chests = parts.chests;
    links.downBar = parts.downBar;
    links.coinsGroup = parts.coinsGroup;
    // The lives group is what the controller knows as contentGroup.
    links.contentGroup = parts.livesGroup;
    links.plusHeartBttn = parts.plusHeartButton;
    links.plusHammerBttn = parts.plusHammerButton;
    links.topBarInfo = parts.topBar;
    if (parts.hammersGroup) links.hammerCounter = parts.hammersGroup->GetComponent<RectTransform>();
    if (parts.topBar) links.topBar = parts.topBar->GetComponent<RectTransform>();
    // The swiper's second button is the rooms tab. Without it the tutorial gets neither the tab's
    // highlight nor the cover that takes the tap for step 2.
    if (parts.swiper && parts.swiper->button2) links.roomsTab = parts.swiper->button2->GetComponent<RectTransform>();
    RoomsPageRefs refs = BuildRoomsPage(links);
    if (CanvasManager* menu = parts.menu) {
        menu->roomsController = refs.controller;
        menu->tutorialsManager = refs.tutorials;
        // The manager is null only when there was no page, so this flag tells the menu whether a
        // tutorial was built.
        menu->roomsTutorialInScene = refs.tutorials != nullptr;
    }
}

}  // namespace VornBase
