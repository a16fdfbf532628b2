#include "game/levelplay/GameManager.h"

#include <algorithm>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Prefs.h"
#include "game/boosters/TutorialsMngGameplay.h"
#include "game/levelflow/JumpingHelpIcon.h"
#include "game/levelflow/MenuManager.h"
#include "game/levelflow/WorldSpaceToUI.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/levelplay/CardsManager.h"
#include "game/levelplay/ComboBarController.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/Timer.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/EventDispatcher.h"
#include "game/shared/GameMaster.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

using engine::GameObject;
using engine::Ref;
using engine::Routine;
using engine::Vector3;

namespace {

const char* LevelTypeName(Level::LevelType t) {
    switch (t) {
        case Level::LevelType::letters: return "letters";
        case Level::LevelType::combo: return "combo";
        default: return "normal";
    }
}

void SetColliders(GameObject* go, bool on) {
    for (auto* c : go->GetComponents<engine::Collider>()) c->SetEnabled(on);
}

void Show(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

const Level& EmptyLevel() {
    static const Level empty;
    return empty;
}

}  // namespace

// ---- set-up ----

void GameManager::Awake() {
    instance = this;
    if (isTesting) {
        auto* gen = engine::FindObjectOfType<LevelGenerator>();
        if (gen) {
            levelNo = gen->actualLevelTest;
            dataLevel.clear();
            levels_ = &gen->levelsGenerated;
        } else {
            engine::Log::Error("GameManager: test mode without a level generator; playing the authored levels");
        }
    } else if (auto* save = SaveManager()) {
        levelNo = save->dadesLocals.actualLevel - 1;
    }
    totalPoint = engine::PlayerPrefs::GetInt("TotalPoint", 0);
    Show(LevelNormalLayout, false);
    Show(levelLetterLayout, false);
    Show(levelComboLayout, false);
    Show(comboBarObj, false);
    Show(PointsObj, false);
    ApplyBoosterButtonLook();
}

void GameManager::ApplyBoosterButtonLook() {
    struct Unlock {
        const Ref<GameObject>* button;
        int hideFirstFrom, showSecondFrom;
    };
    const Unlock table[] = {{&PencilButton, 1, 2}, {&EraserButton, 2, 3}, {&ClockButton, 5, 6}, {&ReverseButton, 8, 9}};
    for (const auto& u : table) {
        if (!*u.button) continue;
        engine::Transform* t = (*u.button)->transform();
        engine::Transform* first = t->GetChild(0);
        engine::Transform* second = t->GetChild(1);
        if (levelNo >= u.hideFirstFrom && first) first->gameObject()->SetActive(false);
        if (levelNo >= u.showSecondFrom && second) second->gameObject()->SetActive(true);
    }
}

void GameManager::Start() {
    soundManager_ = engine::FindObjectOfType<SoundManager>();
    gameOver = false;
    int slots = LETTER_ROW_SLOTS;
    if (levelLetterLayout && levelLetterLayout->transform()->childCount() > 0)
        slots = levelLetterLayout->transform()->GetChild(0)->childCount();
    levelMapping.assign(size_t(slots), nullptr);
    if (inGamePoint) inGamePoint->text = "0";
    comboCounter = 0;
    if (auto* save = SaveManager()) {
        boosterImanQty = save->dadesLocals.boosterIman;
        boosterBorradorQty = save->dadesLocals.boosterBorrador;
        boosterGelQty = save->dadesLocals.boosterGel;
        boosterRemoliQty = save->dadesLocals.boosterRemoli;
    }
    if (comboBarController && comboBarController->comboText)
        comboAnim = comboBarController->comboText->GetComponent<engine::Animator>();
    SetLevel();
    SpawnItem();
    WinableSetting();
    if (timer) timer->DisplayTime(float(CurrentLevel().secondsLevel));
    UpdateBoostersNum();
}

void GameManager::OnDestroy() {
    if (instance.Is(this)) instance = nullptr;
}

const Level& GameManager::CurrentLevel() const {
    const std::vector<Level>& list = *levels_;
    if (list.empty()) return EmptyLevel();
    if (levelNo >= 0 && size_t(levelNo) < list.size()) return list[size_t(levelNo)];
    if (isTesting || levelNo < 0) return list[size_t(std::max(0, levelNo)) % list.size()];
    // Past the last authored level: the harder half of the list comes round again.
    size_t loopStart = list.size() / 2;
    size_t past = size_t(levelNo) - list.size();
    return list[loopStart + past % (list.size() - loopStart)];
}

void GameManager::SetLevel() {
    const Level& L = CurrentLevel();
    itemObjectives.clear();
    switch (L.levelType) {
        case Level::LevelType::normal: {
            Show(LevelNormalLayout, true);
            size_t n = L.levelObjectives.size();
            itemIDObjective.assign(n, 0);
            itemNumObjective.assign(n, 0);
            for (size_t k = 0; k < n; ++k) {
                const LevelGroupTarget& o = L.levelObjectives[k];
                const ItemId* id = o.levelItem ? o.levelItem->GetComponent<ItemId>() : nullptr;
                itemIDObjective[k] = id ? id->id : 0;
                itemNumObjective[k] = 3 * o.levelItemQty;
                for (int c = 0; c < 3 * o.levelItemQty; ++c) itemObjectives.push_back(o.levelItem);
            }
            if (cardsManager) cardsManager->SetCards(L);
            engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Start, "normal", std::to_string(levelNo));
            break;
        }
        case Level::LevelType::letters: {
            Show(levelLetterLayout, true);
            int R = int(levelMapping.size());
            int W = int(L.levelLetters.size());
            int s = R / 2 - W / 2;
            for (int i = 0; i < W; ++i) {
                if (s + i < 0 || s + i >= R) continue;  // a word longer than the row keeps what fits
                levelMapping[size_t(s + i)] = L.levelLetters[size_t(i)];
                itemObjectives.push_back(L.levelLetters[size_t(i)]);
            }
            for (size_t i = 0; i < levelMapping.size() && i < lettersImages.size(); ++i) {
                if (!lettersImages[i]) continue;
                if (!levelMapping[i]) {
                    lettersImages[i]->gameObject()->SetActive(false);
                } else if (auto* id = levelMapping[i]->GetComponent<ItemId>()) {
                    // The word stands greyed until each letter is completed.
                    lettersImages[i]->sprite = id->propImage;
                    lettersImages[i]->color = {1, 1, 1, 0.3f};
                }
            }
            engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Start, "letters", std::to_string(levelNo));
            break;
        }
        case Level::LevelType::combo: {
            for (size_t i = 0; i < L.levelObjectives.size() && i < L.levelItemGroups.size(); ++i)
                itemObjectives.push_back(L.levelItemGroups[i].levelItem);
            Show(levelComboLayout, true);
            Show(comboBarObj, true);
            Show(PointsObj, true);
            break;
        }
    }
    if (timer) timer->timeRemaining = float(L.secondsLevel);
}

