/*
 * Builds what surrounds a running level: the level number, the pause button, the dialogs, the
 * sounds and the fades. BuildLevelFlow creates the MenuManager early, and each later block stores
 * the pieces it makes in that controller's fields, so the controller can drive them afterwards.
 * Buttons that act on a controller go through OnMenu or OnGame and hold no pointer to it. Dialogs
 * are registered with one PopupManager under an id string, and two helpers make the kinds that
 * repeat, the booster offers and the lose dialogs. Main pieces are also returned in LevelFlowRefs
 * for the scene builder.
 */
#include "game/scenes/LevelFlowBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/Prefs.h"
#include "engine/ui/UI.h"
#include "game/levelflow/CoinBalance.h"
#include "game/levelflow/GameOverTimer.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/Timer.h"
#include "game/levelflow/TimerRingController.h"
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

// Calls on the live controllers at press time: the buttons outlive no scene, but a controller
// may be missing in a test scene.
template <class Fn>
std::function<void()> OnMenu(Fn fn) {
    return [fn] {
        if (MenuManager* m = MenuManager::instance.get()) fn(*m);
    };
}
// The same lookup as OnMenu, for presses that belong to GameManager, here the booster purchases.
// Without an instance the press does nothing.
template <class Fn>
std::function<void()> OnGame(Fn fn) {
    return [fn] {
        if (GameManager* g = GameManager::instance.get()) fn(*g);
    };
}
// The player's coins in the corner of an offer.
void AddCoinBalance(Transform* panel, Vector2 at) {
    GameObject* box = Panel("CoinBalance", panel, at, {230, 90}, Color{0.25f, 0.2f, 0.4f, 1}, 45);
    // The balance is for reading only, so it must not catch touches meant for what lies around or
    // under it.
    box->GetComponent<engine::Image>()->raycastTarget = false;
    Icon("Coin", box->transform(), {-75, 0}, {75, 75}, "icon:coin");
    auto* balance = box->AddComponent<CoinBalance>();
    balance->text = Label("Amount", box->transform(), {30, 0}, {150, 80}, "0", 46, Color::white(), true);
}

// `id` is the key the popup is registered under, while `name` only builds text keys: "magnet"
// gives the title "@magnet" and the offer line "@offer_magnet". The two are independent, so an id
// can change without touching the translations. `buy` is taken by value and moved into the button.
void AddBoosterPopup(PopupManager* manager, const std::string& id, const std::string& name, const std::string& icon,
                     int price, std::function<void()> buy) {
    auto parts = MakePopup(manager, id, "@" + name, {860, 900});
    Transform* p = parts.panel;
    // With no icon the booster's translated name is written large in the picture's place, so the
    // dialog never has a hole in the middle.
    if (!icon.empty()) Icon("Picture", p, {0, 120}, {260, 260}, icon);
    else Label("Picture", p, {0, 120}, {600, 260}, "@" + name, 110, BLUE, true);
    Label("Offer", p, {0, -80}, {760, 90}, "@offer_" + name, 52, INK);
    // The label passed here is only a blank placeholder. The next line finds the button's own Text
    // child and fills it with the price through Localize.
    auto* buyButton = MakeButton("BuyButton", p, {0, -230}, {520, 140}, " ", GREEN, std::move(buy));
    Localize(buyButton->gameObject()->GetComponentInChildren<engine::Text>(true), "coins_price", {std::to_string(price)});
    AddCoinBalance(p, {-300, 360});
    // Closing the offer carries on with the level.
    MakeButton("CloseButton", p, {340, 360}, {110, 110}, "icon:close", RED, OnMenu([](MenuManager& m) { m.ResumeGame(); }));
}

// What BuildLevelFlow still needs once a lose dialog is built: the countdown goes into the refs,
// the lines and the hammer into the MenuManager's lists. The pointers own nothing; the objects
// belong to the scene.
struct LosePopup {
    GameOverTimer* timer;
    std::vector<engine::RectTransform*> lines;
    GameObject* hammer;
};

