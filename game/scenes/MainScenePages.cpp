// The side pages of the main menu (shop, progress, settings) and its dialogs: settings, language,
// the daily gift and the two chests' information.
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/GameObject.h"
#include "engine/services/Localization.h"
#include "engine/ui/UI.h"
#include "game/meta/CanvasManager.h"
#include "game/meta/DailyRewardsManager.h"
#include "game/meta/LocaleSelector.h"
#include "game/meta/MenuShop.h"
#include "game/meta/ProgressBoard.h"
#include "game/meta/SettingsManager.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/MainSceneParts.h"
#include "game/shared/GameMaster.h"
#include "game/ui/Popup.h"
#include "game/ui/PopupManager.h"

namespace VornBase {

using engine::AnimationClip;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using namespace FlowUi;

namespace {

// Fills the shop, progress and settings pages and creates the menu's dialogs. The shop, progress
// board and settings managers are added here as components of the page or card they serve, while
// the canvas and daily managers arrive ready in MainMenuParts. In each case the builder stores
// widget pointers in the manager, which updates them later, and clicks go back through callbacks
// that test a Ref. Dialogs are registered under a name, and that name is how other code opens
// them, so it must not change on one side alone.
constexpr Color CARD{0.98f, 0.95f, 0.88f, 0.96f};

// Fixing the position here keeps the titles of the three pages in this part of the menu at the
// same height.
GameObject* PageTitle(Transform* page, const std::string& key) {
    return LocLabel("Title", page, {0, 560}, {900, 120}, key, 84, TITLE, true)->gameObject();
}

// One line of a card: an icon, a caption and a value on the right.
engine::Text* StatRow(Transform* card, float y, const std::string& icon, const std::string& key) {
    // The columns are spaced to stay apart: the icon ends at x -255, the caption runs from -250 to
    // 170 and the value from 200 to 400. The value is returned so that the board can keep it and
    // replace the starting 0.
    Icon("Icon", card, {-300, y}, {90, 90}, icon);
    auto* caption = LocLabel("Caption", card, {-40, y}, {420, 80}, key, 46, INK, true);
    caption->alignment = engine::TextAnchor::MiddleLeft;
    auto* value = Label("Value", card, {300, y}, {200, 80}, "0", 54, TITLE, true);
    value->alignment = engine::TextAnchor::MiddleRight;
    return value;
}

// A settings switch: its icon is tinted by the settings manager for on and off.
engine::Image* SwitchButton(const std::string& name, Transform* parent, Vector2 at, const std::string& icon,
                            const std::string& key, std::function<void()> onClick) {
    // The returned image is the grey disc behind the icon, not the button's face, so tinting it
    // for on or off leaves the white face unchanged.
    auto* b = MakeButton(name, parent, at, {640, 140}, "", Color{1, 1, 1, 0.9f}, std::move(onClick));
    GameObject* disc = Backdrop("Disc", b->transform(), {-230, 0}, {110, 110}, Color{0.62f, 0.62f, 0.66f, 1}, 55);
    Icon("Icon", disc->transform(), {0, 0}, {80, 80}, icon);
    auto* label = LocLabel("Label", b->transform(), {60, 0}, {440, 120}, key, 52, INK, true);
    label->alignment = engine::TextAnchor::MiddleLeft;
    ClickSound(b, "okbutton");
    return disc->GetComponent<engine::Image>();
}

// The music, sound and language controls, in a popup or on the settings page.
void SettingsControls(Transform* parent, float top) {
    // This runs twice, for the settings page and for the popup, and each parent gets its own
    // SettingsManager holding its own pair of images.
    auto* settings = parent->gameObject()->AddComponent<SettingsManager>();
    engine::Ref<SettingsManager> s(settings);
    settings->musicImg = SwitchButton("MusicButton", parent, {0, top}, "icon:music", "music", [s] {
        if (s) s->MusicButton(true);
    });
    // The steps of 170 leave 30 units between buttons 140 high. With top at 200 the three stand at
    // 200, 30 and -140; a caller has to choose top so that the last one still fits its card.
    settings->fxImg = SwitchButton("SoundButton", parent, {0, top - 170}, "icon:sound", "sound", [s] {
        if (s) s->FXButton();
    });
    // Language is an action, not a switch, so it has a plain blue face and no image for the
    // manager to tint. It does not go through SwitchButton and therefore adds its click sound
    // itself.
    auto* lang = MakeButton("LanguageButton", parent, {0, top - 340}, {640, 140}, "", BLUE, [s] {
        if (s) s->ShowLanguagePopup();
    });
    Icon("Icon", lang->transform(), {-230, 0}, {90, 90}, "icon:globe");
    auto* label = LocLabel("Label", lang->transform(), {60, 0}, {440, 120}, "language", 52, Color::white(), true);
    label->alignment = engine::TextAnchor::MiddleLeft;
    ClickSound(lang, "okbutton");
}

}  // namespace

// The parts argument is not needed here, since the shop's state lives in the MenuShop added to the
// page; the cast at the end keeps the compiler quiet about it.
void BuildShopPage(Transform* page, MainMenuParts& parts) {
    PageTitle(page, "shop_title");
    auto* shop = page->gameObject()->AddComponent<MenuShop>();
    engine::Ref<MenuShop> shopRef(shop);
    struct Item {
        const char* name;
        const char* key;
        const char* icon;
        MenuShop::Offer offer;
    };
    // A row's position is also its index in shop->stockTexts. Reordering the rows moves the stock
    // texts too, so the order must agree with the one MenuShop uses.
    const Item items[4] = {{"BuyMagnetButton", "magnet", "icon:magnet", MenuShop::Offer::Magnet},
                           {"BuyEraserButton", "eraser", "icon:eraser", MenuShop::Offer::Eraser},
                           {"BuyClockButton", "clock", "icon:clock", MenuShop::Offer::Clock},
                           {"BuyShuffleButton", "shuffle", "icon:wind", MenuShop::Offer::Shuffle}};
    for (int i = 0; i < 4; ++i) {
        // Gives 380, 180, -20 and -220. Cards are 180 high, so 20 units remain between them.
        const float y = 380 - float(i) * 200;
        GameObject* card = Panel(std::string(items[i].key) + "Offer", page, {0, y}, {860, 180}, CARD, 40);
        Icon("Icon", card->transform(), {-340, 0}, {130, 130}, items[i].icon);
        auto* name = LocLabel("Name", card->transform(), {-110, 22}, {240, 70}, items[i].key, 46, INK, true);
        name->alignment = engine::TextAnchor::MiddleLeft;
        // The pack size is fixed text, unlike the price below, which is read from MenuShop. If the
        // amount sold changes, this label has to be changed by hand.
        Label("Pack", card->transform(), {60, 22}, {100, 70}, "x3", 46, TITLE, true);
        auto* owned = Label("Owned", card->transform(), {-110, -38}, {320, 50}, "", 36, INK);
        owned->alignment = engine::TextAnchor::MiddleLeft;
        shop->stockTexts[i] = Label("Stock", card->transform(), {80, -38}, {120, 50}, "0", 36, TITLE, true);
        Localize(owned, "owned");
        // Copied so that the click handler owns its value; the items array is local and is gone by
        // the time a button is pressed.
        const MenuShop::Offer offer = items[i].offer;
        auto* buy = MakeButton(items[i].name, card->transform(), {260, 0}, {260, 130}, "", GREEN, [shopRef, offer] {
            if (shopRef) shopRef->Buy(offer);
        });
        Icon("Coin", buy->transform(), {-80, 0}, {70, 70}, "icon:coin");
        Label("Price", buy->transform(), {30, 0}, {160, 110}, std::to_string(MenuShop::Price(offer)), 52,
              Color::white(), true);
        ClickSound(buy, "okbutton");
    }
    // The fifth row of the same grid, at y -420. It has no pack or stock text, so its name is
    // centred vertically on the card.
    GameObject* lives = Panel("LivesOffer", page, {0, 380 - 4 * 200}, {860, 180}, CARD, 40);
    Icon("Icon", lives->transform(), {-340, 0}, {130, 130}, "icon:life");
    auto* name = LocLabel("Name", lives->transform(), {-110, 0}, {320, 120}, "full_lives", 46, INK, true);
    name->alignment = engine::TextAnchor::MiddleLeft;
    // Lives are bought through the canvas manager instead of MenuShop::Buy, and their price comes
    // from GameMaster. The shop just receives the button.
    auto* buyLives = MakeButton("BuyLivesButton", lives->transform(), {260, 0}, {260, 130}, "", GREEN,
                                OnMenu(&CanvasManager::OutOfLifesButton));
    Icon("Coin", buyLives->transform(), {-80, 0}, {70, 70}, "icon:coin");
    Label("Price", buyLives->transform(), {30, 0}, {160, 110}, std::to_string(GameMaster::FULL_LIVES_PRICE), 52,
          Color::white(), true);
    shop->livesButton = buyLives;
    (void)parts;
}

void BuildProgressPage(Transform* page, MainMenuParts&) {
    PageTitle(page, "progress_title");
    auto* board = page->gameObject()->AddComponent<ProgressBoard>();
    GameObject* card = Panel("StatsCard", page, {0, 200}, {880, 620}, CARD, 50);
    Transform* c = card->transform();
    // Five rows 110 apart, from 220 down to -220, centred on a card 620 high. The level and star
    // rows use the same star icon.
    board->levelText = StatRow(c, 220, "icon:star", "levels_won");
    board->starsText = StatRow(c, 110, "icon:star", "stars_won");
    board->coinsText = StatRow(c, 0, "icon:coin", "coins");
    board->hammersText = StatRow(c, -110, "icon:hammer", "hammers");
    board->roomsText = StatRow(c, -220, "icon:chest_closed_brown", "finished_rooms");

    // The last two parameters refer to the board's own Ref fields, so assigning to them inside the
    // lambda connects the widgets to the board directly.
    auto bar = [&](const std::string& name, float y, const std::string& key, const std::string& icon, Color color,
                   engine::Ref<engine::Text>& text, engine::Ref<engine::Image>& fill) {
        GameObject* row = Panel(name, page, {0, y}, {880, 170}, CARD, 40);
        Icon("Icon", row->transform(), {-350, 0}, {120, 120}, icon);
        auto* caption = LocLabel("Caption", row->transform(), {-40, 40}, {460, 60}, key, 40, INK, true);
        caption->alignment = engine::TextAnchor::MiddleLeft;
        GameObject* track = Panel("Track", row->transform(), {10, -30}, {480, 44}, Color{0.85f, 0.8f, 0.72f, 1}, 22);
        // The fill has the full size of its track, and progress is shown by how much of it is
        // drawn, not by resizing it. At 12 of 20, a fill of 0.6 would cover 288 of the 480 units.
        auto* f = Panel("Fill", track->transform(), {0, 0}, {480, 44}, color, 22)->GetComponent<engine::Image>();
        f->type = engine::ImageType::Filled;
        f->fillMethod = engine::FillMethod::Horizontal;
        fill = f;
        text = Label("Value", row->transform(), {345, -30}, {140, 70}, "0", 44, TITLE, true);
    };
    bar("StarsChestProgress", -280, "next_stars_chest", "icon:chest_closed_blue", CHEST_BLUE, board->starsChestText,
        board->starsChestFill);
    bar("LevelChestProgress", -470, "next_level_chest", "icon:chest_closed_pink", CHEST_PINK, board->levelChestText,
        board->levelChestFill);
}

void BuildSettingsPage(Transform* page, MainMenuParts&) {
    PageTitle(page, "settings");
    GameObject* card = Panel("SettingsCard", page, {0, 120}, {820, 640}, CARD, 50);
    // Measured from the card's centre: the card is 640 high, so the first button's top edge, at
    // 270, stays 50 below the card's top.
    SettingsControls(card->transform(), 200);
    GameObject* about = Panel("About", page, {0, -380}, {820, 200}, CARD, 40);
    // A plain label, so the game's name is not translated, while the line below it is.
    Label("Name", about->transform(), {0, 40}, {760, 70}, "Trinket Trio", 52, TITLE, true);
    LocLabel("Saved", about->transform(), {0, -40}, {760, 60}, "progress_saved", 36, INK);
}

// The popups, menu and daily members of parts must be set before this runs. It also appends to
// daily->chestButtons, so a second run would list the gifts twice.
void BuildMenuPopups(MainMenuParts& parts) {
    PopupManager* popups = parts.popups;
    CanvasManager* menu = parts.menu;
    {
        auto p = LocPopup(popups, "settingspopup", "settings", MENU_POPUP_SIZE, TITLE, MENU_TITLE_SIZE);
        // Starts lower than on the settings page, at 160 instead of 200, because the popup's panel
        // also carries the title and the close button.
        SettingsControls(p.panel, 160);
        MakeButton("CloseButton", p.panel, {350, 330}, {110, 110}, "icon:close", RED, HidePopup(p.popup));
    }
    {
        auto p = LocPopup(popups, "languagepopup", "choose_language", {860, 1000}, TITLE, MENU_TITLE_SIZE);
        // The index of a button is what ChangeLanguage receives: 0 English, 1 Spanish, 2 French, 3
        // Catalan. Keep both arrays in this order and in step with the list the manager uses. The
        // labels are not localized, so each language is shown under its own name.
        const char* names[4] = {"EnglishButton", "SpanishButton", "FrenchButton", "CatalanButton"};
        const char* labels[4] = {"English", "Español", "Français", "Català"};
        engine::Ref<CanvasManager> m(menu);
        for (int i = 0; i < 4; ++i) {
            auto* b = MakeButton(names[i], p.panel, {0, 230 - float(i) * 165}, {600, 135}, labels[i], BLUE, [m, i] {
                if (m) m->ChangeLanguage(i);
            });
            ClickSound(b, "okbutton");
            // A second listener on the same button, so one click both changes the language and
            // closes the dialog.
            b->AddListener(HidePopup(p.popup));
        }
        MakeButton("CloseButton", p.panel, {350, 420}, {110, 110}, "icon:close", RED, HidePopup(p.popup));
    }
    {
        auto p = LocPopup(popups, "starschest", "stars_chest", MENU_POPUP_SIZE, TITLE, MENU_TITLE_SIZE);
        Icon("Chest", p.panel, {0, 110}, {300, 300}, "icon:chest_closed_blue");
        // The threshold is passed as an argument of the translated text, so the number shown
        // follows the GameMaster constant and need not be written into the translations. The level
        // chest's dialog below does the same with its own constant.
        Localize(Label("Text", p.panel, {0, -110}, {760, 120}, "", 42, INK), "stars_chest_info",
                 {std::to_string(GameMaster::CHEST_STARS_UNLOCK)});
        LocButton("CloseButton", p.panel, {0, -270}, {420, 130}, "ok", GREEN, HidePopup(p.popup));
    }
    {
        auto p = LocPopup(popups, "levelchest", "level_chest", MENU_POPUP_SIZE, TITLE, MENU_TITLE_SIZE);
        Icon("Chest", p.panel, {0, 110}, {300, 300}, "icon:chest_closed_pink");
        Localize(Label("Text", p.panel, {0, -110}, {760, 120}, "", 42, INK), "level_chest_info",
                 {std::to_string(GameMaster::CHEST_LEVEL_UNLOCK)});
        LocButton("CloseButton", p.panel, {0, -270}, {420, 130}, "ok", GREEN, HidePopup(p.popup));
    }

    DailyRewardsManager* daily = parts.daily;
    engine::Ref<DailyRewardsManager> d(daily);
    {
        auto p = LocPopup(popups, "dailyreward", "daily_reward", {900, 820}, TITLE, MENU_TITLE_SIZE);
        // The gift buttons below do not close this popup themselves, as the close button does. The
        // manager gets it here and has to hide it after a pick.
        daily->dailyPopup = p.popup;
        LocLabel("Hint", p.panel, {0, 210}, {800, 70}, "pick_a_gift", 46, INK, true);
        const char* names[3] = {"GiftRed", "GiftGreen", "GiftBlue"};
        const char* sprites[3] = {"icon:gift_red", "icon:gift_green", "icon:gift_blue"};
        for (int i = 0; i < 3; ++i) {
            // The gifts stand at x -270, 0 and 270. ClaimReward counts from 1, so red is 1, green
            // 2 and blue 3.
            auto* b = MakeButton(names[i], p.panel, {(float(i) - 1) * 270, -20}, {240, 260}, "", Color::clear(), [d, i] {
                if (d) d->ClaimReward(i + 1);
            });
            Icon("Icon", b->transform(), {0, 0}, {230, 230}, sprites[i]);
            auto wobble = AnimationClip::Create("Wobble", 1.6f, engine::WrapMode::Loop);
            // Each gift starts its swing 0.15 s later than the one before, so they do not rock in
            // unison. The third has keys at 0.5 and 0.9 s, still before the fixed key at 1.0; a
            // fourth would reach 1.05 and break the order of the keys.
            wobble->RotationZ("Icon", {{0, 0}, {0.2f + 0.15f * float(i), 6}, {0.6f + 0.15f * float(i), -6}, {1.0f, 0}, {1.6f, 0}});
            AutoPlayClip(b->gameObject(), wobble);
            daily->chestButtons.push_back(b->gameObject());
        }
        MakeButton("CloseButton", p.panel, {370, 330}, {110, 110}, "icon:close", RED, HidePopup(p.popup));
    }
    // What the chosen gift held: the gift opens and the reward shows.
    GameObject* reward = FullScreen("DailyRewardPanel", popups->transform(), DIM, true);
    // This panel is not a named popup: it is a plain object under the popup manager, reached
    // through daily->rewardPopup and shown or hidden with SetActive.
    GameObject* panel = Panel("Panel", reward->transform(), {0, 0}, {860, 900}, PANEL, 56);
    LocLabel("Title", panel->transform(), {0, 340}, {800, 110}, "gift_reward", 72, TITLE, true);
    // The box, the lid and the whole gift are stacked in one place. They all start with the red
    // gift's sprite, and the sprite names stored further down let the manager dress them in the
    // chosen colour.
    daily->giftDown = Icon("GiftDown", panel->transform(), {0, 80}, {300, 200}, "icon:gift_red");
    daily->giftUp = Icon("GiftUp", panel->transform(), {0, 180}, {320, 120}, "icon:gift_red");
    daily->gift = Icon("Gift", panel->transform(), {0, 110}, {300, 300}, "icon:gift_red");
    daily->rewardImage = Icon("RewardImage", panel->transform(), {-60, -130}, {170, 170}, "");
    daily->rewardText = Label("RewardText", panel->transform(), {110, -130}, {200, 120}, "0", 84, TITLE, true);
    auto* collect = LocButton("CollectButton", panel->transform(), {0, -330}, {460, 140}, "collect", GREEN);
    engine::Ref<GameObject> rewardRef(reward);
    // Collecting just hides the panel; no reward is granted by this click.
    collect->AddListener([rewardRef] {
        if (rewardRef) rewardRef->SetActive(false);
    });
    auto open = AnimationClip::Create("GiftOpen", 1.0f);
    // The whole gift disappears between 0.3 and 0.35 s while the lid and box appear. The lid then
    // rises from 180, the height it was built at, to 420 and fades out by 0.8 s. The reward grows
    // from 0.5 s, overlapping the lid's flight.
    open->Opacity("Gift", {{0, 1}, {0.3f, 1}, {0.35f, 0}});
    open->Opacity("GiftUp", {{0, 0}, {0.3f, 0}, {0.35f, 1}, {0.8f, 0}});
    open->Opacity("GiftDown", {{0, 0}, {0.3f, 0}, {0.35f, 1}});
    open->LocalPosition("GiftUp", {{0.35f, {0, 180, 0}}, {0.8f, {0, 420, 0}}});
    open->LocalScale("RewardImage", {{0, {0, 0, 1}}, {0.5f, {0, 0, 1}}, {0.75f, {1.2f, 1.2f, 1}}, {0.9f, {1, 1, 1}}});
    // Attached to the inner panel because the clip's paths are names of its children; they must
    // keep those names.
    daily->giftAnim = AttachClip(panel, open);
    daily->rewardPopup = reward;
    // A reward's sprite is found by its place in this list, so the order coin, magnet, eraser,
    // clock, wind has to match the manager's numbering of rewards.
    daily->rewardsSprites = {"icon:coin", "icon:magnet", "icon:eraser", "icon:clock", "icon:wind"};
    // Three names per colour: the closed gift, then the lid for the upper part and the box for the
    // lower one.
    daily->giftRed = "icon:gift_red";
    daily->giftUpRedSprite = "icon:gift_lid_red";
    daily->giftDownRedSprite = "icon:gift_box_red";
    daily->giftGreen = "icon:gift_green";
    daily->giftUpGreenSprite = "icon:gift_lid_green";
    daily->giftDownGreenSprite = "icon:gift_box_green";
    daily->giftBlue = "icon:gift_blue";
    daily->giftUpBlueSprite = "icon:gift_lid_blue";
    daily->giftDownBlueSprite = "icon:gift_box_blue";
    reward->SetActive(false);
}

}  // namespace VornBase