int GameManager::ExtraTriples(float r, size_t groupCount) {
    int e = r >= 0.7f ? 3 : r >= 0.59f ? 2 : r >= 0.5f ? 1 : 0;
    if (r >= 0.5f && groupCount > 4) e -= 1;
    return e;
}

void GameManager::SpawnCopy(GameObject* itemTemplate) {
    if (!itemTemplate) return;
    Vector3 pos{engine::Random::Range(-2.0f, 2.0f), engine::Random::Range(-2.5f, 1.0f), engine::Random::Range(-1.0f, 3.5f)};
    float ax = float(engine::Random::Range(0, 180));
    float ay = float(engine::Random::Range(0, 180));
    float az = float(engine::Random::Range(0, 180));
    GameObject* copy = engine::Instantiate(itemTemplate, pos, engine::Quaternion::Euler(ax, ay, az));
    if (!copy->activeSelf()) copy->SetActive(true);
    itemsInCurrentLevel.emplace_back(copy);
    StartCoroutine(DelayCollider(ItemRef(copy)));
}

void GameManager::SpawnItem() {
    PlaySound("shuffle");
    const Level& L = CurrentLevel();
    if (L.levelType == Level::LevelType::letters)
        for (GameObject* letter : L.levelLetters)
            for (int c = 0; c < 3 && letter; ++c) SpawnCopy(letter);
    if (L.levelType == Level::LevelType::normal)
        for (const auto& o : L.levelObjectives)
            for (int c = 0; c < 3 * o.levelItemQty; ++c) SpawnCopy(o.levelItem);
    if (!L.levelItemGroups.empty()) {
        int e = ExtraTriples(engine::Screen::Aspect(), L.levelItemGroups.size());
        for (const auto& g : L.levelItemGroups)
            for (int c = 0; c < 3 * (g.levelItemQty + e); ++c) SpawnCopy(g.levelItem);
        auto* save = SaveManager();
        if (save && save->dadesLocals.actualLevel >= GameMaster::LEVEL_UNLOCK_ROOMS) SpawnCopy(hammerObj);
    }
    for (const auto& s : L.specialItems)
        for (int c = 0; c < s.levelItemQty; ++c) SpawnCopy(s.levelItem);
    if (levelNo == 2) FirstEraserItemInBar();
}

