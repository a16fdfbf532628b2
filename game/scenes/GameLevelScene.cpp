/*
 * Builds the whole level scene in code: camera, physics walls, tile bar, HUD, boosters, tutorials
 * and the popup flow. Build first writes the session values, then BuildScene creates the objects
 * in a fixed order and connects the controllers near the end, once the things they point to exist.
 * World and canvas are tied together by CanvasY and WorldZ, so HUD rows line up with walls seen
 * from above. The resulting set of pointers is kept in one shared state together with the engine
 * it was made under, and Last hands it out only while that engine is current. Register makes the
 * normal and the testing variant loadable by scene name.
 */
#include "game/scenes/GameLevelScene.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/DirectionalLight.h"
#include "engine/assets/MeshGen.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UI.h"
#include "game/boosters/TutorialsMngGameplay.h"
#include "game/levelflow/BordersManager.h"
#include "game/levelflow/ButtonPressed.h"
#include "game/levelflow/HelpHint.h"
#include "game/levelflow/JumpingHelpIcon.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelflow/OutlineSelection.h"
#include "game/levelflow/PoppingElement.h"
#include "game/levelflow/RotatingLight.h"
#include "game/levelflow/ShineMovement.h"
#include "game/levelplay/BarWarning.h"
#include "game/levelplay/CardsManager.h"
#include "game/levelplay/ComboBarController.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/LevelSession.h"
#include "game/levelplay/Timer.h"
#include "game/levelplay/TimerWarning.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/LevelContent.h"
#include "game/scenes/TutorialOverlays.h"
#include "game/ui/PopupManager.h"

namespace VornBase {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr Color HUD_PANEL{0.36f, 0.20f, 0.55f, 0.92f};
constexpr Color CARD{0.98f, 0.95f, 0.88f, 1};
// BuildScene also pulls in FlowUi, which has an INK of its own. The name still means this one
// there, because lookup meets the unnamed namespace before VornBase, where the names of the
// using-directive appear. A change to one of the two does not reach the other.
constexpr Color INK{0.22f, 0.18f, 0.26f, 1};
constexpr Color FLOOR_COLOUR{0.55f, 0.72f, 0.86f, 1};
constexpr Color WALL_COLOUR{0.42f, 0.56f, 0.74f, 1};
// The floor and wall colours above are baked into their box meshes, while this colour and
// SLOT_COLOUR are set as tints on white meshes. That is what lets the bar change colour at run
// time without a new mesh.
constexpr Color BAR_COLOUR{0.30f, 0.20f, 0.42f, 1};
constexpr Color SLOT_COLOUR{0.55f, 0.43f, 0.72f, 1};
constexpr Color LETTER_SLOT{0.24f, 0.15f, 0.36f, 0.95f};

// The last build's pointers with the engine they belong to. The engine pointer serves as a mark of
// ownership: Last compares it with the current engine before it gives the refs away.
struct SceneState {
    engine::Engine* engine = nullptr;
    GameLevelRefs refs;
};
// A function-local static, so the state is made at the first call and does not depend on the
// start-up order of other globals.
SceneState& state() {
    static SceneState s;
    return s;
}

// Gives null for an object without a RectTransform, and the callers here use the result without a
// test, so pass it only objects made as UI.
engine::RectTransform* RectOf(GameObject* go) { return go->GetComponent<engine::RectTransform>(); }

// Canvas height position of a world z (the camera looks straight down, canvas fits the height).
float CanvasY(float z) {
    // CAMERA_Z - ORTHO_SIZE is the z at the bottom edge of the view, so that z gives canvas height
    // 0 and CAMERA_Z gives the middle. The result is a height above the bottom, so it fits only
    // elements anchored at the bottom of the canvas.
    return (z - (GameLevelScene::CAMERA_Z - GameLevelScene::ORTHO_SIZE)) * GameLevelScene::CanvasUnitsPerWorldUnit();
}

// World z of a canvas height: the inverse of CanvasY.
float WorldZ(float canvasY) {
    // Has to stay the exact inverse of CanvasY: the walls take their place from a canvas row
    // through this method, and a change to only one of the two would shift them against the HUD.
    return GameLevelScene::CAMERA_Z - GameLevelScene::ORTHO_SIZE + canvasY / GameLevelScene::CanvasUnitsPerWorldUnit();
}

// A UI object anchored at the bottom centre of the canvas, at canvas height y.
GameObject* Row(const std::string& name, Transform* parent, float y, Vector2 size) {
    // Both anchors sit on the same point, so sizeDelta is the row's full size, and y counts up
    // from the canvas bottom as CanvasY gives it.
    GameObject* go = engine::CreateUIObject(name, parent);
    auto* rt = RectOf(go);
    rt->anchorMin = rt->anchorMax = {0.5f, 0};
    rt->anchoredPosition = {0, y};
    rt->sizeDelta = size;
    return go;
}

// Rows wider than a narrow screen shrink to fit it.
void FitWidth(GameObject* row, float canvasWidth, float width) {
    // Leaves 24 canvas units free in total and never enlarges. A 1000 wide row on a 900 wide
    // canvas gets (900 - 24) / 1000 = 0.876, while on a 1080 wide canvas the quotient is 1.056 and
    // the scale stays 1. The children shrink with the row, so their positions can be written for
    // the full width.
    float s = std::min(1.0f, (canvasWidth - 24) / width);
    row->transform()->localScale = {s, s, 1};
}

// The centre is local to the parent, so a wall moves along with its border point. The collider is
// made in any case and the mesh only for a visible box; both take the same size, so what is seen
// is what items hit.
GameObject* StaticBox(const std::string& name, Transform* parent, Vector3 center, Vector3 size, Color colour,
                      bool visible) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->localPosition = center;
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->size = size;
    if (visible) {
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = std::make_shared<const engine::MeshData>(engine::MeshGen::Box(size, colour));
        // The key comes from the name, so boxes of different size or colour need different names
        // to keep their keys apart.
        r->meshKey = "level:" + name;
        r->castShadows = false;
    }
    return go;
}

