#pragma once
// The level-play controller, presenter of the level's rules (LevelRules): it builds the level
// before the first frame, feeds taps, booster presses and the ends of its waits into the rules, and
// plays what they report as tweens, sounds, UI and analytics. The rules' state is its own state,
// under the names boosters, the level flow and the displays read and change.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/ui/UI.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/Level.h"
#include "game/levelplay/LevelRules.h"
#include "game/levelplay/LevelSession.h"

namespace VornBase {

class CardsManager;
class ComboBarController;
class DataToSave;
class LevelFlow;
class LocalSaveManager;
class SoundManager;
class Timer;
class TutorialGate;

// Items of the level scene as the rules see them: live objects by weak handle, templates by pointer.
struct SceneItems {
    using Item = engine::Ref<engine::GameObject>;
    using Template = engine::GameObject*;
    static int32_t IdOf(const Item& item) {
        const ItemId* id = item ? item->GetComponent<ItemId>() : nullptr;
        return id ? id->id : -1;
    }
    static int32_t IdOf(const Template& t) {
        const ItemId* id = t ? t->GetComponent<ItemId>() : nullptr;
        return id ? id->id : -1;
    }
    static bool Gone(const Item& item) { return !item; }
    static bool IsLetter(const Item& item) { return item && item->CompareTag("Letters"); }
    static bool IsHammer(const Item& item) { return item && item->CompareTag("Hammer"); }
};

class GameManager : public engine::Component,
                    public LevelRules<SceneItems>,
                    private LevelEvents<engine::Ref<engine::GameObject>, engine::GameObject*> {
public:
    using ItemRef = engine::Ref<engine::GameObject>;

    GameManager();

    static inline SessionInstance<GameManager, GameManager, &LevelSession::gameManager> instance;
    // Index into the level list of the level being played, from 0. Kept across scene loads.
    static inline SessionValue<int32_t, &LevelSession::levelNo> levelNo;

    static constexpr int LETTER_ROW_SLOTS = 9;
    // A letter still to find shows dimmed on its slot; a found one in full on a lit slot.
    static constexpr engine::Color LETTER_WAITING_TINT{0.66f, 0.64f, 0.74f, 1};
    static constexpr engine::Color LETTER_SLOT_FOUND{1.0f, 0.78f, 0.28f, 1};
    // A short word's slots grow up to this much, within the row's width.
    static constexpr float LETTER_ROW_MAX_SCALE = 1.25f;
    // Bar pose and pull of an item towards its slot.
    static constexpr engine::Vector3 BAR_EULER{-110, 0, -180};
    static constexpr engine::Vector3 SLOT_OFFSET{0, 0.1f, -0.02f};
    static constexpr float SLOT_MOVE_TIME = 0.2f;
    static constexpr float COLLIDER_DELAY = 0.5f;
    static constexpr float STAR_SIZE = 68;
    // Boosters.
    static constexpr engine::Vector3 MAGNET_EULER{-47.321f, 180, 0};
    static constexpr float MAGNET_BUSY_TIME = 1.0f;
    static constexpr int ERASER_LANDING_POINTS = 7;
    static constexpr float ERASER_FLIGHT_TIME = 0.4f;
    static constexpr float ERASER_CLEAR_DELAY = 0.1f;
    static constexpr float WIND_TIME = 1.3f;

    // Level data.
    std::vector<Level> dataLevel;
    bool isTesting = false;

    // Presentation state; the rules' state (bar, lists, tallies, flags) comes with LevelRules.
    std::vector<engine::Ref<engine::Image>> listStar;
    std::vector<engine::Ref<engine::Image>> lettersImages;
    float starFlyingSpeed = 1;

    // Scene references.
    engine::Ref<CardsManager> cardsManager;
    engine::Ref<TutorialGate> tutorialsMng;
    engine::Ref<Timer> timer;
    engine::Ref<ComboBarController> comboBarController;
    engine::Ref<engine::GameObject> targetBar;
    engine::Ref<engine::GameObject> LevelNormalLayout;
    engine::Ref<engine::GameObject> levelLetterLayout;
    engine::Ref<engine::GameObject> levelComboLayout;
    engine::Ref<engine::GameObject> comboBarObj;
    engine::Ref<engine::GameObject> PointsObj;
    engine::Ref<engine::Text> inGamePoint;
    engine::Ref<engine::Text> finalLevelPoint;
    engine::GameObject* hammerObj = nullptr;  // template
    engine::Ref<engine::GameObject> hammerImg;
    engine::GameObject* match3ExplosionVFX = nullptr;  // template
    std::string starIcon = "icon:star";
    engine::Ref<engine::RectTransform> starEnd;
    engine::GameObject* starPoint = nullptr;  // template carrying a WorldSpaceToUI
    engine::Ref<engine::GameObject> parentUI;
    engine::Ref<engine::Image> starImage;
    engine::Ref<engine::Animator> comboAnim;
    engine::Ref<engine::GameObject> PencilButton;
    engine::Ref<engine::GameObject> EraserButton;
    engine::Ref<engine::GameObject> ClockButton;
    engine::Ref<engine::GameObject> ReverseButton;
    engine::Ref<engine::Text> pencilAmountText;
    engine::Ref<engine::Text> eraserAmountText;
    engine::Ref<engine::Text> clockAmountText;
    engine::Ref<engine::Text> shuffleAmountText;
    engine::Ref<engine::GameObject> eraserSpawnLocation;
    engine::Ref<engine::GameObject> windEffect;
    engine::Ref<engine::Animation> PencilHelpAnim;
    engine::Ref<engine::Animation> EraserHelpAnim;
    engine::Ref<engine::Animation> frostAnim;

    // Engine hooks.
    void Awake() override;
    void Start() override;
    void Update() override;

    // Level set-up.
    void SetLevel();
    void SpawnItem();
    void WinableSetting();
    engine::Routine DelayCollider(ItemRef item);
    void NextButton();
    // Puts three non-objective items into the bar for the eraser tutorial level; with too few
    // suitable items it places what it can.
    void FirstEraserItemInBar();
    void UpdateBoostersNum();

    // Boosters (game/boosters). A true tutorialActive is a free use that takes nothing from the stock.
    void MagnetPowerUp(bool tutorialActive);
    void SelectItemsForPencilOcupiedBar(bool _tutorialActive, const std::vector<int32_t>& barGroupList);
    void SelectItemsForPencilEmptyBar(bool _tutorialActive);
    engine::Routine PencilBusyReset();
    void EraserPowerup(bool tutorialActive);
    engine::Routine DelayClearTilebar();
    void ClockPowerup(bool tutorialActive);
    void ShufflePowerup(bool tutorialActive);
    engine::Routine WindEffectDuration();
    engine::Routine DelayShuffle();
    // Buy three of a booster for coins; bound to the buy buttons of the booster popups.
    void AddMagnetBoosters();
    void AddEraserBoosters();
    void AddClockBoosters();
    void AddShuffleBoosters();

    // The tile bar.
    void MoveItemToItemList();
    engine::Routine UnblockItemFromCatching();

    // Triples, the hammer and the objectives.
    void Match3PointsAndMove();
    engine::Routine MergeItem(int i);
    engine::Routine EffectAndSpawn(int j);
    engine::Routine MergeItemDelay();
    engine::Routine DelaySpawnStar();
    engine::Routine DelayStarDisable(engine::Ref<engine::Image> star);
    engine::Routine MergeSpecialItem(ItemRef item);
    void CheckForObjectives(engine::GameObject* item);
    void ReturnObjectToObjectives(engine::GameObject* item);

    // End of the level.
    void WinCondition();
    void GameOver(bool fullBar);
    engine::Routine GameOverDelay(bool fullBar);
    // 3, 2 or 1 stars for the time left.
    static int StarsFor(float timeRemaining, const Level& level) {
        return LevelRules::StarsFor(timeRemaining, level.secondsFor3Stars, level.seconsFor2Stars);
    }

    // The level being played (a safe empty level when the list has none).
    const Level& CurrentLevel() const;
    // Ids of the bar's items in slot order, -1 for an item that is gone (tests, snapshots).
    std::vector<int32_t> BarIds() const;

    // Shared by the tap, the boosters and set-up.
    void PlaySound(const std::string& id);
    // PlaySound once per frame for a booster that acts on several items at once.
    void PlayBoosterSound(const char* id);
    void PostJumpingIcon();
    void RemoveFromPlayArea(engine::GameObject* item);
    bool IsInBar(const engine::GameObject* item) const;
    LocalSaveManager* SaveManager() const;
    // The level flow controller around this level, if there is one.
    static LevelFlow* Flow();

    // Seconds after a lone combo-level merge in which a second one starts a combo.
    float ComboWindow() const;

    std::string TypeName() const override { return "VornBase.GameManager"; }

private:
    void ApplyBoosterButtonLook();
    void ShowWordSlots();
    void SpawnCopy(engine::GameObject* itemTemplate);
    void MakeComboStars(engine::GameObject* mergedItem);
    ItemId* IdOf(const ItemRef& item) const;
    void BuyBoosters(Booster b);

    // What the rules report, played out.
    void EnteredBar(const ItemRef& item) override;
    void ObjectiveChanged(std::size_t k) override;
    void TripleFound() override;
    void HammerInBar(const ItemRef& item) override;
    void Merging(const ItemRef& middle) override;
    void ComboRaised(const ItemRef& middle) override;
    void LetterCompleted(std::size_t slot, engine::GameObject* const& letter) override;
    void Won(int stars, bool first) override;
    void Lost(bool fullBar) override;
    void OutOfStock(Booster b) override;
    void Help(Booster b) override;
    void StockUsed(Booster b) override;
    void MagnetTook(const ItemRef& item) override;
    ItemRef EraserCopy(const ItemRef& item) override;
    void Erased(const ItemRef& item, const ItemRef& copy) override;
    void Froze() override;
    void Shuffled() override;
    void TutorialItemPlaced(const ItemRef& item) override;

    std::vector<Level>* levels_ = &dataLevel;
    engine::Ref<SoundManager> soundManager_;
    int64_t boosterSoundFrame_ = -1;
    std::string boosterSoundId_;
    // The one running move of each bar item towards its slot, and where it is headed.
    struct BarMove {
        ItemRef item;
        engine::TweenPtr tween;
        engine::Vector3 to;
    };
    std::vector<BarMove> barMoves_;
    void PullToSlot(engine::GameObject* go, engine::Vector3 slot);
};

}  // namespace VornBase