void GameManager::WinableSetting() {
    for (GameObject* m : levelMapping)
        if (m) ++numberOfLetterLeft;
}

Routine GameManager::DelayCollider(ItemRef item) {
    co_await engine::WaitForSecondsRealtime{COLLIDER_DELAY};
    // An item already put into the bar keeps its shape off, or it could be tapped again there.
    if (!item || IsInBar(item.raw())) co_return;
    SetColliders(item.raw(), true);
}

void GameManager::NextButton() {
    if (auto* gen = engine::FindObjectOfType<LevelGenerator>()) gen->NextTestLevel();
}

// FirstEraserItemInBar lives with the boosters (game/boosters).

void GameManager::UpdateBoostersNum() {
    if (pencilAmountText) pencilAmountText->text = std::to_string(boosterImanQty);
    if (eraserAmountText) eraserAmountText->text = std::to_string(boosterBorradorQty);
    if (clockAmountText) clockAmountText->text = std::to_string(boosterGelQty);
    if (shuffleAmountText) shuffleAmountText->text = std::to_string(boosterRemoliQty);
}

// ---- the frame loop and the tile bar ----

void GameManager::Update() {
    if (gameOver || MenuManager::gameIsPause) return;
    MoveItemToItemList();
    Match3PointsAndMove();
    if (tileBar.size() >= size_t(BAR_SLOTS) && !isMerging) {
        if (timer) timer->timerIsRunning = false;
        gameOver = true;
        StartCoroutine(GameOverDelay(true));
    }
}

int32_t GameManager::KeyOf(const ItemRef& item) {
    if (!item) return -1;
    auto* id = item->GetComponent<ItemId>();
    return id ? id->id : -1;
}

ItemId* GameManager::IdOf(const ItemRef& item) const { return item ? item->GetComponent<ItemId>() : nullptr; }

void GameManager::MoveItemToItemList() {
    // Order: groups in the order their ids first entered the bar, arrival order within a group,
    // items that are gone first.
    keyScratch_.clear();
    for (const auto& item : tileBar) {
        int32_t key = KeyOf(item);
        if (std::find(keyScratch_.begin(), keyScratch_.end(), key) == keyScratch_.end()) keyScratch_.push_back(key);
    }
    sortScratch_.clear();
    for (const auto& item : tileBar)
        if (!item) sortScratch_.push_back(item);
    for (int32_t key : keyScratch_) {
        if (key == -1) continue;
        for (const auto& item : tileBar)
            if (item && KeyOf(item) == key) sortScratch_.push_back(item);
    }
    // Items without an id (not expected) keep their place after the known groups.
    for (const auto& item : tileBar)
        if (item && KeyOf(item) == -1) sortScratch_.push_back(item);
    tileBar.swap(sortScratch_);

    engine::Transform* slots = targetBar ? targetBar->transform() : nullptr;
    const engine::Quaternion barRotation = engine::Quaternion::Euler(BAR_EULER);
    for (size_t i = 0; i < tileBar.size(); ++i) {
        if (!tileBar[i]) continue;
        GameObject* go = tileBar[i].raw();
        ItemId* id = go->GetComponent<ItemId>();
        go->transform()->localRotation = barRotation;
        float s = id ? id->smallSize : 0.5f;
        go->transform()->localScale = {s, s, s};
        // An item beyond the seventh slot (picked while a merge runs) waits until the bar closes up.
        engine::Transform* slot = slots ? slots->GetChild(int(i)) : nullptr;
        if (id && id->isInTileBar && slot) PullToSlot(go, slot->position() + SLOT_OFFSET);
    }
    // Moves of items that have left the bar end on their own; their entries go once they have.
    std::erase_if(barMoves_, [this](const BarMove& m) {
        return !m.item || (!(m.tween && m.tween->IsActive()) && !IsInBar(m.item.raw()));
    });
}

