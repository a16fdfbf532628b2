/*
 * Builds the main menu: a strip of five pages between a top bar and a tab bar, with popups, the
 * chest window and fades on a second canvas above. BuildMainScene runs the steps and hands one
 * MainMenuParts through them; steps fill in fields that later ones read, so their order matters.
 * The pages come first because the tab bar needs their swiper, and the popup manager exists before
 * the pages are filled. Within a canvas, objects made later lie above earlier ones. Button
 * handlers look up their manager, or check a reference to it, when tapped.
 */
#include "game/scenes/MainScene.h"

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/UI.h"
#include "game/meta/CanvasAnimations.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/DailyRewardsManager.h"
#include "game/meta/LocaleSelector.h"
#include "game/meta/MenuIcons.h"
#include "game/meta/LoadLootInfo.h"
#include "game/meta/PageSwiper.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/MainSceneParts.h"
#include "game/scenes/RoomsPage.h"
#include "game/scenes/SoundTable.h"
#include "game/shared/DoNotDestroy.h"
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

// Turns a CanvasManager method into a button handler. The manager is looked up at each tap, so the
// handler holds no pointer that could go stale, and it does nothing when there is no manager.
std::function<void()> OnMenu(void (CanvasManager::*op)()) {
    return [op] {
        if (auto* m = engine::FindObjectOfType<CanvasManager>()) (m->*op)();
    };
}

GameObject* Backdrop(const std::string& name, Transform* parent, Vector2 position, Vector2 size, Color color,
                     float cornerRadius) {
    GameObject* go = Panel(name, parent, position, size, color, cornerRadius);
    // Decoration only: touches go through to whatever lies beneath, so a drag can start on it.
    go->GetComponent<engine::Image>()->raycastTarget = false;
    return go;
}

engine::Animation* AttachClip(GameObject* go, engine::AnimationClipPtr clip) {
    auto* anim = go->AddComponent<engine::Animation>();
    // Copied here and moved on the next line; the other way round would leave `clip` empty.
    anim->clip = clip;
    anim->AddClip(std::move(clip));
    return anim;
}

// Sets playAutomatically, which AttachClip leaves untouched for its caller to decide.
engine::Animation* AutoPlayClip(GameObject* go, engine::AnimationClipPtr clip) {
    auto* anim = go->AddComponent<engine::Animation>();
    anim->clip = std::move(clip);
    anim->playAutomatically = true;
    return anim;
}

