#pragma once
// The level-play controller: holds the state of the level being played, builds it before the
// first frame and runs its loop once per frame (order the tile bar, start merges of triples, lose
// on a full bar). Boosters, the level flow and the displays read and change these fields.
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
#include "game/levelplay/Level.h"

namespace VornBase {

class CardsManager;
class ComboBarController;
class DataToSave;
class ItemId;
class LocalSaveManager;
class SoundManager;
class Timer;
class TutorialsMngGameplay;

class GameManager : public engine::Component {
public:
    using ItemRef = engine::Ref<engine::GameObject>;

    static inline engine::Ref<GameManager> instance;
    // Index into the level list of the level being played, from 0. Kept across scene loads.
    static inline int32_t levelNo = 0;

    static constexpr int BAR_SLOTS = 7;
    static constexpr int LETTER_ROW_SLOTS = 9;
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
    static constexpr float CLOCK_FREEZE_TIME = 10.0f;
    static constexpr float WIND_TIME = 1.3f;
    static constexpr float SHUFFLE_WAIT = 3.0f;

    // Level data.
    std::vector<Level> dataLevel;
    bool isTesting = false;

    // Item collections: live item objects of the level.
    std::vector<ItemRef> itemsInCurrentLevel;
    std::vector<ItemRef> tileBar;
    std::vector<ItemRef> collectedList;
    std::vector<int32_t> groupToMatch;
    std::vector<engine::GameObject*> itemObjectives;  // templates
    std::vector<ItemRef> itemObjectivesInBar;
    std::vector<engine::Ref<engine::Image>> listStar;
    std::vector<int32_t> itemIDObjective;
    std::vector<int32_t> itemNumObjective;
    std::vector<engine::GameObject*> levelMapping;  // letter templates, null where nothing waits
    std::vector<engine::Ref<engine::Image>> lettersImages;

    // Counters and flags.
    int32_t numberOfLetterLeft = 0;
    int32_t comboCounter = 0;
    int32_t boosterImanQty = 3;
    int32_t boosterBorradorQty = 3;
    int32_t boosterGelQty = 3;
    int32_t boosterRemoliQty = 3;
    float clockPowerupTimeRemaining = 0;
    bool clockPowerup = false;
    float starFlyingSpeed = 1;
    float shuffleTimer = 3;
    bool shuffleReady = true;
    bool boosterBusy = false;
    bool gameOver = false;
    bool itemCatchBlocked = false;
    bool isMerging = false;
    bool isNotExplodeYet = true;
    bool hammerFounded = false;
    ItemRef specialItem;
    bool saved = false;
    bool hasAddPoint = false;
    int32_t collectedPoint = 0;
    int32_t totalPoint = 0;

    // Scene references.
    engine::Ref<CardsManager> cardsManager;
    engine::Ref<TutorialsMngGameplay> tutorialsMng;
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
    void OnDestroy() override;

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
    static int StarsFor(float timeRemaining, const Level& level);

    // The level being played (a safe empty level when the list has none).
    const Level& CurrentLevel() const;
    // Extra triples per item group for a screen of width/height ratio r and that many groups.
    static int ExtraTriples(float r, size_t groupCount);
    // Ids of the bar's items in slot order, -1 for an item that is gone (tests, snapshots).
    std::vector<int32_t> BarIds() const;

    // Shared by the tap, the boosters and set-up.
    void PlaySound(const std::string& id);
    void PostJumpingIcon();
    void RemoveFromPlayArea(engine::GameObject* item);
    bool IsInBar(const engine::GameObject* item) const;
    static int32_t KeyOf(const ItemRef& item);
    LocalSaveManager* SaveManager() const;

    // Seconds after a lone combo-level merge in which a second one starts a combo.
    float ComboWindow() const;

    std::string TypeName() const override { return "VornBase.GameManager"; }

private:
    void ApplyBoosterButtonLook();
    void SpawnCopy(engine::GameObject* itemTemplate);
    void RaiseCombo();
    void MakeComboStars(engine::GameObject* mergedItem);
    ItemId* IdOf(const ItemRef& item) const;
    void TakeItemsForMagnet(bool freeUse, engine::GameObject* chosenTemplate);
    void TakeFromStock(int32_t GameManager::*stock, int32_t DataToSave::*record);
    void BuyBoosters(int32_t GameManager::*stock, int32_t DataToSave::*record, int price, const char* currency,
                     const char* sourceItem, const char* sinkItem);

    std::vector<Level>* levels_ = &dataLevel;
    engine::Ref<SoundManager> soundManager_;
    double lastComboMerge_ = -1e9;
    // Scratch space of the per-frame bar steps, kept to avoid allocations.
    std::vector<ItemRef> sortScratch_;
    std::vector<int32_t> keyScratch_;
    std::vector<int32_t> countScratch_;
    // Bar items sent back by the eraser, waiting to leave the bar list.
    std::vector<ItemRef> erasedFromBar_;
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