void GameManager::PullToSlot(GameObject* go, Vector3 slot) {
    auto it = std::find_if(barMoves_.begin(), barMoves_.end(), [go](const BarMove& m) { return m.item.Is(go); });
    if (it == barMoves_.end()) {
        barMoves_.push_back({ItemRef(go), nullptr, slot});
        it = barMoves_.end() - 1;
    }
    constexpr float SAME_PLACE = 1e-4f;
    const bool moving = it->tween && it->tween->IsActive();
    if (moving && Vector3::Distance(it->to, slot) < SAME_PLACE) return;
    if (!moving && Vector3::Distance(go->transform()->position(), slot) < SAME_PLACE) return;
    // A new slot (or the item was moved off its slot): one move from where it is now.
    if (moving) it->tween->Kill();
    it->tween = engine::Tweens::Move(go->transform(), slot, SLOT_MOVE_TIME);
    it->to = slot;
}

Routine GameManager::UnblockItemFromCatching() {
    co_await engine::WaitForSeconds{0.2f};
    itemCatchBlocked = false;
}

// ---- triples ----

void GameManager::Match3PointsAndMove() {
    groupToMatch.clear();
    keyScratch_.clear();
    countScratch_.clear();
    for (const auto& item : tileBar) {
        int32_t key = KeyOf(item);
        auto it = std::find(keyScratch_.begin(), keyScratch_.end(), key);
        if (it == keyScratch_.end()) {
            keyScratch_.push_back(key);
            countScratch_.push_back(1);
        } else {
            ++countScratch_[size_t(it - keyScratch_.begin())];
        }
    }
    for (size_t g = 0; g < keyScratch_.size(); ++g)
        // Items that are gone never make a triple.
        if (countScratch_[g] == 3 && keyScratch_[g] != -1) groupToMatch.push_back(keyScratch_[g]);

    if (!groupToMatch.empty()) {
        collectedList.clear();
        for (const auto& item : tileBar)
            if (item && KeyOf(item) == groupToMatch[0]) collectedList.push_back(item);
        isMerging = true;
        StartCoroutine(MergeItem(0));
    }

    for (size_t s = 0; s < tileBar.size(); ++s) {
        const ItemRef& item = tileBar[s];
        if (item && item->CompareTag("Hammer")) {
            specialItem = item;
            StartCoroutine(MergeSpecialItem(item));
        }
    }
}

Routine GameManager::MergeItem(int i) {
    size_t a = size_t(i), b = size_t(i) + 1, c = size_t(i) + 2;
    if (collectedList.size() > c) {
        if (auto* id = IdOf(collectedList[a])) id->isInTileBar = false;
        if (auto* id = IdOf(collectedList[c])) id->isInTileBar = false;
    }
    itemCatchBlocked = true;
    StartCoroutine(UnblockItemFromCatching());
    co_await engine::WaitForSeconds{0.3f};
    if (collectedList.size() > c) {
        if (collectedList[b]) {
            Vector3 middle = collectedList[b]->transform()->position();
            if (collectedList[a]) engine::Tweens::Move(collectedList[a]->transform(), middle, 0.1f);
            if (collectedList[c]) engine::Tweens::Move(collectedList[c]->transform(), middle, 0.1f);
        }
        StartCoroutine(EffectAndSpawn(i));
        StartCoroutine(MergeItemDelay());
    }
}

Routine GameManager::EffectAndSpawn(int j) {
    co_await engine::WaitForSeconds{0.1f};
    if (collectedList.empty()) co_return;
    for (const auto& item : collectedList)
        if (item) item->SetActive(false);
    size_t middle = size_t(j) + 1;
    if (isNotExplodeYet && match3ExplosionVFX && middle < collectedList.size() && collectedList[middle]) {
        Vector3 at = collectedList[middle]->transform()->position() + Vector3{0, 0.36f, 0};
        engine::Instantiate(match3ExplosionVFX, at, engine::Quaternion::identity());
        isNotExplodeYet = false;
    }
}

float GameManager::ComboWindow() const {
    return comboBarController ? comboBarController->speed : 4.0f;
}

void GameManager::RaiseCombo() {
    // A lone merge opens a window for a second one; from the second merge on the combo bar runs and
    // every further merge before it empties raises the multiplier again.
    double now = engine::Time::time;
    if (comboCounter == 1 && now - lastComboMerge_ > double(ComboWindow())) comboCounter = 0;
    ++comboCounter;
    lastComboMerge_ = now;
    if (comboCounter >= 2 && comboBarController) comboBarController->Refill();
}

