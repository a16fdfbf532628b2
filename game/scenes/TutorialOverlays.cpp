/*
 * Builds the level scene's tutorial overlays on one canvas and hands them to the tutorials
 * component, which gets each overlay through its tut_level fields. Every overlay starts hidden,
 * and nothing here shows one. The first-level overlay has two pages that share a button, while the
 * four booster overlays come from one builder fed with a table of names, texts and member
 * functions. A tap on a booster's button goes first to the game manager and then to the tutorials
 * component. The buttons are also returned to the caller.
 */
#include "game/scenes/TutorialOverlays.h"

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/boosters/TutorialsMngGameplay.h"
#include "game/levelplay/GameManager.h"
#include "game/scenes/FlowUi.h"

namespace VornBase {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using namespace FlowUi;

namespace {

// Above the HUD, below the dialogs of the flow layer.
constexpr int OVERLAY_SORTING_ORDER = 40;
// The alpha of 0.55 lets the level show through behind the page.
constexpr Color TUTORIAL_DIM{0.05f, 0.04f, 0.10f, 0.55f};

// A hidden full-screen overlay that swallows every tap behind it.
GameObject* Overlay(const std::string& name, Transform* canvas) {
    GameObject* overlay = FullScreen(name, canvas, TUTORIAL_DIM, true);
    overlay->SetActive(false);
    return overlay;
}

// The panel is 760 high and centred at 80, so it spans -300 to 460 on the overlay. With an empty
// icon no picture is made, and the title and text keep their places.
GameObject* Page(const std::string& name, Transform* parent, const std::string& title, const std::string& text,
                 const std::string& icon) {
    GameObject* page = Panel(name, parent, {0, 80}, {900, 760}, PANEL, 56);
    Transform* p = page->transform();
    Label("Title", p, {0, 270}, {820, 120}, title, 72, TITLE, true);
    if (!icon.empty()) Icon("Picture", p, {0, 70}, {220, 220}, icon);
    Label("Text", p, {0, -170}, {820, 200}, text, 46, INK);
    return page;
}

// The two member function pointers are what let one builder serve boosters whose calls differ: use
// runs on the game manager, end on the tutorials component.
struct BoosterTutorial {
    const char* overlayName;
    const char* buttonName;
    const char* title;
    const char* text;
    const char* icon;
    const char* buttonLabel;
    void (GameManager::*use)(bool);
    void (TutorialsMngGameplay::*end)();
};

// Returns the button and writes the overlay into overlayField, a reference to the component's own
// field. The caller passes b as a temporary, so use and end are copied out of it for the callback,
// which runs long after b is gone.
engine::Button* AddBoosterTutorial(Transform* canvas, TutorialsMngGameplay* tutorials, const BoosterTutorial& b,
                                   engine::Ref<GameObject>& overlayField) {
    GameObject* overlay = Overlay(b.overlayName, canvas);
    GameObject* page = Page("Page", overlay->transform(), b.title, b.text, b.icon);
    engine::Ref<TutorialsMngGameplay> owner(tutorials);
    auto use = b.use;
    auto end = b.end;
    // The try button uses the booster for free, then hands the level over.
    engine::Button* button = MakeButton(b.buttonName, page->transform(), {0, -470}, {560, 150}, b.buttonLabel, GREEN,
                                        [owner, use, end] {
                                            // The manager is looked up at the tap, not when the
                                            // overlay is built. Without one the booster is
                                            // skipped, but the tutorial still ends, so the player
                                            // is not left behind the overlay.
                                            if (GameManager* gm = GameManager::instance.get()) (gm->*use)(true);
                                            if (owner) (owner.get()->*end)();
                                        });
    overlayField = overlay;
    return button;
}

}  // namespace

// Without a tutorials component no canvas is made and the returned refs stay empty.
TutorialOverlayRefs BuildTutorialOverlays(TutorialsMngGameplay* tutorials, const BoosterLooks& looks) {
    TutorialOverlayRefs refs;
    if (!tutorials) return refs;
    GameObject* canvasObj = OverlayCanvas("TutorialCanvas", OVERLAY_SORTING_ORDER);
    canvasObj->GetComponent<engine::Canvas>()->matchWidthOrHeight = 1;
    Transform* canvas = canvasObj->transform();

    // First level: a title (child 0), two pages (children 1 and 2) and the page button, which
    // shows a second after each page comes up.
    {
        GameObject* overlay = Overlay("TutorialLevel1", canvas);
        Label("Welcome", overlay->transform(), {0, 560}, {1000, 140}, "@tut_welcome", 96, Color::white(), true);
        Page("Page1", overlay->transform(), "@tut_pick_title", "@tut_pick_text", "icon:star");
        GameObject* second = Page("Page2", overlay->transform(), "@tut_time_title", "@tut_time_text",
                                  "icon:clock");
        // Page1 stays active, so it appears together with its overlay, while Page2 waits until it
        // is switched on.
        second->SetActive(false);
        engine::Ref<TutorialsMngGameplay> owner(tutorials);
        // The button hangs on the overlay, not on a page, so hiding a page leaves it alone and
        // both pages can use it. Every tap calls CloseTutorial1, whichever page is up. The booster
        // buttons are children of their page, so the same -470 puts them 80 higher on the screen.
        refs.pageButton = MakeButton("TutButton1", overlay->transform(), {0, -470}, {480, 150}, "@ok", GREEN, [owner] {
            if (owner) owner->CloseTutorial1();
        });
        refs.pageButton->gameObject()->SetActive(false);
        tutorials->tut_level1 = overlay;
        tutorials->buttonTut1 = refs.pageButton->gameObject();
    }

    refs.magnetButton = AddBoosterTutorial(
        canvas, tutorials,
        {"TutorialLevel2", "MagnetTutButton", "@magnet", "@tut_magnet_text", "icon:magnet",
         "@tut_magnet_try",
         &GameManager::MagnetPowerUp, &TutorialsMngGameplay::MagnetTutorial},
        tutorials->tut_level2);
    // The eraser has no icon here, and neither has the shuffle below, so their pages show text
    // only.
    refs.eraserButton = AddBoosterTutorial(
        canvas, tutorials,
        {"TutorialLevel3", "EraserTutButton", "@eraser", "@tut_eraser_text", "",
         "@tut_eraser_try",
         &GameManager::EraserPowerup, &TutorialsMngGameplay::EraserTutorial},
        tutorials->tut_level3);
    refs.clockButton = AddBoosterTutorial(
        canvas, tutorials,
        {"TutorialLevel6", "ClockTutButton", "@clock", "@tut_clock_text", "icon:clock",
         "@tut_clock_try", &GameManager::ClockPowerup, &TutorialsMngGameplay::ClockTutorial},
        tutorials->tut_level6);
    refs.shuffleButton = AddBoosterTutorial(
        canvas, tutorials,
        {"TutorialLevel9", "ShuffleTutButton", "@shuffle", "@tut_shuffle_text", "",
         "@tut_shuffle_try",
         &GameManager::ShufflePowerup, &TutorialsMngGameplay::ShuffleTutorial},
        tutorials->tut_level9);

    // The looks are copied over only here, past the null test at the top.
    tutorials->pencil = looks.pencil;
    tutorials->eraser = looks.eraser;
    tutorials->clock = looks.clock;
    tutorials->shuffle = looks.shuffle;
    return refs;
}

}  // namespace VornBase