namespace {

// An object of this type that is already there is kept, so coming back to the menu does not make a
// second one.
template <class T>
void KeepForTheRun(const char* name) {
    if (engine::FindObjectOfType<T>(true)) return;
    auto* go = GameObject::Create(name);
    go->AddComponent<T>();
    go->AddComponent<DoNotDestroy>();
}

constexpr float TOP_BAR_HEIGHT = 170;
constexpr float TAB_BAR_HEIGHT = 210;
// Five tabs take 900 canvas units, which leaves 90 on each side of a page width of 1080.
constexpr float TAB_WIDTH = 180;

// A counter of the top bar: a dark pill with an icon and a number.
GameObject* Counter(const std::string& name, Transform* bar, float x, const std::string& icon, engine::Text*& number) {
    // The corner radius is half the height of 104, which makes the ends fully round.
    GameObject* group = Backdrop(name, bar, {x, 0}, {270, 104}, Color{0.12f, 0.10f, 0.24f, 0.55f}, 52);
    Icon("Icon", group->transform(), {-100, 0}, {104, 104}, icon);
    // Handed back through the reference parameter, so the caller can give the text to the menu
    // manager for updates.
    number = Label("Text", group->transform(), {30, 0}, {180, 100}, "0", 54, Color::white(), true);
    return group;
}

// A small round "+" beside a counter.
GameObject* PlusButton(const std::string& name, Transform* group, std::function<void()> onClick) {
    // The button's right edge, 104 + 31 = 135, meets the edge of the 270-wide counter.
    auto* b = MakeButton(name, group, {104, 0}, {62, 62}, "+", GREEN, std::move(onClick));
    b->GetComponent<engine::Image>()->cornerRadius = 32;
    return b->gameObject();
}

void BuildTopBar(MainMenuParts& parts) {
    CanvasManager* menu = parts.menu;
    GameObject* top = engine::CreateUIObject("TopBar", parts.canvas);
    auto* trt = top->GetComponent<engine::RectTransform>();
    // Anchored along the whole top edge, so a width of 0 in sizeDelta means exactly as wide as the
    // canvas.
    trt->anchorMin = {0, 1};
    trt->anchorMax = {1, 1};
    trt->sizeDelta = {0, TOP_BAR_HEIGHT};
    // The centre lies 85 + 20 = 105 below the top edge, which leaves a gap of 20 above the bar.
    trt->anchoredPosition = {0, -TOP_BAR_HEIGHT / 2 - 20};
    parts.topBar = top;

    // Shared by the three counters: each Counter call overwrites it, so its value has to be stored
    // before the next call.
    engine::Text* number = nullptr;
    parts.livesGroup = Counter("Lives", top->transform(), -315, "icon:life", number);
    menu->heartLivesNum = number;
    // Sits directly under the pill: its top edge, -76 + 24, is at the pill's lower edge of -52.
    menu->timeForNextHeartText =
        Label("TimeForNextHeart", parts.livesGroup->transform(), {0, -76}, {220, 48}, "", 38, INK, true);
    // The popup manager does not exist yet at this point of the build, so it is looked up when
    // tapped.
    parts.plusHeartButton = PlusButton("PlusLivesButton", parts.livesGroup->transform(), [] {
        if (auto* popups = PopupManager::Instance()) popups->Show("outoflives");
    });

    parts.coinsGroup = Counter("Coins", top->transform(), 0, "icon:coin", number);
    menu->coinsCounterText = number;
    parts.coinsGroup->GetComponent<engine::RectTransform>()->anchoredPosition.x = 10;

    GameObject* hammers = Counter("HammersGroup", top->transform(), 320, "icon:hammer", number);
    menu->hammersCounterText = number;
    menu->hammersGroup = hammers;
    parts.hammersGroup = hammers;
    // The hammer counter has no plus button, so readers of this field must expect null.
    parts.plusHammerButton = nullptr;
}

// Needs the swiper that BuildPages puts into `parts`, and gives it the highlight and the five tab
// buttons.
void BuildTabBar(MainMenuParts& parts) {
    GameObject* bar = engine::CreateUIObject("DownBar", parts.canvas);
    auto* rt = bar->GetComponent<engine::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->sizeDelta = {0, TAB_BAR_HEIGHT};
    rt->anchoredPosition = {0, TAB_BAR_HEIGHT / 2};
    auto* back = bar->AddComponent<engine::Image>();
    back->color = Color{0.20f, 0.13f, 0.38f, 0.92f};
    parts.downBar = bar;

    PageSwiper* swiper = parts.swiper;
    // Made before the tabs, so it lies behind their icons and labels.
    GameObject* highlight = Backdrop("TabHighlight", bar->transform(), {0, 0}, {TAB_WIDTH - 10, TAB_BAR_HEIGHT - 30},
                                     Color{1, 1, 1, 0.22f}, 40);
    swiper->backButton = highlight;

    struct Tab {
        const char* name;
        const char* key;
        const char* icon;
    };
    // The order has to match the page names in BuildPages: the tab at index i stands for the panel
    // at index i.
    const Tab tabs[5] = {{"ShopTab", "tab_shop", "icon:coin"},
                         {"RoomsTab", "tab_rooms", "icon:chest_closed_brown"},
                         {"HomeTab", "tab_home", "icon:star"},
                         {"ProgressTab", "tab_progress", "icon:gem"},
                         {"SettingsTab", "tab_settings", "icon:gear"}};
    // Lets the loop fill the swiper's five separately named fields by index.
    engine::Ref<GameObject>* slots[5] = {&swiper->button1, &swiper->button2, &swiper->button3, &swiper->button4,
                                         &swiper->button5};
    // The handlers keep this reference instead of a raw pointer, so a tap after the swiper is gone
    // does nothing.
    engine::Ref<PageSwiper> s(swiper);
    for (int i = 0; i < 5; ++i) {
        // The middle tab is centred: the x positions run -360, -180, 0, 180, 360.
        auto* b = MakeButton(tabs[i].name, bar->transform(), {(float(i) - 2) * TAB_WIDTH, 0},
                             {TAB_WIDTH - 10, TAB_BAR_HEIGHT - 30}, "", Color::clear(), [s, i] {
                                 // The swiper counts buttons from 1, so the home tab at index 2
                                 // passes 3.
                                 if (s) s->SwipeWithButton(i + 1);
                             });
        ClickSound(b, "pick");
        Icon("Icon", b->transform(), {0, 22}, {96, 96}, tabs[i].icon);
        LocLabel("Label", b->transform(), {0, -54}, {TAB_WIDTH, 50}, tabs[i].key, 34, Color::white(), true);
        *slots[i] = b->gameObject();
    }
}

void BuildPages(MainMenuParts& parts) {
    GameObject* strip = engine::CreateUIObject("Pages", parts.canvas);
    strip->GetComponent<engine::RectTransform>()->StretchToParent();
    // Stored at once, because the loop below and later BuildTabBar both use it.
    parts.swiper = strip->AddComponent<PageSwiper>();
    const char* names[5] = {"ShopPage", "RoomsPage", "HomePage", "ProgressPage", "SettingsPage"};
    for (int i = 0; i < 5; ++i) {
        // A clear back that catches the finger, so a drag anywhere on a page moves the strip.
        GameObject* page = FullScreen(names[i], strip->transform(), Color::clear(), true);
        // Pages stand side by side, one width of 1080 apart: the shop is at -2160, home at 0 and
        // settings at 2160. Home is therefore in view while the strip is at rest in its starting
        // place.
        page->GetComponent<engine::RectTransform>()->anchoredPosition = {(float(i) - 2) * 1080, 0};
        parts.swiper->panels[size_t(i)] = page;
        parts.pages[i] = page->transform();
    }
}

void BuildLivesPopups(MainMenuParts& parts) {
    PopupManager* popups = parts.popups;
    {
        auto p = LocPopup(popups, "outoflives", "out_of_lives", MENU_POPUP_SIZE, TITLE, MENU_TITLE_SIZE);
        Icon("Heart", p.panel, {0, 130}, {230, 230}, "icon:heart");
        LocLabel("Text", p.panel, {0, -40}, {760, 80}, "life_every", 42, INK);
        auto* refill = MakeButton("RefillButton", p.panel, {0, -200}, {560, 140}, "", GREEN,
                                  OnMenu(&CanvasManager::OutOfLifesButton));
        // A second handler on the same button: the tap asks for the refill and also closes the
        // popup, whatever came of the request.
        refill->AddListener(HidePopup(p.popup));
        Icon("Coin", refill->transform(), {-170, 0}, {90, 90}, "icon:coin");
        // The price in the text comes from the GameMaster constant, so changing that constant
        // changes the label too.
        Localize(Label("Label", refill->transform(), {40, 0}, {420, 120}, "", 52, Color::white(), true), "refill_for",
                 {std::to_string(GameMaster::FULL_LIVES_PRICE)});
        MakeButton("CloseButton", p.panel, {350, 330}, {110, 110}, "icon:close", RED, HidePopup(p.popup));
    }
    {
        auto p = LocPopup(popups, "shoppopup", "not_enough_coins", MENU_POPUP_SIZE, TITLE, MENU_TITLE_SIZE);
        Icon("Coins", p.panel, {0, 110}, {230, 230}, "icon:coin");
        LocLabel("Text", p.panel, {0, -60}, {760, 80}, "more_coins_hint", 40, INK);
        LocButton("CloseButton", p.panel, {0, -220}, {420, 130}, "ok", GREEN, HidePopup(p.popup));
    }
}

}  // namespace