void GameManager::MakeComboStars(GameObject* mergedItem) {
    for (int s = 0; s < comboCounter; ++s) {
        GameObject* starObj = engine::CreateUIObject("Star", nullptr);
        auto* img = starObj->AddComponent<engine::Image>();
        img->sprite = starIcon;
        img->raycastTarget = false;
        starObj->GetComponent<engine::RectTransform>()->sizeDelta = {STAR_SIZE, STAR_SIZE};
        starObj->SetActive(false);
        listStar.emplace_back(img);
        starImage = img;
        if (starPoint)
            if (auto* pin = starPoint->GetComponent<WorldSpaceToUI>()) pin->starPic = img;
        if (parentUI) starObj->transform()->SetParent(parentUI->transform(), false);
        if (starPoint && mergedItem)
            engine::Instantiate(starPoint, mergedItem->transform()->position(), engine::Quaternion::identity());
    }
}

Routine GameManager::MergeItemDelay() {
    co_await engine::WaitForSeconds{0.1f};
    if (!collectedList.empty()) {
        ItemId* letter = nullptr;
        if (collectedList.size() > 1 && collectedList[1] && collectedList[1]->CompareTag("Letters")) {
            letter = IdOf(collectedList[1]);
            --numberOfLetterLeft;
        }
        PlaySound("combo");
        PlaySound("good");
        if (CurrentLevel().levelType == Level::LevelType::combo) {
            RaiseCombo();
            MakeComboStars(collectedList.size() > 1 ? collectedList[1].get() : nullptr);
            StartCoroutine(DelaySpawnStar());
        }
        for (const auto& item : collectedList) {
            auto it = std::find(tileBar.begin(), tileBar.end(), item);
            if (it != tileBar.end()) tileBar.erase(it);
        }
        collectedList.clear();
        isMerging = false;
        isNotExplodeYet = true;
        if (letter) {
            for (size_t i = 0; i < levelMapping.size(); ++i) {
                GameObject* waiting = levelMapping[i];
                const ItemId* want = waiting ? waiting->GetComponent<ItemId>() : nullptr;
                if (!want || want->id != letter->id) continue;
                if (i < lettersImages.size() && lettersImages[i]) {
                    lettersImages[i]->sprite = want->propImage;
                    lettersImages[i]->color = engine::Color::white();
                    lettersImages[i]->gameObject()->SetActive(true);
                }
                levelMapping[i] = nullptr;
                co_return;
            }
        }
    }
    WinCondition();
}

Routine GameManager::DelaySpawnStar() {
    co_await engine::WaitForSecondsRealtime{0.1f};
    starFlyingSpeed = 0.3f;
    for (const auto& star : listStar) {
        if (!star) continue;
        star->gameObject()->SetActive(true);
        auto* rect = star->rectTransform();
        if (rect && starEnd) {
            engine::Vector2 from = rect->anchoredPosition;
            engine::Vector2 delta = starEnd->WorldRect().center() - rect->WorldRect().center();
            engine::Tweens::Value(star->gameObject(), from, from + delta, starFlyingSpeed,
                                  [rect = Ref<engine::RectTransform>(rect)](engine::Vector2 v) {
                                      if (rect) rect->anchoredPosition = v;
                                  });
        }
        StartCoroutine(DelayStarDisable(star));
        starFlyingSpeed += 0.02f;
        if (starFlyingSpeed >= 0.5f) starFlyingSpeed = 0.3f;
    }
}

Routine GameManager::DelayStarDisable(Ref<engine::Image> star) {
    float flight = starFlyingSpeed;
    co_await engine::WaitForSecondsRealtime{flight};
    if (star) star->gameObject()->SetActive(false);
    // Each star earned is a point, counted at its first landing (older stars fly again with every
    // merge).
    auto it = std::find(listStar.begin(), listStar.end(), star);
    int32_t earned = int32_t(it - listStar.begin()) + 1;
    if (it != listStar.end() && earned > collectedPoint) {
        collectedPoint = earned;
        if (inGamePoint) inGamePoint->text = std::to_string(collectedPoint);
    }
}

Routine GameManager::MergeSpecialItem(ItemRef item) {
    if (auto* id = IdOf(item)) id->isInTileBar = false;
    auto it = std::find(tileBar.begin(), tileBar.end(), item);
    if (it != tileBar.end()) tileBar.erase(it);
    hammerFounded = true;
    if (MenuManager::instance) MenuManager::instance->ActivateLoseBoxInfo();
    co_await engine::WaitForSeconds{0.3f};
    Show(hammerImg, true);
    if (item) item->SetActive(false);
    if (match3ExplosionVFX && specialItem)
        engine::Instantiate(match3ExplosionVFX, specialItem->transform()->position(), engine::Quaternion::identity());
    PlaySound("star");
    // The hammer can be the last item of a combo level's play area; no merge follows to test it.
    WinCondition();
}