// Both lose dialogs share this layout and differ in id, texts and `fullBar`. The flag is captured
// by value in the pay button, which is how ButtonPay learns which of the two dialogs was paid
// from.
LosePopup AddLosePopup(PopupManager* manager, const std::string& id, const std::string& title,
                       const std::string& offer, bool fullBar) {
    auto parts = MakePopup(manager, id, title, {900, 1280}, RED);
    Transform* p = parts.panel;
    LosePopup out{};

    // The countdown with its ring.
    GameObject* clock = engine::CreateUIObject("Countdown", p);
    auto* crt = clock->GetComponent<engine::RectTransform>();
    crt->anchoredPosition = {0, 300};
    crt->sizeDelta = {260, 260};
    // The ring is a filled disc: radius 130 is half of 260, and the radial fill starts full. The
    // 210 wide face is made after it and covers its middle, leaving a band of (260 - 210) / 2 = 25
    // units. The number comes last, so it lies on top of both.
    auto* ring = Icon("Ring", clock->transform(), {0, 0}, {260, 260}, "", ORANGE);
    ring->type = engine::ImageType::Filled;
    ring->fillMethod = engine::FillMethod::Radial360;
    ring->fillAmount = 1;
    ring->cornerRadius = 130;
    Panel("Face", clock->transform(), {0, 0}, {210, 210}, PANEL, 105)->GetComponent<engine::Image>()->raycastTarget =
        false;
    auto* overTimer = clock->AddComponent<GameOverTimer>();
    // The label's starting text "10" matches this value; change them together, or the first thing
    // shown will not fit the countdown.
    overTimer->ringTime = 10;
    overTimer->timeText = Label("TimeText", clock->transform(), {0, 0}, {200, 140}, "10", 96, INK, true);
    auto* ringController = clock->AddComponent<TimerRingController>();
    ringController->filledRingTimer = ring;
    ringController->overTimer = overTimer;
    out.timer = overTimer;

    Label("Offer", p, {0, 100}, {800, 90}, offer, 52, INK);
    // What giving up costs: a life, and the hammer once one was found.
    Label("YouLose", p, {0, 0}, {800, 80}, "@give_up_loses", 44, INK);
    auto* lifeLine = engine::CreateUIObject("LifeLine", p);
    auto* lrt = lifeLine->GetComponent<engine::RectTransform>();
    lrt->anchoredPosition = {0, -110};
    lrt->sizeDelta = {130, 130};
    Icon("Life", lifeLine->transform(), {0, 0}, {120, 120}, "icon:life");
    out.lines.push_back(lrt);
    // Kept apart from `lines` because it is shown on a condition of its own. At x 75 and 120 wide
    // it starts at x 15, while the life at x 0 reaches 65, so showing both side by side needs the
    // life line moved. Its RectTransform is handed out for such changes.
    out.hammer = Icon("Hammer", p, {75, -110}, {120, 120}, "icon:hammer")->gameObject();
    out.hammer->SetActive(false);

    auto* pay = MakeButton("PayButton", p, {0, -300}, {600, 150}, "", GREEN,
                           OnMenu([fullBar](MenuManager& m) { m.ButtonPay(fullBar); }));
    // A second listener beside ButtonPay, with no condition: the dialog is hidden on a press
    // whatever ButtonPay decides.
    pay->AddListener(HidePopup(parts.popup));
    // Shifted left to leave room for the coin: 480 wide around -50 ends at x 190, exactly where
    // the 80 wide coin around 230 begins.
    Localize(Label("Label", pay->transform(), {-50, 0}, {480, 150}, "", 52, Color::white(), true), "continue_price",
             {std::to_string(GameMaster::FULLBAR_PRICE)});
    Icon("Coin", pay->transform(), {230, 0}, {80, 80}, "icon:coin");
    // Giving up is a lost level, as when the countdown runs out.
    MakeButton("GiveUpButton", p, {0, -480}, {420, 120}, "@give_up", RED,
               OnMenu([](MenuManager& m) { m.ReturnToMainMenu(false); }));
    return out;
}

}  // namespace