// A leave animation for an objective card: a short pop, then the card shrinks away.
engine::AnimationClipPtr CardLeaveClip() {
    // The clip is made at the first call and the same one is returned from then on, so the cards
    // share it; the other clip functions here work the same way. It ends at scale 0 and has no key
    // that brings the card back, so a card used again needs its scale restored.
    static const engine::AnimationClipPtr clip = [] {
        auto c = engine::AnimationClip::Create("CardLeave", 0.6f);
        c->LocalScale("", {{0.0f, {1, 1, 1}}, {0.15f, {1.2f, 1.2f, 1}}, {0.6f, {0, 0, 1}}});
        return engine::AnimationClipPtr(c);
    }();
    return clip;
}

// A found letter's slot swells for a moment.
engine::AnimationClipPtr LetterPopClip() {
    // Starts and ends at scale 1, with the peak of 1.22 after 0.12 s, so a slot is left at its
    // normal size when the clip has run through.
    static const engine::AnimationClipPtr clip = [] {
        auto c = engine::AnimationClip::Create("LetterPop", 0.35f);
        c->LocalScale("", {{0.0f, {1, 1, 1}}, {0.12f, {1.22f, 1.22f, 1}}, {0.35f, {1, 1, 1}}});
        return engine::AnimationClipPtr(c);
    }();
    return clip;
}

// Swings 12 degrees each way, then 8, and ends at 0, so the booster button it plays on stands
// upright again after half a second.
engine::AnimationClipPtr ShakeClip() {
    static const engine::AnimationClipPtr clip = [] {
        auto c = engine::AnimationClip::Create("Help", 0.5f);
        c->RotationZ("", {{0.0f, 0}, {0.1f, 12}, {0.2f, -12}, {0.3f, 8}, {0.4f, -8}, {0.5f, 0}});
        return engine::AnimationClipPtr(c);
    }();
    return clip;
}

// The first and last keys are equal, so the loop runs on without a visible jump while the
// multiplier text pulses up to 1.15.
engine::AnimationClipPtr ComboHitClip() {
    static const engine::AnimationClipPtr clip = [] {
        auto c = engine::AnimationClip::Create("ComboHit", 0.5f, engine::WrapMode::Loop);
        c->LocalScale("", {{0.0f, {1, 1, 1}}, {0.25f, {1.15f, 1.15f, 1}}, {0.5f, {1, 1, 1}}});
        return engine::AnimationClipPtr(c);
    }();
    return clip;
}

// The help icon hops and lands with a squash, over and over.
engine::AnimationClipPtr JumpClip() {
    // The icon rises 46 units until 0.3 s, touches down at 0.55 s squashed to 1.12 by 0.86, has
    // its shape back at 0.7 s and rests until 0.9 s. The position keys are absolute and rest at
    // (0, 0), so the icon needs a parent that holds its real place on the screen.
    static const engine::AnimationClipPtr clip = [] {
        auto c = engine::AnimationClip::Create("Jump", 0.9f, engine::WrapMode::Loop);
        c->AnchoredPosition("", {{0.0f, {0, 0}}, {0.3f, {0, 46}}, {0.55f, {0, 0}}, {0.9f, {0, 0}}});
        c->LocalScale("", {{0.0f, {1, 1, 1}}, {0.3f, {0.95f, 1.08f, 1}}, {0.55f, {1.12f, 0.86f, 1}}, {0.7f, {1, 1, 1}}, {0.9f, {1, 1, 1}}});
        return engine::AnimationClipPtr(c);
    }();
    return clip;
}

// A quick ease-out with a small overshoot for elements that pop in.
engine::AnimationCurve PopCurve() {
    // Rises past the goal to 1.1 at 60 percent of the time and settles at 1, so the end value is
    // the element's full size.
    return engine::AnimationCurve{{0.0f, 0.0f, 0, 3.2f}, {0.6f, 1.1f, 0, 0}, {1.0f, 1.0f, 0, 0}};
}

// Every button under `root` swells while pressed.
void AddPressFeedback(Transform* root) {
    // Walks the tree depth first and accepts null. A button that already has the component is
    // passed over, so a second walk adds nothing twice. Buttons created after the walk get no
    // feedback from it.
    if (!root) return;
    GameObject* go = root->gameObject();
    if (go->GetComponent<engine::Button>() && !go->GetComponent<ButtonPressed>()) go->AddComponent<ButtonPressed>();
    for (Transform* child : root->children()) AddPressFeedback(child);
}

// Opacity climbs to 0.55 within 0.4 s, holds until 9.5 s and is back at 0 at 10 s. The length is
// fixed here, so a freeze of another duration would need other keys.
engine::AnimationClipPtr FrostClip() {
    static const engine::AnimationClipPtr clip = [] {
        auto c = engine::AnimationClip::Create("Frost", 10.0f);
        c->Opacity("", {{0.0f, 0}, {0.4f, 0.55f}, {9.5f, 0.55f}, {10.0f, 0}});
        return engine::AnimationClipPtr(c);
    }();
    return clip;
}

// Wraps a plain function for a button. The manager is looked up at the press and not when the
// button is made, so no pointer to it is kept, and a press without a manager does nothing. Only a
// function or a lambda without captures fits the parameter.
std::function<void()> OnGame(void (*fn)(GameManager&)) {
    return [fn] {
        if (GameManager* g = GameManager::instance.get()) fn(*g);
    };
}

// What BuildScene needs of a finished booster button: the usable layer goes to the tutorial
// overlays, the rest is for the wiring of the game manager. The pointers are plain and do not keep
// the objects alive.
struct BoosterButton {
    GameObject* button;
    engine::Text* amount;
    engine::Animation* help;
    GameObject* usable;
};