void BuildMainScene() {
    // Made by the loading scene; here too for a menu opened on its own.
    KeepForTheRun<LoadLootInfo>("LoadLootInfo");
    KeepForTheRun<LocaleSelector>("LocaleSelector");
    MenuIcons::Register();

    MainMenuParts parts;
    GameObject* canvas = OverlayCanvas("Canvas", 0);
    parts.canvas = canvas->transform();
    GameObject* background = FullScreen("Background", parts.canvas, Color{0.55f, 0.78f, 0.95f, 1}, false);
    // A lighter glow behind the middle of the screen.
    Backdrop("Glow", background->transform(), {0, 330}, {900, 900}, Color{1, 1, 1, 0.12f}, 450);

    auto* soundObject = GameObject::Create("SoundManager");
    soundObject->AddComponent<SoundManager>()->soundInfos = GameSoundInfos();

    // The menu, chest, daily reward and animation components all share this one object.
    GameObject* managers = GameObject::Create("CanvasManager");
    parts.menu = managers->AddComponent<CanvasManager>();
    parts.chests = managers->AddComponent<ChestsManager>();
    parts.menu->chestsMng = parts.chests;
    parts.daily = managers->AddComponent<DailyRewardsManager>();

    // Must run before the two bars: they then lie over the pages, and the tab bar finds its
    // swiper.
    BuildPages(parts);
    BuildTopBar(parts);
    BuildTabBar(parts);

    // Order 50 puts this canvas above the main one at 0, so popups cover the pages and both bars.
    GameObject* overlay = OverlayCanvas("PopupCanvas", 50);
    parts.overlay = overlay->transform();
    GameObject* popupsObject = engine::CreateUIObject("Popups", parts.overlay);
    popupsObject->GetComponent<engine::RectTransform>()->StretchToParent();
    parts.popups = popupsObject->AddComponent<PopupManager>();

    // Each index must agree with the names in BuildPages and with the tab order.
    BuildShopPage(parts.pages[0], parts);
    BuildRoomsPage(parts.pages[1], parts);
    BuildHomePage(parts.pages[2], parts);
    BuildProgressPage(parts.pages[3], parts);
    BuildSettingsPage(parts.pages[4], parts);

    BuildLivesPopups(parts);
    BuildMenuPopups(parts);
    BuildSignInPopup(parts);

    // The bars and the home page's groups hide while the chest window is open.
    auto* anims = managers->AddComponent<CanvasAnimations>();
    anims->topBarGroup = parts.topBar->GetComponent<engine::RectTransform>();
    anims->downBarGroup = parts.downBar->GetComponent<engine::RectTransform>();
    parts.animations = anims;
    parts.menu->myAnimations = anims;
    // Read only after the pages are filled; if none of them set a play button, the animation's
    // field stays unset.
    if (auto* p = parts.menu->playButton.get()) anims->playButton = p->GetComponent<engine::RectTransform>();
    // The groups are found by name among the home page's direct children. Renaming one or nesting
    // it deeper leaves its field unset without any message.
    for (auto* child : parts.pages[2]->children()) {
        const std::string& n = child->gameObject()->name;
        auto* rt = child->gameObject()->GetComponent<engine::RectTransform>();
        if (n == "LeftButtons") anims->leftButtonsGroup = rt;
        if (n == "RightButtons") anims->rightButtonsGroup = rt;
        if (n == "LevelSphere") anims->sphere = rt;
    }

    // A clear sheet over the whole screen that takes all touches while active. It is made after
    // the popups, so it blocks those as well, and it starts switched off.
    GameObject* block = FullScreen("BlockInputPanel", parts.overlay, Color::clear(), true);
    block->SetActive(false);
    parts.menu->blockInputPanel = block;
    // Above the input blocker, which stays up while a chest is shown.
    BuildChestWindow(parts);

    // Made last on the popup canvas, so the fades also cover popups and the chest window.
    parts.menu->fadeIn = FadeIn(parts.overlay);
    parts.menu->fadeOut = FadeOut(parts.overlay);
}

// Only stores the builder under the scene's name; the objects are made when that scene is loaded.
void RegisterMainScene() {
    engine::SceneManager::RegisterScene(GameMaster::MAIN_SCREEN_NAME, [](engine::Scene&) { BuildMainScene(); });
}

}  // namespace VornBase
