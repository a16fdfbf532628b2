#include "game/scenes/MainScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"
#include "game/meta/CanvasManager.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/SoundTable.h"
#include "game/shared/GameMaster.h"
#include "game/ui/Popup.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using namespace FlowUi;

namespace {

std::function<void()> OnMenu(void (CanvasManager::*op)()) {
    return [op] {
        if (auto* m = engine::FindObjectOfType<CanvasManager>()) (m->*op)();
    };
}

// The menu's dialogs share one panel size, with a slightly smaller title than the level's.
constexpr Vector2 MENU_POPUP_SIZE{860, 820};
constexpr float MENU_TITLE_SIZE = 72;

// A counter of the top bar: an icon and a number.
engine::Text* Counter(const std::string& name, Transform* bar, float x, const std::string& icon) {
    GameObject* group = Panel(name, bar, {x, 0}, {300, 110}, Color{0, 0, 0, 0.25f}, 55);
    group->GetComponent<engine::Image>()->raycastTarget = false;
    Icon("Icon", group->transform(), {-100, 0}, {96, 96}, icon);
    return Label("Text", group->transform(), {40, 0}, {200, 100}, "0", 56, Color::white(), true);
}

}  // namespace

void BuildMainScene() {
    GameObject* canvas = OverlayCanvas("Canvas", 0);
    Transform* c = canvas->transform();
    FullScreen("Background", c, Color{0.55f, 0.78f, 0.95f, 1}, false);

    auto* soundObject = GameObject::Create("SoundManager");
    soundObject->AddComponent<SoundManager>()->soundInfos = GameSoundInfos();

    auto* menu = GameObject::Create("CanvasManager")->AddComponent<CanvasManager>();

    // Top bar: lives, coins, hammers.
    GameObject* top = engine::CreateUIObject("TopBar", c);
    auto* trt = top->GetComponent<engine::RectTransform>();
    trt->anchorMin = {0, 1};
    trt->anchorMax = {1, 1};
    trt->sizeDelta = {0, 160};
    trt->anchoredPosition = {0, -110};
    menu->heartLivesNum = Counter("Lives", top->transform(), -340, "icon:life");
    menu->timeForNextHeartText =
        Label("TimeForNextHeart", top->transform(), {-340, -100}, {300, 60}, "FULL", 40, INK, true);
    menu->coinsCounterText = Counter("Coins", top->transform(), 0, "icon:coin");
    GameObject* hammers = engine::CreateUIObject("HammersGroup", top->transform());
    menu->hammersCounterText = Counter("Hammers", hammers->transform(), 340, "icon:hammer");
    menu->hammersGroup = hammers;

    // The level and its stars.
    Label("LevelCaption", c, {0, 360}, {800, 100}, "Level", 72, INK, true);
    menu->actualLevelText = Label("ActualLevelText", c, {0, 220}, {800, 180}, "1", 160, TITLE, true);
    Icon("StarIcon", c, {-70, 20}, {110, 110}, "icon:star");
    menu->starsChestNum = Label("StarsText", c, {60, 20}, {200, 100}, "0", 60, INK, true);

    // Play.
    auto* play = MakeButton("PlayButton", c, {0, -420}, {600, 200}, "", GREEN, OnMenu(&CanvasManager::LoadLevelGame));
    menu->playButton = play;
    menu->playText = Label("PlayText", play->transform(), {0, 0}, {600, 200}, "Play", 96, Color::white(), true)
                         ->gameObject();
    auto* more = Label("MoreText", play->transform(), {0, 0}, {600, 200}, "More soon", 72, Color::white(), true);
    more->gameObject()->SetActive(false);
    menu->moreText = more->gameObject();

    // Popups and overlays on a canvas above the menu.
    GameObject* overlay = OverlayCanvas("PopupCanvas", 50);
    GameObject* popupsObject = engine::CreateUIObject("Popups", overlay->transform());
    popupsObject->GetComponent<engine::RectTransform>()->StretchToParent();
    auto* popups = popupsObject->AddComponent<PopupManager>();
    {
        auto parts = MakePopup(popups, "outoflives", "Out of lives", MENU_POPUP_SIZE, TITLE, MENU_TITLE_SIZE);
        Transform* p = parts.panel;
        Icon("Heart", p, {0, 120}, {220, 220}, "icon:heart");
        Label("Text", p, {0, -40}, {760, 80}, "A new life comes every 30 minutes", 42, INK);
        MakeButton("RefillButton", p, {0, -190}, {560, 140}, "5 lives  " + std::to_string(GameMaster::FULL_LIVES_PRICE),
                   GREEN, OnMenu(&CanvasManager::OutOfLifesButton))
            ->AddListener(HidePopup(parts.popup));
        MakeButton("CloseButton", p, {340, 320}, {110, 110}, "X", RED, HidePopup(parts.popup));
    }
    {
        auto parts = MakePopup(popups, "shoppopup", "Not enough coins", MENU_POPUP_SIZE, TITLE, MENU_TITLE_SIZE);
        Transform* p = parts.panel;
        Icon("Coins", p, {0, 100}, {220, 220}, "icon:coin");
        Label("Text", p, {0, -60}, {760, 80}, "Win levels and open chests for more", 40, INK);
        MakeButton("CloseButton", p, {0, -220}, {420, 130}, "OK", GREEN, HidePopup(parts.popup));
    }

    GameObject* block = FullScreen("BlockInputPanel", overlay->transform(), Color::clear(), true);
    block->SetActive(false);
    menu->blockInputPanel = block;

    menu->fadeIn = FadeIn(overlay->transform());
    menu->fadeOut = FadeOut(overlay->transform());
}

void RegisterMainScene() {
    engine::SceneManager::RegisterScene(GameMaster::MAIN_SCREEN_NAME, [](engine::Scene&) { BuildMainScene(); });
}

}  // namespace VornBase