// A booster button: first child the locked look, second child the usable look with its count.
// A press uses the booster from the stock, once the booster is open (its usable look shows).
BoosterButton MakeBoosterButton(const std::string& name, Transform* parent, float x, const std::string& icon,
                                const std::string& label, Color colour, void (GameManager::*use)(bool), int unlockLevel) {
    using namespace FlowUi;
    const Vector2 size{190, 150};
    engine::Button* b = MakeButton(name, parent, {x, 0}, size, "", colour);
    Transform* t = b->transform();
    GameObject* locked = Panel("Locked", t, {0, 0}, size, Color{0.55f, 0.55f, 0.6f, 1}, 45);
    // Takes the panel out of tap detection, so it cannot catch the press meant for the button it
    // covers.
    locked->GetComponent<engine::Image>()->raycastTarget = false;
    // Says when it opens: the booster's tutorial level.
    Localize(Label("Lock", locked->transform(), {0, 0}, size, "", 38, Color::white(), true), "level", {std::to_string(unlockLevel)});
    GameObject* usable = engine::CreateUIObject("Usable", t);
    RectOf(usable)->StretchToParent();
    // The label is the fallback for a booster without an icon; with an icon given, the label text
    // is not used.
    if (!icon.empty()) Icon("Icon", usable->transform(), {0, 10}, {110, 110}, icon);
    else Label("Name", usable->transform(), {0, 10}, {180, 80}, label, 40, Color::white(), true);
    GameObject* badge = Panel("Badge", usable->transform(), {70, 55}, {70, 70}, Color{0.89f, 0.30f, 0.30f, 1}, 35);
    badge->GetComponent<engine::Image>()->raycastTarget = false;
    engine::Text* amount = Label("Amount", badge->transform(), {0, 0}, {70, 70}, "3", 40, Color::white(), true);
    // Starts hidden, and this is also the lock: the listener below tests whether this layer is
    // active, so a press has no effect until something turns the layer on.
    usable->SetActive(false);
    // The layer is held by a Ref and the manager is fetched at the press, so either may be gone by
    // then and the press is simply ignored. The activeSelf test looks at the layer's own switch
    // and not at whether its parents are shown.
    b->AddListener([open = engine::Ref<GameObject>(usable), use] {
        GameManager* g = GameManager::instance.get();
        if (g && open && open->activeSelf()) (g->*use)(false);
    });
    auto* help = b->gameObject()->AddComponent<engine::Animation>();
    help->AddClip(ShakeClip());
    // The clip is both added and set as the default one, so a plain play without a name has
    // something to run.
    help->clip = ShakeClip();
    return {b->gameObject(), amount, help, usable};
}