void GameManager::CheckForObjectives(GameObject* item) {
    const ItemId* id = item ? item->GetComponent<ItemId>() : nullptr;
    if (!id) return;
    for (size_t k = 0; k < itemIDObjective.size() && k < itemNumObjective.size(); ++k) {
        if (id->id != itemIDObjective[k]) continue;
        --itemNumObjective[k];
        if (CurrentLevel().levelType == Level::LevelType::normal && cardsManager)
            cardsManager->DeleteCard(itemIDObjective, itemNumObjective);
    }
}

void GameManager::ReturnObjectToObjectives(GameObject* item) {
    const ItemId* id = item ? item->GetComponent<ItemId>() : nullptr;
    if (!id) return;
    for (size_t k = 0; k < itemIDObjective.size() && k < itemNumObjective.size(); ++k) {
        if (id->id != itemIDObjective[k]) continue;
        ++itemNumObjective[k];
        if (CurrentLevel().levelType == Level::LevelType::normal && cardsManager)
            cardsManager->DeleteCard(itemIDObjective, itemNumObjective);
    }
}

// ---- end of the level ----

int GameManager::StarsFor(float timeRemaining, const Level& level) {
    if (timeRemaining >= float(level.secondsFor3Stars)) return 3;
    if (timeRemaining >= float(level.seconsFor2Stars)) return 2;
    return 1;
}

void GameManager::WinCondition() {
    const Level& L = CurrentLevel();
    int S = StarsFor(timer ? timer->timeRemaining : 0.0f, L);
    bool won = false;
    switch (L.levelType) {
        case Level::LevelType::normal:
            won = std::all_of(itemNumObjective.begin(), itemNumObjective.end(), [](int32_t n) { return n < 1; });
            break;
        case Level::LevelType::letters:
            won = numberOfLetterLeft <= 0;
            if (won) {
                if (finalLevelPoint && inGamePoint) finalLevelPoint->text = inGamePoint->text;
                if (!hasAddPoint) {
                    hasAddPoint = true;
                    totalPoint += collectedPoint;
                }
            }
            break;
        case Level::LevelType::combo:
            won = itemsInCurrentLevel.empty();
            break;
    }
    if (!won) return;
    // Every kind of win is recorded once; the win screen ignores repeated calls.
    bool first = !saved;
    if (first) {
        saved = true;
        if (MenuManager::instance) MenuManager::instance->SaveWinLevel(S, hammerFounded);
    }
    if (MenuManager::instance) MenuManager::instance->WinScreen(S);
    if (first)
        engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Complete, LevelTypeName(L.levelType),
                                            std::to_string(levelNo), S);
}

void GameManager::GameOver(bool fullBar) {
    gameOver = true;
    StartCoroutine(GameOverDelay(fullBar));
}

Routine GameManager::GameOverDelay(bool fullBar) {
    co_await engine::WaitForSeconds{0.2f};
    if (MenuManager::instance) MenuManager::instance->GameOverScreen(fullBar);
}

// ---- helpers ----

std::vector<int32_t> GameManager::BarIds() const {
    std::vector<int32_t> ids;
    for (const auto& item : tileBar) ids.push_back(KeyOf(item));
    return ids;
}

void GameManager::PlaySound(const std::string& id) {
    if (soundManager_) soundManager_->Play(id);
}

void GameManager::PostJumpingIcon() {
    // Only when the help icon exists; no hub is made for nobody to hear.
    if (JumpingHelpIcon::instance && Observer::EventDispatcher::HasInstance())
        Observer::EventDispatcher::Instance()->PostEvent(Observer::EventID::OnJumpingIcon, gameObject());
}

void GameManager::RemoveFromPlayArea(GameObject* item) {
    auto it = std::find_if(itemsInCurrentLevel.begin(), itemsInCurrentLevel.end(),
                           [item](const ItemRef& r) { return r.Is(item); });
    if (it != itemsInCurrentLevel.end()) itemsInCurrentLevel.erase(it);
}

bool GameManager::IsInBar(const GameObject* item) const {
    return std::any_of(tileBar.begin(), tileBar.end(), [item](const ItemRef& r) { return r.Is(item); });
}

LocalSaveManager* GameManager::SaveManager() const { return engine::FindObjectOfType<LocalSaveManager>(); }

}  // namespace VornBase