// Call it once per scene: each call creates another SoundManager, MenuManager and set of dialogs.
// The returned pointers own nothing and are good only while the scene's objects live.
LevelFlowRefs BuildLevelFlow(Transform* canvas, Timer* timer) {
    LevelFlowRefs refs;
    GameObject* overlay = OverlayCanvas("FlowCanvas", 50);
    // Without a level canvas the HUD goes on the overlay. It is created before the popups there,
    // so the dialogs still cover it.
    Transform* hud = canvas ? canvas : overlay->transform();

    // Sounds.
    GameObject* soundObject = GameObject::Create("SoundManager");
    auto* sounds = soundObject->AddComponent<SoundManager>();
    sounds->soundInfos = GameSoundInfos();
    refs.soundManager = sounds;

    // The controller.
    GameObject* menuObject = GameObject::Create("MenuManager");
    auto* menu = menuObject->AddComponent<MenuManager>();
    menu->timer = timer;
    refs.menuManager = menu;

    // HUD: level number and the pause button, at the top.
    GameObject* levelBox = Panel("LevelBox", hud, {0, 0}, {300, 110}, Color{0.36f, 0.20f, 0.55f, 0.9f}, 55);
    auto* lbrt = levelBox->GetComponent<engine::RectTransform>();
    // Both anchors at the top centre replace the position given to Panel. The box then hangs 90
    // units below the upper edge at any screen height, level with the pause button, which is
    // anchored to the top right corner.
    lbrt->anchorMin = lbrt->anchorMax = {0.5f, 1};
    lbrt->anchoredPosition = {0, -90};
    levelBox->GetComponent<engine::Image>()->raycastTarget = false;
    Label("LevelCaption", levelBox->transform(), {-60, 0}, {150, 100}, "@level_caption", 40, Color::white());
    auto* levelText = Label("LevelText", levelBox->transform(), {70, 0}, {140, 100}, "1", 56, Color::white(), true);
    menu->levelText = levelText;
    refs.levelText = levelText;

    auto* pause = MakeButton("PauseButton", hud, {0, 0}, {130, 130}, "icon:pause", ORANGE,
                             OnMenu([](MenuManager& m) { m.PauseGame(true); }));
    auto* prt = pause->GetComponent<engine::RectTransform>();
    prt->anchorMin = prt->anchorMax = {1, 1};
    prt->anchoredPosition = {-100, -90};
    refs.pauseButton = pause;

    // Popups.
    GameObject* popupsObject = engine::CreateUIObject("Popups", overlay->transform());
    popupsObject->GetComponent<engine::RectTransform>()->StretchToParent();
    // Has to exist before the first MakePopup below, since each dialog is registered with it.
    auto* popups = popupsObject->AddComponent<PopupManager>();
    refs.popupManager = popups;

    {
        auto parts = MakePopup(popups, "pausepopup", "@pause", {860, 1100});
        Transform* p = parts.panel;
        MakeButton("ResumeButton", p, {0, 230}, {560, 140}, "@resume", GREEN,
                   OnMenu([](MenuManager& m) { m.ResumeGame(); }));
        MakeButton("RestartButton", p, {0, 60}, {560, 140}, "@restart", ORANGE,
                   OnMenu([](MenuManager& m) { m.RestartGame(); }));
        refs.settingsButton = MakeButton("SettingsButton", p, {0, -110}, {560, 140}, "@settings", BLUE,
                                         OnMenu([](MenuManager& m) { m.OpenSettings(); }));
        // Nothing is left yet at this press. AreYouSure comes first, and only the yes button of
        // "areyousurepopup" calls ReturnToMainMenu.
        MakeButton("LeaveButton", p, {0, -280}, {560, 140}, "@leave_level", RED,
                   OnMenu([](MenuManager& m) { m.AreYouSure(); }));
        Label("Cost", p, {0, -420}, {760, 70}, "@restart_costs", 38, INK);
    }
    {
        auto parts = MakePopup(popups, "settingspopup", "@settings", {860, 900});
        Transform* p = parts.panel;
        // A key that was never saved reads as 1, so music and sound start switched on. Any stored
        // value other than 1 shows the switch as off.
        const bool musicOn = engine::PlayerPrefs::GetInt(SoundManager::MUSIC_KEY, 1) == 1;
        const bool soundOn = engine::PlayerPrefs::GetInt(SoundManager::SOUND_KEY, 1) == 1;
        auto* music = MakeSwitch("MusicButton", p, {0, 120}, "@music", musicOn);
        // The listener redraws the very switch it sits on, so it can only be added once the switch
        // exists. It keeps a Ref to the object and passes that on.
        engine::Ref<GameObject> musicObject(music->gameObject());
        music->AddListener(OnMenu([musicObject](MenuManager& m) {
            // The toggle runs first and its result is what ButtonStatus draws, so the switch shows
            // the state the SoundManager reports and not one counted here.
            if (auto* s = SoundManager::Instance()) m.ButtonStatus(s->MusicOnOff(false), musicObject.get());
        }));
        auto* sound = MakeSwitch("SoundButton", p, {0, -60}, "@sound", soundOn);
        engine::Ref<GameObject> soundObjectRef(sound->gameObject());
        sound->AddListener(OnMenu([soundObjectRef](MenuManager& m) {
            if (auto* s = SoundManager::Instance()) m.ButtonStatus(s->SoundOnOff(), soundObjectRef.get());
        }));
        MakeButton("CloseButton", p, {0, -280}, {420, 130}, "@done", GREEN, HidePopup(parts.popup));
    }
    {
        auto parts = MakePopup(popups, "areyousurepopup", "@leave_level_q", {860, 800});
        Transform* p = parts.panel;
        Label("Question", p, {0, 80}, {760, 120}, "@lose_a_life", 52, INK);
        // Passes true where the lose dialogs' give-up button passes false; this argument is what
        // tells a level left from pause from a level given up.
        MakeButton("YesButton", p, {-190, -170}, {320, 140}, "@leave", RED,
                   OnMenu([](MenuManager& m) { m.ReturnToMainMenu(true); }));
        MakeButton("NoButton", p, {190, -170}, {320, 140}, "@stay", GREEN, HidePopup(parts.popup));
    }
    {
        auto parts = MakePopup(popups, "winpopup", "@win_title", {900, 1100}, GREEN);
        Transform* p = parts.panel;
        // Places the stars at x -230, 0 and 230, with the middle one 40 units higher. They start
        // hidden and are appended from left to right, so the order in menu->stars is the order on
        // screen.
        for (int i = 0; i < 3; ++i) {
            auto* star = Icon("Star" + std::to_string(i + 1), p, {float(i - 1) * 230, i == 1 ? 230.f : 190.f},
                              {200, 200}, "icon:star");
            star->gameObject()->SetActive(false);
            menu->stars.emplace_back(star->gameObject());
        }
        Label("TimeCaption", p, {0, 20}, {600, 70}, "@time_left", 44, INK);
        menu->finalTimeText = Label("FinalTimeText", p, {0, -60}, {400, 100}, "00:00", 72, TITLE, true);
        MakeButton("HomeButton", p, {0, -330}, {520, 150}, "@continue", GREEN,
                   OnMenu([](MenuManager& m) { m.GoHomeAfterWin(); }));
    }
    LosePopup fullBar = AddLosePopup(popups, "losepopupfullbar", "@no_space", "@clear_bar_offer", true);
    LosePopup noTime = AddLosePopup(popups, "losepopupnotime", "@lose_time", "@more_time_offer", false);
    refs.fullBarTimer = fullBar.timer;
    refs.noTimeTimer = noTime.timer;
    // Both dialogs feed the same two lists, full bar first and no time second, so the controller
    // can update the life and hammer pictures of both without knowing which one is open.
    for (auto* lose : {&fullBar, &noTime}) {
        for (auto* line : lose->lines) menu->ObjectsYouLose.emplace_back(line);
        menu->hammerImg.emplace_back(lose->hammer);
    }
    {
        auto parts = MakePopup(popups, "shoppopup", "@not_enough_coins", {860, 800});
        Transform* p = parts.panel;
        Icon("Coins", p, {0, 90}, {220, 220}, "icon:coin");
        Label("Text", p, {0, -80}, {760, 80}, "@more_coins_hint", 40, INK);
        AddCoinBalance(p, {-300, 310});
        // Hiding is attached before CloseShop, so the shop is dismissed first and whatever
        // CloseShop brings up next is not hidden with it.
        auto* close = MakeButton("CloseButton", p, {0, -240}, {420, 130}, "OK", GREEN, HidePopup(parts.popup));
        // Back to the lose popup that sent the player here, or on with the level.
        close->AddListener(OnMenu([](MenuManager& m) { m.CloseShop(); }));
    }
    {
        // A restart with no life left for the new level: buy lives, or wait for the next one.
        auto parts = MakePopup(popups, "outoflives", "@out_of_lives", {860, 900});
        Transform* p = parts.panel;
        Icon("Heart", p, {0, 170}, {200, 200}, "icon:heart");
        Label("Text", p, {0, 20}, {760, 70}, "@next_life", 42, INK);
        menu->nextLifeText = Label("TimeForNextHeart", p, {0, -60}, {400, 90}, "FULL", 60, TITLE, true);
        MakeButton("RefillButton", p, {0, -240}, {560, 140}, "5 lives  " + std::to_string(GameMaster::FULL_LIVES_PRICE),
                   GREEN, OnMenu([](MenuManager& m) { m.RefillLivesAndRestart(); }))
            ->AddListener(HidePopup(parts.popup));
        // Only hides the offer: closing it neither buys lives nor restarts the level.
        MakeButton("CloseButton", p, {340, 360}, {110, 110}, "icon:close", RED, HidePopup(parts.popup));
    }
    AddBoosterPopup(popups, "imanpopup", "magnet", "icon:magnet", GameMaster::MAGNETX3_PRICE,
                    OnGame([](GameManager& g) { g.AddMagnetBoosters(); }));
    AddBoosterPopup(popups, "borradorpopup", "eraser", "icon:eraser", GameMaster::ERASERX3_PRICE,
                    OnGame([](GameManager& g) { g.AddEraserBoosters(); }));
    AddBoosterPopup(popups, "tempspopup", "clock", "icon:clock", GameMaster::CLOCKX3_PRICE,
                    OnGame([](GameManager& g) { g.AddClockBoosters(); }));
    // The icon name differs from the booster name here, which works because the icon is passed
    // separately and "shuffle" serves only the text keys.
    AddBoosterPopup(popups, "remolipopup", "shuffle", "icon:wind", GameMaster::SHUFFLEX3_PRICE,
                    OnGame([](GameManager& g) { g.AddShuffleBoosters(); }));

    // Overlays, above the popups: the win's input blocker and the two fades.
    GameObject* block = FullScreen("BlockPanel", overlay->transform(), Color::clear(), true);
    menu->blockPanel = block;
    refs.blockPanel = block;

    GameObject* fadeIn = FadeIn(overlay->transform());
    menu->fadeIn = fadeIn;
    refs.fadeIn = fadeIn;

    GameObject* fadeOut = FadeOut(overlay->transform());
    menu->fadeOut = fadeOut;
    refs.fadeOut = fadeOut;

    return refs;
}

}  // namespace VornBase