// Returns pointers to the main objects it makes. The order of the steps counts: later ones use
// objects from earlier ones, and several controllers are placed before or after others so that
// they run in that order within a frame.
GameLevelRefs BuildScene(const GameLevelSceneOptions& options) {
    using namespace FlowUi;
    GameLevelRefs refs;
    const float r = engine::Screen::Aspect();
    const float wallX = GameLevelScene::WallX(r);

    // Content first: templates are made once per engine and survive scene loads.
    if (!LevelContent::IsLoaded()) {
        // An empty string means success. On failure the text is logged and the build goes on with
        // whatever AuthoredLevels holds.
        std::string error = LevelContent::Load();
        if (!error.empty()) engine::Log::Error("The level scene has no levels; the content cannot be used:\n" + error);
    }
    const std::vector<Level>& authored = LevelContent::AuthoredLevels();

    // Camera and light.
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform()->localPosition = {0, GameLevelScene::CAMERA_HEIGHT, GameLevelScene::CAMERA_Z};
    // Turned 90 degrees about x, the camera has world x running across the screen and world z
    // running up it. With orthographicSize as half the height, the view covers z from CAMERA_Z -
    // ORTHO_SIZE to CAMERA_Z + ORTHO_SIZE, which CanvasY and WorldZ rely on.
    camObj->transform()->localRotation = engine::Quaternion::Euler(90, 0, 0);
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = GameLevelScene::ORTHO_SIZE;
    cam->nearClipPlane = 0.3f;
    cam->farClipPlane = 60;
    cam->backgroundColor = Color{0.36f, 0.52f, 0.70f, 1};
    refs.camera = cam;
    GameObject* light = GameObject::Create("Directional Light");
    light->transform()->localRotation = engine::Quaternion::Euler(60, -30, 0);
    light->AddComponent<engine::DirectionalLight>();

    // The item under the finger gets its outline before the bar's layout runs in the same frame.
    GameObject::Create("OutlineSelection")->AddComponent<OutlineSelection>();

    if (auto* physics = engine::PhysicsSystem::Get()) physics->world().SetFixedStep(GameLevelScene::PHYSICS_STEP);
    // Play area: floor and four walls around the spawn box. Each hangs off a border point that the
    // borders manager moves for the screen's shape before the items fall; the offsets below put
    // the walls' inner faces just inside the screen's edges, under the cards and above the bar.
    GameObject* area = GameObject::Create("PlayArea");
    auto* borders = area->AddComponent<BordersManager>();
    const float zMid = (GameLevelScene::BOTTOM_WALL_Z + GameLevelScene::TOP_WALL_Z) * 0.5f;
    const float zLen = GameLevelScene::TOP_WALL_Z - GameLevelScene::BOTTOM_WALL_Z;
    // The walls reach from WALL_TOP_Y down to FLOOR_Y - 1. The floor box is 1 high with its centre
    // at FLOOR_Y - 0.5, so its underside is at that same height and no gap opens between floor and
    // wall.
    const float wallH = GameLevelScene::WALL_TOP_Y - (GameLevelScene::FLOOR_Y - 1);
    const float wallMidY = (GameLevelScene::WALL_TOP_Y + GameLevelScene::FLOOR_Y - 1) * 0.5f;
    const float t = 1.0f;  // wall thickness
    // The view is 2 * ORTHO_SIZE * r wide. At r = 0.5 that is one ORTHO_SIZE, and this gives four
    // of them plus the wall thickness on both sides, so the floor and the cross walls still reach
    // past the side walls when the borders are moved.
    const float wide = 4 * GameLevelScene::ORTHO_SIZE * std::max(1.0f, r) + 2 * t;  // wider than any screen
    // The same z as the row of cards, which is placed from TOP_WALL_Z + 0.55 further down; the two
    // offsets have to be changed together.
    const float cardsZ = GameLevelScene::TOP_WALL_Z + 0.55f;
    const float downBarZ = WorldZ(GameLevelScene::BOOSTER_ROW_Y);
    auto border = [&](const std::string& name, Vector3 at) {
        GameObject* go = GameObject::Create(name, area->transform());
        go->transform()->localPosition = at;
        return go;
    };
    GameObject* itemsBG = border("ItemsBG", {0, GameLevelScene::FLOOR_Y - 0.5f, downBarZ + BordersManager::ITEMS_BG_OFFSET});
    // The parent's z is subtracted again, so the floor's centre ends up at zMid whatever
    // ITEMS_BG_OFFSET is. The walls below cancel their border's offset in the same way.
    refs.floor = StaticBox("Floor", itemsBG->transform(), {0, 0, zMid - (downBarZ + BordersManager::ITEMS_BG_OFFSET)},
                           {wide, 1, zLen + 2 * t}, FLOOR_COLOUR, true);
    // Distance from a border point to the centre of its wall. Put in numbers for the left side,
    // the border lies at -wallX - 0.5 - sideOffset, which works out as -ORTHO_SIZE * r -
    // SIDE_MARGIN, just SIDE_MARGIN beyond the screen edge. The wall's centre is then at -wallX -
    // 0.5 and its inner face at exactly -wallX.
    const float sideOffset = BordersManager::SIDE_MARGIN + GameLevelScene::WALL_INSET - t / 2;
    GameObject* left = border("LeftBorder", {-wallX - t / 2 - sideOffset, wallMidY, zMid});
    StaticBox("LeftWall", left->transform(), {sideOffset, 0, 0}, {t, wallH, zLen + 2 * t}, WALL_COLOUR, true);
    GameObject* right = border("RightBorder", {wallX + t / 2 + sideOffset, wallMidY, zMid});
    StaticBox("RightWall", right->transform(), {-sideOffset, 0, 0}, {t, wallH, zLen + 2 * t}, WALL_COLOUR, true);
    // The wall's centre comes to BOTTOM_WALL_Z - 0.5, so its inner face is at BOTTOM_WALL_Z. The
    // upper wall mirrors this, with its face at TOP_WALL_Z.
    GameObject* down = border("DownBorder", {0, wallMidY, downBarZ + BordersManager::DOWN_OFFSET});
    StaticBox("DownWall", down->transform(),
              {0, 0, GameLevelScene::BOTTOM_WALL_Z - t / 2 - (downBarZ + BordersManager::DOWN_OFFSET)}, {wide, wallH, t},
              WALL_COLOUR, true);
    GameObject* up = border("UpBorder", {0, wallMidY, cardsZ + BordersManager::UP_OFFSET});
    StaticBox("UpWall", up->transform(), {0, 0, GameLevelScene::TOP_WALL_Z + t / 2 - (cardsZ + BordersManager::UP_OFFSET)},
              {wide, wallH, t}, WALL_COLOUR, true);
    // The manager gets the border points and not the walls, so moving one carries its wall along
    // with the offset kept.
    borders->left = left;
    borders->right = right;
    borders->upCollider = up;
    borders->downCollider = down;
    borders->itemsBG = itemsBG;

    // The tile bar: a tray drawn under seven slot points, in slot order.
    GameObject* targetBar = GameObject::Create("TargetBar");
    targetBar->transform()->localPosition = {0, GameLevelScene::BAR_Y, GameLevelScene::BAR_Z};
    // A screen narrower than the bar draws the slots closer together.
    const float barFit = GameLevelScene::BarFit(r);
    // Only x is scaled, so the slots move closer together without a change in height or depth. The
    // tray further down takes the same factor; with different ones the wells would no longer lie
    // under the slot points.
    targetBar->transform()->localScale = {barFit, 1, 1};
    for (int i = 0; i < GameManager::BAR_SLOTS; ++i) {
        GameObject* slot = GameObject::Create("Slot" + std::to_string(i), targetBar->transform());
        // The 3 is the middle index of seven slots: slot 0 sits at -3 spacings, slot 3 at 0 and
        // slot 6 at +3. With another BAR_SLOTS the 3 has to change here and at the wells, or the
        // bar is off centre.
        slot->transform()->localPosition = {(float(i) - 3) * GameLevelScene::SLOT_SPACING, 0, 0};
    }
    // The tray and, sunk into it, one well per slot, so the bar shows its room at a glance. Their
    // meshes are white and take their colours from the tint, which the full-bar warning changes.
    GameObject* tray = GameObject::Create("BarTray");
    std::vector<engine::Ref<engine::MeshRenderer>> barLooks;
    std::vector<engine::Ref<GameObject>> slotBacks;
    {
        // The tray is 0.2 thick and centred 0.6 under the bar, so its top is at BAR_Y - 0.5. The
        // wells, 0.06 thick and 0.12 above the tray's centre, reach BAR_Y - 0.45; they must stand
        // out above the tray's top to be seen from the camera.
        tray->transform()->localPosition = {0, GameLevelScene::BAR_Y - 0.6f, GameLevelScene::BAR_Z};
        tray->transform()->localScale = {barFit, 1, 1};
        auto* rend = tray->AddComponent<engine::MeshRenderer>();
        rend->mesh = std::make_shared<const engine::MeshData>(engine::MeshGen::RoundedBox(
            {GameLevelScene::TrayWidth(), 0.2f, GameLevelScene::TRAY_DEPTH}, 0.1f, Color::white(), 2));
        rend->meshKey = "level:BarTray";
        rend->tint = BAR_COLOUR;
        rend->castShadows = false;
        barLooks.emplace_back(rend);
        // One mesh for the wells, kept across scene builds, which is why they can also share one
        // mesh key. Only the tint belongs to the single renderer.
        static const auto well = std::make_shared<const engine::MeshData>(engine::MeshGen::RoundedBox(
            {GameLevelScene::SLOT_SIZE, 0.06f, GameLevelScene::SLOT_SIZE * 1.08f}, 0.12f, Color::white(), 1));
        for (int i = 0; i < GameManager::BAR_SLOTS; ++i) {
            GameObject* back = GameObject::Create("SlotBack" + std::to_string(i), tray->transform());
            back->transform()->localPosition = {(float(i) - 3) * GameLevelScene::SLOT_SPACING, 0.12f, 0};
            auto* r = back->AddComponent<engine::MeshRenderer>();
            r->mesh = well;
            r->meshKey = "level:BarSlot";
            r->tint = SLOT_COLOUR;
            r->castShadows = false;
            barLooks.emplace_back(r);
            slotBacks.emplace_back(back);
        }
    }
    refs.targetBar = targetBar;

    // A soft shine sweeps along the tray now and then, under the items standing in it.
    {
        // The streak is 0.02 thick, so its underside is at BAR_Y - 0.49, just above the tray's top
        // at BAR_Y - 0.5. A lower value would bury it in the tray.
        const float shineY = GameLevelScene::BAR_Y - 0.48f;
        GameObject* from = GameObject::Create("ShineStart");
        // Half the view is ORTHO_SIZE * r wide, so on a portrait screen, where r is below 1, both
        // ends lie outside the picture and the streak enters and leaves unseen.
        from->transform()->localPosition = {-GameLevelScene::ORTHO_SIZE, shineY, GameLevelScene::BAR_Z};
        GameObject* to = GameObject::Create("ShineEnd");
        to->transform()->localPosition = {GameLevelScene::ORTHO_SIZE, shineY, GameLevelScene::BAR_Z};
        GameObject* shine = GameObject::Create("BarShine");
        shine->transform()->localPosition = from->transform()->localPosition;
        GameObject* streak = GameObject::Create("Streak", shine->transform());
        streak->transform()->localRotation = engine::Quaternion::Euler(0, 28, 0);
        auto* rend = streak->AddComponent<engine::MeshRenderer>();
        rend->mesh = std::make_shared<const engine::MeshData>(engine::MeshGen::Box({0.35f, 0.02f, 1.3f}, Color::white()));
        rend->meshKey = "level:BarShine";
        rend->tint = Color{1, 1, 1, 0.35f};
        rend->castShadows = false;
        auto* mover = shine->AddComponent<ShineMovement>();
        mover->startPos = from;
        mover->endPos = to;
        mover->speed = 7.0f;
        mover->timeBetweenEachShine = 2.5f;
    }

    // Landing points of erased items, in the lower part of the play area.
    GameObject* eraserSpawn = GameObject::Create("EraserSpawnLocation");
    for (int i = 0; i < 7; ++i) {
        GameObject* p = GameObject::Create("Point" + std::to_string(i), eraserSpawn->transform());
        // The outer points are three steps from the middle, so dividing by 3 keeps them at least
        // 0.6 inside the side walls. With wallX = 2.4 the step is 1.8 / 3 = 0.6 and the last point
        // lies at 1.8; from wallX = 3 on, the step stays at 0.8.
        p->transform()->localPosition = {(float(i) - 3) * std::min(0.8f, (wallX - 0.6f) / 3), 0.5f, -3.5f};
    }

    // The HUD canvas fits the screen's height, so canvas heights match world z everywhere.
    GameObject* canvasObj = GameObject::Create("LevelCanvas");
    canvasObj->AddComponent<engine::RectTransform>();
    auto* canvas = canvasObj->AddComponent<engine::Canvas>();
    canvas->matchWidthOrHeight = 1;
    refs.canvas = canvas;
    Transform* hud = canvasObj->transform();
    // Read after the match setting above, since the canvas size depends on it. With the height
    // fixed, the width is what changes with the screen's shape, so the fitting below works from
    // this value.
    const float canvasWidth = canvas->CanvasSize().x;
    const float topRowY = CanvasY(GameLevelScene::TOP_WALL_Z + 0.55f);

    // Controllers.
    GameObject* gmObj = GameObject::Create("GameManager");
    auto* gm = gmObj->AddComponent<GameManager>();
    gm->isTesting = options.isTesting;
    // Levels handed in through the options take the place of the authored ones.
    gm->dataLevel = options.levels ? *options.levels : authored;
    refs.gameManager = gm;

    // After the controller, so it sees the bar as this frame's loop left it.
    auto* barWarning = GameObject::Create("BarWarning")->AddComponent<BarWarning>();
    // The list starts with the tray, followed by the wells in slot order. Both vectors are moved
    // away here and must not be used further down.
    barWarning->renderers = std::move(barLooks);
    barWarning->swells = std::move(slotBacks);
    refs.barWarning = barWarning;

    GameObject* tutObj = GameObject::Create("TutorialsManager");
    auto* tutorials = tutObj->AddComponent<TutorialsMngGameplay>();
    refs.tutorials = tutorials;

    // Timer, top left.
    GameObject* timerBox = Panel("TimerBox", hud, {0, 0}, {250, 110}, HUD_PANEL, 55);
    auto* tbrt = RectOf(timerBox);
    // Panel places by a centred position, so the box is anchored anew to the top left corner
    // before its real position is set. With a width of 250 and its centre at 150, its left edge is
    // 25 from the screen's side.
    tbrt->anchorMin = tbrt->anchorMax = {0, 1};
    tbrt->anchoredPosition = {150, -90};
    timerBox->GetComponent<engine::Image>()->raycastTarget = false;
    Icon("ClockIcon", timerBox->transform(), {-80, 0}, {70, 70}, "icon:clock");
    engine::Text* timeText = Label("TimeText", timerBox->transform(), {30, 0}, {170, 100}, "0:00", 54, Color::white(), true);
    auto* timer = timerBox->AddComponent<Timer>();
    timer->timeText = timeText;
    // The tutorials manager is made before the timer because the timer takes a pointer to it.
    timer->tutorialManager = tutorials;
    refs.timer = timer;
    auto* timerWarning = timerBox->AddComponent<TimerWarning>();
    timerWarning->timer = timer;
    timerWarning->panel = timerBox->GetComponent<engine::Image>();
    refs.timerWarning = timerWarning;

    // Hammer found, next to the pause button, with a slowly turning glow behind it.
    GameObject* hammerImg = engine::CreateUIObject("HammerFound", hud);
    {
        auto* rt = RectOf(hammerImg);
        rt->anchorMin = rt->anchorMax = {1, 1};
        rt->anchoredPosition = {-240, -90};
        rt->sizeDelta = {100, 100};
        // Made before the hammer picture so that it lies behind it; the two must keep this order
        // among the children.
        engine::Image* glow = Icon("Glow", hammerImg->transform(), {0, 0}, {150, 150}, "icon:star", Color{1, 0.92f, 0.55f, 0.55f});
        glow->raycastTarget = false;
        glow->gameObject()->AddComponent<RotatingLight>()->speed = 1.5f;
        Icon("Hammer", hammerImg->transform(), {0, 0}, {100, 100}, "icon:hammer")->raycastTarget = false;
        hammerImg->SetActive(false);
    }

    // Objective cards (normal levels).
    GameObject* normalLayout = Row("LevelNormalLayout", hud, topRowY, {1000, 160});
    FitWidth(normalLayout, canvasWidth, 1000);
    auto* cardsManager = normalLayout->AddComponent<CardsManager>();
    GameObject* strip = engine::CreateUIObject("Cards", normalLayout->transform());
    RectOf(strip)->StretchToParent();
    auto* layout = strip->AddComponent<engine::HorizontalLayoutGroup>();
    layout->childAlignment = engine::TextAnchor::MiddleCenter;
    cardsManager->layoutGroup = layout;
    cardsManager->cardFX = LevelContent::CardEffectTemplate();
    for (int k = 0; k < CardsManager::MAX_CARDS; ++k) {
        // The position is only a start value, as the layout group on the strip arranges the cards.
        GameObject* card = Panel("Card" + std::to_string(k), strip->transform(), {0, 0}, {124, 150}, CARD, 24);
        card->GetComponent<engine::Image>()->raycastTarget = false;
        engine::Image* pic = Icon("Picture", card->transform(), {0, 18}, {100, 100}, "");
        engine::Text* count = Label("Count", card->transform(), {0, -52}, {120, 50}, "0", 40, INK, true);
        auto* anim = card->AddComponent<engine::Animation>();
        anim->AddClip(CardLeaveClip());
        anim->clip = CardLeaveClip();
        // The four lists run in parallel: index k means the same card in each of them, so a card
        // has to add one entry to every list.
        cardsManager->cards.emplace_back(card);
        cardsManager->textCards.emplace_back(count);
        cardsManager->itemsImage.emplace_back(pic);
        cardsManager->cardsAnim.emplace_back(anim);
    }
    refs.cardsManager = cardsManager;

    // Letter row (letters levels): its first child is the row, whose children are the slots.
    GameObject* letterLayout = Row("LevelLetterLayout", hud, topRowY, {900, 110});
    FitWidth(letterLayout, canvasWidth, 900);
    // Only the word's slots are shown; the row's layout centres them.
    GameObject* letterRow = engine::CreateUIObject("LetterRow", letterLayout->transform());
    RectOf(letterRow)->StretchToParent();
    auto* letterLayoutGroup = letterRow->AddComponent<engine::HorizontalLayoutGroup>();
    letterLayoutGroup->childAlignment = engine::TextAnchor::MiddleCenter;
    // Without forced expansion a short word stays packed in the middle instead of being spread
    // over the row. At full size nine slots take 9 * 92 + 8 * 7 = 884 of the 900 units; a tenth
    // would bring it to 983.
    letterLayoutGroup->childForceExpandWidth = false;
    letterLayoutGroup->childForceExpandHeight = false;
    letterLayoutGroup->spacing = 7;
    for (int i = 0; i < GameManager::LETTER_ROW_SLOTS; ++i) {
        GameObject* slot = Panel("Slot" + std::to_string(i), letterRow->transform(), {0, 0}, {92, 104}, LETTER_SLOT, 16);
        slot->GetComponent<engine::Image>()->raycastTarget = false;
        auto* pop = slot->AddComponent<engine::Animation>();
        pop->AddClip(LetterPopClip());
        pop->clip = LetterPopClip();
        // The list holds the pictures, in slot order from left to right. The pop animation is on
        // the slot, the picture's parent, so the frame swells together with the letter.
        gm->lettersImages.emplace_back(Icon("Picture", slot->transform(), {0, 0}, {86, 86}, ""));
    }

    // Combo levels: the goal, the combo bar with its multiplier, and the points won by stars.
    GameObject* comboLayout = engine::CreateUIObject("LevelComboLayout", hud);
    {
        auto* rt = RectOf(comboLayout);
        // Anchored at the bottom although it is shown in the top row, because topRowY is measured
        // from the canvas bottom. The points panel does the same from the right side.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = {150, topRowY};
        rt->sizeDelta = {260, 100};
        Label("Goal", comboLayout->transform(), {0, 0}, {260, 100}, "@clear_all", 40, Color::white(), true);
    }
    GameObject* comboBarObj = Row("ComboBar", hud, topRowY, {460, 44});
    auto* comboBar = comboBarObj->AddComponent<ComboBarController>();
    comboBar->speed = GameLevelScene::COMBO_BAR_SECONDS;
    {
        Panel("Back", comboBarObj->transform(), {0, 0}, {460, 44}, Color{0.2f, 0.12f, 0.3f, 0.85f}, 22)
            ->GetComponent<engine::Image>()
            ->raycastTarget = false;
        GameObject* fillObj = Panel("Fill", comboBarObj->transform(), {0, 0}, {448, 34}, Color{1.0f, 0.72f, 0.2f, 1}, 17);
        auto* fill = fillObj->GetComponent<engine::Image>();
        fill->raycastTarget = false;
        // The image keeps its full size and shows only a share of it, so fillAmount 0.5 uncovers
        // 224 of the 448 units. Inside the 460 by 44 back this leaves a rim of 6 at the ends and 5
        // above and below.
        fill->type = engine::ImageType::Filled;
        fill->fillMethod = engine::FillMethod::Horizontal;
        fill->fillAmount = 0;
        comboBar->filledComboBar = fill;
        engine::Text* comboText = Label("ComboText", comboBarObj->transform(), {0, 60}, {400, 70}, "", 48,
                                        Color{1.0f, 0.9f, 0.3f, 1}, true);
        auto* animator = comboText->gameObject()->AddComponent<engine::Animator>();
        // The pulse belongs to the bool state "hit", so code that switches it must use this very
        // name. The text itself starts hidden.
        animator->AddBoolState("hit", ComboHitClip());
        comboText->gameObject()->SetActive(false);
        comboBar->comboText = comboText;
    }
    refs.comboBar = comboBar;
    GameObject* pointsObj = engine::CreateUIObject("PointsPanel", hud);
    // Declared outside the block because the wiring at the end needs them.
    engine::Text* inGamePoint = nullptr;
    engine::RectTransform* starEnd = nullptr;
    {
        auto* rt = RectOf(pointsObj);
        rt->anchorMin = rt->anchorMax = {1, 0};
        rt->anchoredPosition = {-150, topRowY};
        rt->sizeDelta = {240, 100};
        GameObject* back = Panel("Back", pointsObj->transform(), {0, 0}, {240, 100}, HUD_PANEL, 50);
        back->GetComponent<engine::Image>()->raycastTarget = false;
        starEnd = Icon("StarEnd", pointsObj->transform(), {-70, 0}, {80, 80}, "icon:star")->rectTransform();
        inGamePoint = Label("InGamePoint", pointsObj->transform(), {40, 0}, {140, 90}, "0", 52, Color::white(), true);
    }
    // Added after the cards and the points panel, so stars placed in this layer are drawn over
    // them. The game manager gets it as the parent for its UI objects.
    GameObject* starLayer = engine::CreateUIObject("StarLayer", hud);
    RectOf(starLayer)->StretchToParent();

    // Booster buttons under the bar.
    GameObject* boosterRow = Row("Boosters", hud, GameLevelScene::BOOSTER_ROW_Y, {920, 150});
    FitWidth(boosterRow, canvasWidth, 920);
    // Field names and actions differ for two of the boosters: the pencil button runs MagnetPowerUp
    // and the reverse button runs ShufflePowerup. The buttons stand 230 apart and are 190 wide,
    // which leaves gaps of 40 and a total of 880 inside the 920 wide row.
    BoosterButton pencil = MakeBoosterButton("PencilButton", boosterRow->transform(), -345, "icon:magnet", "@magnet",
                                             Color{0.89f, 0.30f, 0.30f, 1}, &GameManager::MagnetPowerUp,
                                             TutorialsMngGameplay::MAGNET_LEVEL + 1);
    BoosterButton eraser = MakeBoosterButton("EraserButton", boosterRow->transform(), -115, "icon:eraser", "@eraser",
                                             Color{0.98f, 0.60f, 0.18f, 1}, &GameManager::EraserPowerup,
                                             TutorialsMngGameplay::ERASER_LEVEL + 1);
    BoosterButton clock = MakeBoosterButton("ClockButton", boosterRow->transform(), 115, "icon:clock", "@clock",
                                            Color{0.27f, 0.56f, 0.92f, 1}, &GameManager::ClockPowerup,
                                             TutorialsMngGameplay::CLOCK_LEVEL + 1);
    BoosterButton shuffle = MakeBoosterButton("ReverseButton", boosterRow->transform(), 345, "icon:wind", "@shuffle",
                                              Color{0.30f, 0.74f, 0.36f, 1}, &GameManager::ShufflePowerup,
                                             TutorialsMngGameplay::SHUFFLE_LEVEL + 1);

    // The help icon above the bar's left end: it pops in, hops after a while without a pick, and a
    // press outlines a triple to go for.
    {
        // The holder carries the place on the screen and the pop-in, the button inside it the hop.
        // Both effects change the scale, and the hop also sets the position around (0, 0), so on a
        // single object they would overwrite each other.
        GameObject* holder = engine::CreateUIObject("HelpIconHolder", hud);
        auto* rt = RectOf(holder);
        rt->anchorMin = rt->anchorMax = {0, 0};
        // The icon is 120 high and centred 85 above the bottom wall's line, so its lower edge
        // keeps 25 units of distance from that line.
        rt->anchoredPosition = {95, CanvasY(GameLevelScene::BOTTOM_WALL_Z) + 85};
        rt->sizeDelta = {120, 120};
        holder->AddComponent<PoppingElement>()->myCurve = PopCurve();
        engine::Button* button = MakeButton("HelpIcon", holder->transform(), {0, 0}, {120, 120}, "?", Color{1.0f, 0.78f, 0.2f, 1});
        button->GetComponent<engine::Image>()->cornerRadius = 60;
        auto* animator = button->gameObject()->AddComponent<engine::Animator>();
        animator->AddBoolState(JumpingHelpIcon::JUMPING, JumpClip());
        auto* icon = button->gameObject()->AddComponent<JumpingHelpIcon>();
        icon->animator = animator;
        auto* hint = button->gameObject()->AddComponent<HelpHint>();
        // Refs instead of plain pointers, each tested at the press, so the listener does nothing
        // for a component that is gone. The icon is told first, then the outline is shown.
        button->AddListener([icon = engine::Ref<JumpingHelpIcon>(icon), hint = engine::Ref<HelpHint>(hint)] {
            if (icon) icon->Onclick();
            if (hint) hint->Show();
        });
    }

    // Booster effects: frost over the screen, the wind.
    GameObject* frost = FullScreen("Frost", hud, Color{0.75f, 0.9f, 1.0f, 0}, false);
    frost->AddComponent<engine::CanvasGroup>()->alpha = 0;
    auto* frostAnim = frost->AddComponent<engine::Animation>();
    frostAnim->AddClip(FrostClip());
    frostAnim->clip = FrostClip();
    GameObject* wind = FullScreen("WindEffect", hud, Color{1, 1, 1, 0.18f}, false);
    wind->SetActive(false);

    // Tutorial overlays, above the HUD and below the dialogs.
    BuildTutorialOverlays(tutorials, {pencil.usable, eraser.usable, clock.usable, shuffle.usable});

    // The level flow layer: popups, sounds, the flow controller, fades, level text, pause.
    refs.flow = BuildLevelFlow(hud, timer);
    // The flow may come back without a menu manager, and the level text and pause button are
    // tested below for the same reason.
    if (refs.flow.menuManager) refs.flow.menuManager->timer = timer;
    // The top row (timer, level, pause) shrinks on a narrow phone, keeping room for the timer's
    // warning swell between the timer and the level.
    if (const float s = std::min(1.0f, canvasWidth / 940.0f); s < 1.0f) {
        timerBox->transform()->localScale = {s, s, 1};
        // Moves the centre so that the left edge stays at 25 while the box shrinks around its
        // middle. On an 846 wide canvas s is 0.9: the centre goes to 137.5, half the width is
        // 112.5, and the edge is still at 25.
        tbrt->anchoredPosition.x = 25 + 125 * s;
        if (refs.flow.levelText) refs.flow.levelText->transform()->parent()->localScale = {s, s, 1};
        if (auto* pause = refs.flow.pauseButton) {
            pause->transform()->localScale = {s, s, 1};
            // The same idea from the right side: the part of the distance that shrinks is 65, and
            // 35 stays fixed. At s = 1 this gives -100.
            pause->GetComponent<engine::RectTransform>()->anchoredPosition.x = -(35 + 65 * s);
        }
    }

    if (options.isTesting) {
        // Exists only in the testing variant. It is hung from the top centre, 220 units below the
        // edge, which keeps it under the top row.
        engine::Button* next = MakeButton("NextButton", hud, {0, 0}, {240, 100}, "Next", BLUE,
                                          OnGame([](GameManager& g) { g.NextButton(); }));
        auto* rt = next->GetComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = {0.5f, 1};
        rt->anchoredPosition = {0, -220};
    }

    // Wiring.
    gm->cardsManager = cardsManager;
    gm->tutorialsMng = tutorials;
    gm->timer = timer;
    gm->comboBarController = comboBar;
    gm->targetBar = targetBar;
    gm->LevelNormalLayout = normalLayout;
    gm->levelLetterLayout = letterLayout;
    gm->levelComboLayout = comboLayout;
    gm->comboBarObj = comboBarObj;
    gm->PointsObj = pointsObj;
    gm->inGamePoint = inGamePoint;
    // This is a template from the level content, while hammerImg is the sign in the HUD that
    // starts hidden.
    gm->hammerObj = LevelContent::HammerTemplate();
    gm->hammerImg = hammerImg;
    gm->match3ExplosionVFX = LevelContent::MergeEffectTemplate();
    gm->starEnd = starEnd;
    gm->starPoint = LevelContent::StarPointTemplate();
    gm->parentUI = starLayer;
    gm->PencilButton = pencil.button;
    gm->EraserButton = eraser.button;
    gm->ClockButton = clock.button;
    gm->ReverseButton = shuffle.button;
    gm->pencilAmountText = pencil.amount;
    gm->eraserAmountText = eraser.amount;
    gm->clockAmountText = clock.amount;
    gm->shuffleAmountText = shuffle.amount;
    gm->PencilHelpAnim = pencil.help;
    gm->EraserHelpAnim = eraser.help;
    gm->frostAnim = frostAnim;
    gm->eraserSpawnLocation = eraserSpawn;
    gm->windEffect = wind;

    // The borders manager was made with the play area, before any HUD row, so it gets the two rows
    // it measures from only now. The combo and letter rows share the height of normalLayout, so
    // this one row stands for all of them.
    borders->cardsObject = RectOf(normalLayout);
    borders->downBar = RectOf(boosterRow);
    // Has to come after the last button of the HUD is made. The popups are walked from the root
    // above their manager, as they need not hang under this canvas.
    AddPressFeedback(hud);
    if (refs.flow.popupManager) AddPressFeedback(refs.flow.popupManager->transform()->root());

    engine::InstallUIRaycaster();
    return refs;
}

}  // namespace

