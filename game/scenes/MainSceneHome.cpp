// The home page of the main menu (level, play, the two chests, the daily gift and settings
// buttons), the effects of a won level's return, and the chest window.
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/GameObject.h"
#include "engine/particles/UIParticleEffect.h"
#include "engine/ui/UI.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/ChestsManager.h"
#include "game/meta/DailyRewardsManager.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/MainSceneParts.h"
#include "game/shared/GameMaster.h"
#include "game/ui/PopupManager.h"

namespace VornBase {

using engine::AnimationClip;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using namespace FlowUi;

namespace {

// Builds the widgets of the home page and of the chest window, then hands pointers to them to the
// canvas, chests and daily reward managers, which drive them from then on. The home page also
// reads what the top bar has produced, the hammer counter and its group, so the top bar has to be
// built before it. Particle arrivals travel back to the managers through callbacks that hold an
// engine::Ref and test it before the call. Both builders hang objects on parts.overlay, which must
// therefore exist first.
engine::RectTransform* RectOf(GameObject* go) { return go->GetComponent<engine::RectTransform>(); }

// A short bounce, for an icon that something arrives at.
engine::Animation* Bounce(GameObject* go, float size = 1.22f) {
    // The peak comes early, at 0.12 s of 0.3 s, so the icon jumps quickly and settles more slowly.
    // With the default size a 200 unit icon swells to 244. The last key returns to 1; any other
    // value would leave the object at the wrong scale.
    auto clip = AnimationClip::Create("Bounce", 0.3f);
    clip->LocalScale("", {{0, {1, 1, 1}}, {0.12f, {size, size, 1}}, {0.3f, {1, 1, 1}}});
    return AttachClip(go, clip);
}

// A chest button with its counter pill ("12" and "/20") below it.
engine::Button* ChestButton(const std::string& name, Transform* parent, Vector2 at, const std::string& sprite,
                            Color tint, engine::Text*& counter, engine::Text*& total,
                            std::function<void()> onClick) {
    // The button's own face has alpha 0, so what the player sees is the halo, the icon and the
    // pill. The halo's radius of 115 is half its 230 side, which makes it a circle.
    auto* b = MakeButton(name, parent, at, {230, 230}, "", Color{1, 1, 1, 0.0f}, std::move(onClick));
    Backdrop("Halo", b->transform(), {0, 0}, {230, 230}, Color{tint.r, tint.g, tint.b, 0.35f}, 115);
    Icon("Icon", b->transform(), {0, 10}, {200, 200}, sprite);
    GameObject* pill = Backdrop("Counter", b->transform(), {0, -135}, {200, 70}, PILL, 35);
    // Both texts are returned through the reference parameters, overwriting whatever the caller's
    // pointers held.
    counter = Label("Num", pill->transform(), {-42, 0}, {84, 64}, "0", 46, Color::white(), true);
    total = Label("Total", pill->transform(), {40, 0}, {90, 64}, "/0", 38, Color{1, 1, 1, 0.75f}, true);
    return b;
}

engine::UIParticleEffect* Effect(const std::string& name, Transform* parent, Vector2 at, const std::string& sprite,
                                 engine::RectTransform* target) {
    // Sets the values shared by the effects on this page; callers then override what differs, such
    // as burst, duration or spread. A null target is accepted and is used for particles that do
    // not fly to a counter.
    GameObject* go = engine::CreateUIObject(name, parent);
    RectOf(go)->anchoredPosition = at;
    RectOf(go)->sizeDelta = {120, 120};
    auto* fx = go->AddComponent<engine::UIParticleEffect>();
    fx->sprite = sprite;
    fx->target = target;
    fx->spread = 160;
    fx->startSize = 110;
    fx->endSize = 70;
    fx->lifetime = 0.9f;
    fx->lifetimeRandomness = 0.15f;
    fx->spinSpeed = 120;
    // The object starts inactive, so nothing is emitted while the menu is being built. Whoever
    // plays the effect has to activate it.
    go->SetActive(false);
    return fx;
}

}  // namespace

// The menu, chests, daily and overlay members of parts are used without a check and must be set.
// The hammersGroup member may be null, and is tested at both places that use it.
void BuildHomePage(Transform* page, MainMenuParts& parts) {
    CanvasManager* menu = parts.menu;
    ChestsManager* chests = parts.chests;
    engine::Ref<ChestsManager> chestsRef(chests);

    // The level badge.
    GameObject* sphere = Backdrop("LevelSphere", page, {0, 330}, {400, 400}, Color{0.42f, 0.26f, 0.70f, 1}, 200);
    Backdrop("Rim", sphere->transform(), {0, 0}, {440, 440}, Color{1, 1, 1, 0.16f}, 220);
    LocLabel("LevelCaption", sphere->transform(), {0, 95}, {360, 80}, "level_caption", 58, Color::white(), true);
    menu->actualLevelText =
        Label("ActualLevelText", sphere->transform(), {0, -30}, {380, 200}, "1", 160, Color::white(), true);

    // Left: the stars chest and the daily gift; right: the level chest and the settings.
    GameObject* left = engine::CreateUIObject("LeftButtons", page);
    // The two columns mirror each other at x -320 and 320, and their buttons sit at x 0 inside
    // them, so moving a column moves both of its buttons. The chest's pill ends at y -110 (60 -
    // 135 - 35) and the gift's glow begins at -120, so there is little room to shift either.
    RectOf(left)->anchoredPosition = {-320, 0};
    GameObject* right = engine::CreateUIObject("RightButtons", page);
    RectOf(right)->anchoredPosition = {320, 0};

    // These two pointers are reused for both chests. The first chest's texts must be stored before
    // the second ChestButton call replaces them.
    engine::Text* num = nullptr;
    engine::Text* total = nullptr;
    auto* starsChest = ChestButton("StarsChestButton", left->transform(), {0, 60}, "icon:chest_closed_blue", CHEST_BLUE,
                                   num, total, OnMenu(&CanvasManager::StarsChestButton));
    // The menu and the chests manager share this one text, so a write by either of them shows in
    // the same counter. The level chest's counter below goes to the chests manager alone.
    menu->starsChestNum = num;
    chests->starsChestNum = num;
    chests->starsChestTotal = total;
    // The bounce is attached to the whole button, so the halo, icon and pill scale together.
    chests->starChestAnim = Bounce(starsChest->gameObject());

    auto* levelChest = ChestButton("LevelChestButton", right->transform(), {0, 60}, "icon:chest_closed_pink",
                                   CHEST_PINK, num, total, OnMenu(&CanvasManager::LevelChestButton));
    chests->levelChestNum = num;
    chests->levelChestTotal = total;
    chests->levelChestAnim = Bounce(levelChest->gameObject());

    // The hammer counter of the top bar is the one a found hammer flies to.
    chests->hammerTotal = menu->hammersCounterText;
    if (parts.hammersGroup) chests->hammerAnim = Bounce(parts.hammersGroup);

    // The daily gift: glowing while a gift waits, a countdown otherwise.
    DailyRewardsManager* daily = parts.daily;
    engine::Ref<DailyRewardsManager> dailyRef(daily);
    auto* gift = MakeButton("DailyGiftButton", left->transform(), {0, -240}, {190, 190}, "", Color::clear(), [dailyRef] {
        if (dailyRef) dailyRef->OpenDailyRewardPopup();
    });
    GameObject* glow = Backdrop("GiftGlow", gift->transform(), {0, 0}, {240, 240}, Color{1.0f, 0.92f, 0.45f, 0.55f}, 120);
    // The first and last keys are equal, so the loop restarts without a jump. The 240 unit glow
    // breathes between 216 and 264.
    auto glowClip = AnimationClip::Create("Glow", 1.2f, engine::WrapMode::Loop);
    glowClip->LocalScale("", {{0, {0.9f, 0.9f, 1}}, {0.6f, {1.1f, 1.1f, 1}}, {1.2f, {0.9f, 0.9f, 1}}});
    AutoPlayClip(glow, glowClip);
    auto* giftImage = Icon("Icon", gift->transform(), {0, 10}, {170, 170}, "icon:gift_red");
    LocLabel("Caption", gift->transform(), {0, -95}, {260, 50}, "daily_reward", 34, INK, true);
    GameObject* timer = Backdrop("TimerGroup", gift->transform(), {0, -140}, {220, 60}, PILL, 30);
    auto* countdown = Label("TimeForNextReward", timer->transform(), {0, 0}, {220, 56}, "", 38, Color::white(), true);
    // The glow and the timer group are both left active here; choosing which of them shows is up
    // to the daily rewards manager, which needs these pointers to do it.
    daily->dailyRewardButton = gift;
    daily->dailyRewardImage = giftImage;
    daily->activeFX = glow;
    daily->timerGroup = timer;
    daily->timeForNextRewardText = countdown;

    // The popup manager is looked up at the click rather than stored, and a missing one makes the
    // click do nothing. The name must match the one BuildMenuPopups gives the settings popup.
    auto* settings = MakeButton("SettingsButton", right->transform(), {0, -240}, {170, 170}, "", Color{0.27f, 0.22f, 0.45f, 1},
                                [] {
                                    if (auto* popups = PopupManager::Instance()) popups->Show("settingspopup");
                                });
    // Half of the 170 side, which turns the square button into a circle; change both together.
    settings->GetComponent<engine::Image>()->cornerRadius = 85;
    Icon("Icon", settings->transform(), {0, 0}, {110, 110}, "icon:gear");
    ClickSound(settings, "okbutton");

    // Play, with a soft pulse behind it.
    GameObject* pulse = Backdrop("PlayPulse", page, {0, -520}, {600, 210}, Color{0.55f, 0.95f, 0.55f, 0.45f}, 70);
    auto pulseClip = AnimationClip::Create("Pulse", 1.4f, engine::WrapMode::Loop);
    // The plate is 20 units larger than the button each way, so a 10 unit rim shows at rest. At
    // 0.7 s it reaches 648 by about 239 while fading to 0.15, then returns to its first values so
    // that the loop has no seam.
    pulseClip->LocalScale("", {{0, {1, 1, 1}}, {0.7f, {1.08f, 1.14f, 1}}, {1.4f, {1, 1, 1}}});
    pulseClip->Opacity("", {{0, 0.55f}, {0.7f, 0.15f}, {1.4f, 0.55f}});
    AutoPlayClip(pulse, pulseClip);

    auto* play = MakeButton("PlayButton", page, {0, -520}, {580, 190}, "", GREEN, OnMenu(&CanvasManager::LoadLevelGame));
    menu->playButton = play;
    menu->playText = LocLabel("PlayText", play->transform(), {0, 0}, {580, 190}, "play", 92, Color::white(), true)
                         ->gameObject();
    // This label covers the same area as the play label, so the two would overlap if both were
    // active. It starts hidden, and the menu gets both objects to swap them.
    auto* more = LocLabel("MoreText", play->transform(), {0, 0}, {580, 190}, "play_more", 64, Color::white(), true);
    more->gameObject()->SetActive(false);
    menu->moreText = more->gameObject();
    auto unlock = AnimationClip::Create("PlayUnlocked", 0.5f);
    // On the label, so the bars' hiding (which scales the button itself) is not undone.
    unlock->LocalScale("PlayText", {{0, {1, 1, 1}}, {0.15f, {0.8f, 0.8f, 1}}, {0.35f, {1.2f, 1.2f, 1}}, {0.5f, {1, 1, 1}}});
    // The clip finds the label by its name, PlayText, below the button it is attached to. Renaming
    // or reparenting the label would break the animation.
    menu->playButtonAnim = AttachClip(play->gameObject(), unlock);
    // A single burst of 14 stars with no target: the rate is 0, so nothing follows the burst, and
    // the stars shrink from 60 to 20 as they scatter.
    auto* sparkle = Effect("PlayButtonFX", play->transform(), {0, 0}, "icon:star", nullptr);
    sparkle->burstCount = 14;
    sparkle->emissionRate = 0;
    sparkle->duration = 0.1f;
    sparkle->spread = 260;
    sparkle->startSize = 60;
    sparkle->endSize = 20;
    sparkle->lifetime = 0.8f;
    menu->playButtonFX = sparkle;

    // A won level's stars, its level marker and a found hammer fly from the badge to their
    // counters. The effects sit on the overlay, above the pages.
    const Vector2 from{0, 330};
    // The emission rate is left to the code that starts the effect. Three stars give a rate of 4,
    // and 4 x 0.8 = 3.2 yields three particles; four give 5 x 0.8 = 4. Five would give 4.8 and
    // still four particles, hence the limit.
    auto* starsFX = Effect("StarsFX", parts.overlay, from, "icon:star", RectOf(starsChest->gameObject()));
    // With the rate at stars + 1, 0.8 s of emission gives exactly the stars earned (up to four).
    starsFX->duration = 0.8f;
    engine::Ref<CanvasManager> menuRef(menu);
    // Runs once per star: the menu is told of the arrival first, then the chest bounces. The
    // closing step waits for onAllArrived, so it does not run between two stars.
    starsFX->onParticleArrived.push_back([menuRef, chestsRef] {
        if (menuRef) menuRef->OnStarArrived();
        if (chestsRef) chestsRef->PlayStarChestAnim();
    });
    starsFX->onAllArrived.push_back([chestsRef] {
        if (chestsRef) chestsRef->FinishStarsChestFX();
    });
    chests->starsFX = starsFX;

    // One gem stands for the one level won: a burst of 1, no further emission, and no randomness,
    // so the flight takes exactly 1 s.
    auto* levelFX = Effect("LevelFX", parts.overlay, from, "icon:gem", RectOf(levelChest->gameObject()));
    levelFX->burstCount = 1;
    levelFX->emissionRate = 0;
    levelFX->duration = 0.1f;
    levelFX->lifetime = 1.0f;
    levelFX->lifetimeRandomness = 0;
    levelFX->onParticleArrived.push_back([chestsRef] {
        if (chestsRef) chestsRef->PlayLevelChestAnim();
    });
    levelFX->onAllArrived.push_back([chestsRef] {
        if (chestsRef) chestsRef->FinishLevelChestFX();
    });
    chests->levelFX = levelFX;

    // Without a hammers group the effect has no target, matching the bounce that was skipped
    // above. There is no onAllArrived step here; with a single hammer, its one arrival is the end.
    auto* hammerFX = Effect("HammerFX", parts.overlay, from, "icon:hammer",
                            parts.hammersGroup ? RectOf(parts.hammersGroup) : nullptr);
    hammerFX->burstCount = 1;
    hammerFX->emissionRate = 0;
    hammerFX->duration = 0.1f;
    hammerFX->lifetime = 0.8f;
    hammerFX->lifetimeRandomness = 0;
    hammerFX->onParticleArrived.push_back([chestsRef] {
        if (chestsRef) chestsRef->PlayHammerAnim();
    });
    chests->hammerFX = hammerFX;
}

// One window serves the different chests: the menu receives closed and open sprite names for three
// colours and can swap them on the same two icons. Blue is what the icons start with.
void BuildChestWindow(MainMenuParts& parts) {
    CanvasManager* menu = parts.menu;
    ChestsManager* chests = parts.chests;
    GameObject* panel = FullScreen("ChestPanel", parts.overlay, DIM, true);
    menu->chestPanel = panel;
    GameObject* window = Panel("ChestWindow", panel->transform(), {0, 40}, {900, 1180}, PANEL, 60);
    LocLabel("Title", window->transform(), {0, 490}, {820, 110}, "chest_rewards", 70, TITLE, true);

    menu->chestClosedBlue = "icon:chest_closed_blue";
    menu->chestOpenBlue = "icon:chest_open_blue";
    menu->chestClosedPink = "icon:chest_closed_pink";
    menu->chestOpenPink = "icon:chest_open_pink";
    menu->chestClosedBrown = "icon:chest_closed_brown";
    menu->chestOpenBrown = "icon:chest_open_brown";
    // The two icons share position and size, so the lid seems to open in place when the clip below
    // fades one out and the other in. Their names are the clip's paths.
    menu->chestClosed = Icon("ChestClosed", window->transform(), {0, 190}, {440, 440}, menu->chestClosedBlue);
    menu->chestOpen = Icon("ChestOpen", window->transform(), {0, 190}, {440, 440}, menu->chestOpenBlue);

    GameObject* rewards = engine::CreateUIObject("Rewards", window->transform());
    RectOf(rewards)->anchoredPosition = {0, -190};
    // Each slot has the same children, Icon and Qty, and starts hidden until a reward is to be
    // shown in it.
    auto slot = [&](const std::string& name, float x) {
        GameObject* s = Backdrop(name, rewards->transform(), {x, 0}, {230, 250}, Color{0.93f, 0.88f, 0.78f, 1}, 40);
        Icon("Icon", s->transform(), {0, 25}, {160, 160}, "");
        Label("Qty", s->transform(), {0, -88}, {220, 64}, "0", 56, INK, true);
        s->SetActive(false);
        return s;
    };
    // Three layouts for one, two or three rewards. Slots are 230 wide, so a pair at 140 either
    // side leaves a gap of 50, and a triple at 270 leaves 40. The layouts overlap, so the slots of
    // just one may be active at a time.
    chests->reward_single = slot("RewardSingle", 0);
    chests->reward1_double = slot("Reward1Double", -140);
    chests->reward2_double = slot("Reward2Double", 140);
    chests->reward1_triple = slot("Reward1Triple", -270);
    chests->reward2_triple = slot("Reward2Triple", 0);
    chests->reward3_triple = slot("Reward3Triple", 270);
    chests->coinsSpr = "icon:coin";
    chests->magnetSpr = "icon:magnet";
    chests->eraserSpr = "icon:eraser";
    chests->clockSpr = "icon:clock";
    chests->windSpr = "icon:wind";

    engine::Ref<ChestsManager> chestsRef(chests);
    auto* claim = LocButton("ClaimButton", window->transform(), {0, -470}, {480, 150}, "claim", GREEN, [chestsRef] {
        if (chestsRef) chestsRef->ChestClaimed();
    });
    ClickSound(claim, "okbutton");

    // The lid opens: the closed chest gives way to the open one, then the rewards pop up.
    auto clip = AnimationClip::Create("ChestOpen", 1.0f);
    // Both fades run from 0.45 to 0.5 s, so the chest is not missing in between. The rewards grow
    // from 0.5 s, and the claim button stays at scale zero until 0.8 s, so it appears last.
    clip->Opacity("ChestClosed", {{0, 1}, {0.45f, 1}, {0.5f, 0}});
    clip->Opacity("ChestOpen", {{0, 0}, {0.45f, 0}, {0.5f, 1}});
    clip->LocalScale("ChestOpen", {{0.45f, {1, 1, 1}}, {0.6f, {1.12f, 1.12f, 1}}, {0.75f, {1, 1, 1}}});
    clip->LocalScale("Rewards", {{0, {0, 0, 1}}, {0.5f, {0, 0, 1}}, {0.75f, {1.1f, 1.1f, 1}}, {0.9f, {1, 1, 1}}});
    clip->LocalScale("ClaimButton", {{0, {0, 0, 1}}, {0.8f, {0, 0, 1}}, {1.0f, {1, 1, 1}}});
    // Attached to the window, not the panel, because the clip's paths name the window's children.
    // The dimmed background is thus left out of the animation.
    menu->starsChestCanvasAnim = AttachClip(window, clip);
    panel->SetActive(false);
}

}  // namespace VornBase