// ORTHO_SIZE * r is half the width of the view, so the wall's inner face lies WALL_INSET inside
// the screen edge, and the same value with a minus sign serves for the left side.
float GameLevelScene::WallX(float r) { return ORTHO_SIZE * r - WALL_INSET; }

// One spacing for each slot plus 0.3, which lets the tray reach 0.15 past the outer slots' share
// on both sides.
float GameLevelScene::TrayWidth() { return SLOT_SPACING * GameManager::BAR_SLOTS + 0.3f; }

// The width of the view less a margin on both sides, divided by the tray's width. Room for 9 units
// and a tray of 10 gives 0.9; with room to spare the cap keeps the bar at its natural size.
float GameLevelScene::BarFit(float r) { return std::min(1.0f, (2 * ORTHO_SIZE * r - 2 * BAR_MARGIN) / TrayWidth()); }

// Last gives the new refs only after BuildScene has returned, so code that runs during the build
// must not ask for them.
GameLevelRefs GameLevelScene::Build(const GameLevelSceneOptions& options) {
    SceneState& s = state();
    s.engine = engine::Engine::Current();
    // The level's shared values are there before any controller wakes.
    LevelSession::Write();
    s.refs = BuildScene(options);
    return s.refs;
}

// Returns an empty set when the stored refs come from another engine. The result is a reference to
// the shared state, so a later build changes what a caller who kept it sees; callers still have to
// test the single pointers.
const GameLevelRefs& GameLevelScene::Last() {
    static const GameLevelRefs none;
    const SceneState& s = state();
    return s.engine == engine::Engine::Current() ? s.refs : none;
}

// Only stores the two builders under their names; a scene is built when it is loaded. Both go
// through Build, so the testing variant differs in nothing but its options.
void GameLevelScene::Register() {
    engine::SceneManager::RegisterScene(NAME, [](engine::Scene&) { Build({}); });
    engine::SceneManager::RegisterScene(TEST_NAME, [](engine::Scene&) {
        GameLevelSceneOptions o;
        o.isTesting = true;
        Build(o);
    });
}

}  // namespace VornBase
