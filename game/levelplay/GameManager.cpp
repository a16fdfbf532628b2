/*
 * Runs one level from set-up to result. Awake chooses the level list and number, and Start turns
 * that level into objectives, layouts and spawned item copies. While the level is neither over nor
 * paused, Update pulls the bar's items to their slots, looks for triples and then checks for a
 * full bar. A merge plays out in timed routines that share collectedList, so they test the list
 * and its items again after waiting. Won, Lost and GameOver pass the outcome to LevelFlow, and
 * scene references that are unset are mostly skipped, so a partial scene still runs.
 */
#include "game/levelplay/GameManager.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/MeshRenderer.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/particles/ParticleBurst.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Analytics.h"
#include "engine/storage/Prefs.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/UI.h"
#include "game/levelplay/CardsManager.h"
#include "game/levelplay/ComboBarController.h"
#include "game/levelplay/ItemId.h"
#include "game/levelplay/LevelFlow.h"
#include "game/levelplay/TestLevelSource.h"
#include "game/levelplay/Timer.h"
#include "game/levelplay/TutorialGate.h"
#include "game/levelplay/WorldSpaceToUI.h"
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

// Accepts an unset reference, so callers can switch optional scene objects without testing them.
void Show(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

// The colour most of an item's mesh carries: its own colour, for the burst of its merge.
std::optional<engine::Color> MainColour(const GameObject* item) {
    const auto* r = item ? item->GetComponent<engine::MeshRenderer>() : nullptr;
    // An item with no renderer, mesh or vertices has no colour to offer, and the caller then
    // leaves the burst's palette as it is.
    if (!r || !r->mesh || r->mesh->vertices.empty()) return std::nullopt;
    std::map<uint32_t, std::pair<int, engine::Color>> counts;
    // Rounds a channel to one of 32 steps so that near-equal shades are counted together: 0.5
    // becomes 16. The clamp keeps the result within five bits, which the shifts below need to keep
    // the three channels apart in one key.
    auto q = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 31.0f + 0.5f); };
    for (const auto& v : r->mesh->vertices) {
        auto& e = counts[q(v.color.r) << 10 | q(v.color.g) << 5 | q(v.color.b)];
        // The first vertex of a bucket supplies its colour, so the result is a shade the mesh
        // really has and not a rounded one.
        if (e.first++ == 0) e.second = v.color;
    }
    // The map has at least one entry because an empty mesh returned earlier, so the result can be
    // dereferenced. On a tie the lower key wins.
    const auto best = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    engine::Color c = best->second.second;
    // Alpha takes no part in the counting, so the burst colour is made opaque whatever the vertex
    // carried.
    c.a = 1;
    return c;
}

const Level& EmptyLevel() {
    // Static, because CurrentLevel returns a reference that must stay valid after the call.
    static const Level empty;
    return empty;
}

}  // namespace

// ---- set-up ----

GameManager::GameManager() {
    events = this;
    randomRange = [](int lo, int hi) { return engine::Random::Range(lo, hi); };
}

// Settles levelNo and the level list before Start reads them through CurrentLevel. It also hides
// all the layouts, and SetLevel later shows those that belong to the level's type.
void GameManager::Awake() {
    // A copy made from another controller reports to itself.
    events = this;
    instance = this;
    if (isTesting) {
        auto* source = engine::FindObjectOfType<TestLevelSource>();
        if (source) {
            levelNo = source->TestLevelIndex();
            dataLevel.clear();
            // Points at the generator's own list instead of copying it, so levels added there are
            // visible here. The source must live as long as this pointer is used.
            levels_ = &source->TestLevels();
        } else {
            engine::Log::Error("GameManager: test mode without a level generator; playing the authored levels");
        }
    } else if (auto* save = SaveManager()) {
        // levelNo is a zero-based index into the level list, hence the minus one.
        levelNo = PlayedLevel(save->dadesLocals.actualLevel) - 1;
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
    // Each button's first child is hidden one level before its second child is shown. With levelNo
    // 5 the clock button loses its first child while the second stays as the scene set it; from 6
    // on the second is switched on. The table holds the addresses of the members, so no references
    // are copied.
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

// The order matters: levelMapping must have its size before SetLevel, which takes the length of
// the letter row from it. SpawnItem follows the objectives, and the booster counts are loaded
// before UpdateBoostersNum shows them.
void GameManager::Start() {
    soundManager_ = engine::FindObjectOfType<SoundManager>();
    gameOver = false;
    int slots = LETTER_ROW_SLOTS;
    if (levelLetterLayout && levelLetterLayout->transform()->childCount() > 0)
        slots = levelLetterLayout->transform()->GetChild(0)->childCount();
    // One null entry per slot of the row; null means that no letter of the word sits there.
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

const Level& GameManager::CurrentLevel() const {
    const std::vector<Level>& list = *levels_;
    if (list.empty()) return EmptyLevel();
    if (levelNo >= 0 && size_t(levelNo) < list.size()) return list[size_t(levelNo)];
    // Test levels wrap round the whole list: with 10 levels, levelNo 12 plays index 2. A negative
    // number plays the first level in either mode.
    if (isTesting || levelNo < 0) return list[size_t(std::max(0, int(levelNo))) % list.size()];
    // Past the last authored level: the harder half of the list comes round again.
    size_t loopStart = list.size() / 2;
    // With 10 levels the loop starts at index 5: levelNo 10 gives 5, 14 gives 9 and 15 gives 5
    // again. For a list of one the loop start is 0 and the divisor 1, so the remainder is defined
    // for any list that is not empty.
    size_t past = size_t(levelNo) - list.size();
    return list[loopStart + past % (list.size() - loopStart)];
}

// Must run before SpawnItem and after levelMapping has its size. It fills itemObjectives from the
// level, shows the layout of its type and loads the timer.
void GameManager::SetLevel() {
    const Level& L = CurrentLevel();
    levelType = L.levelType;
    secondsFor3Stars = L.secondsFor3Stars;
    seconsFor2Stars = L.seconsFor2Stars;
    itemObjectives.clear();
    switch (L.levelType) {
        case Level::LevelType::normal: {
            Show(LevelNormalLayout, true);
            // Parallel lists: entry n of both describes objective n. An objective whose template
            // has no ItemId still takes a place, with id 0, so the indexes stay aligned with the
            // level's objectives.
            std::vector<int32_t> ids, triples;
            for (const LevelGroupTarget& o : L.levelObjectives) {
                const ItemId* id = o.levelItem ? o.levelItem->GetComponent<ItemId>() : nullptr;
                ids.push_back(id ? id->id : 0);
                triples.push_back(o.levelItemQty);
                // Quantities are in triples, so a quantity of 2 puts the item into the list six
                // times.
                for (int c = 0; c < 3 * o.levelItemQty; ++c) itemObjectives.push_back(o.levelItem);
            }
            SetObjectives(ids, triples);
            if (cardsManager) cardsManager->SetCards(L);
            engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Start, "normal", std::to_string(levelNo));
            break;
        }
        case Level::LevelType::letters: {
            Show(levelLetterLayout, true);
            int R = int(levelMapping.size());
            int W = int(L.levelLetters.size());
            // The slot of the word's first letter. Slots before and after the word keep their null
            // entry, which the loops below and ShowWordSlots read as not in use.
            int s = WordStart(R, W);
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
                    // The whole word reads from the start, dimmed until each letter is completed.
                    lettersImages[i]->sprite = id->propImage;
                    lettersImages[i]->color = LETTER_WAITING_TINT;
                }
            }
            // Comes after the mapping is filled, because it counts the letters found there.
            ShowWordSlots();
            engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Start, "letters", std::to_string(levelNo));
            break;
        }
        case Level::LevelType::combo: {
            // Here the number of objectives only says how many groups count; the items come from
            // the groups. Two objectives and eight groups give the items of the first two groups.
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

// Drops one copy of a template at a random place and angle, and lists it in itemsInCurrentLevel. A
// null template is skipped, so an unset entry in the level data spawns nothing.
void GameManager::SpawnCopy(GameObject* itemTemplate) {
    if (!itemTemplate) return;
    Vector3 pos{engine::Random::Range(-2.0f, 2.0f), engine::Random::Range(-2.5f, 1.0f), engine::Random::Range(-1.0f, 3.5f)};
    float ax = float(engine::Random::Range(0, 180));
    float ay = float(engine::Random::Range(0, 180));
    float az = float(engine::Random::Range(0, 180));
    GameObject* copy = engine::Instantiate(itemTemplate, pos, engine::Quaternion::Euler(ax, ay, az));
    // The template may be kept inactive in the scene, so the copy is switched on if it arrives
    // that way.
    if (!copy->activeSelf()) copy->SetActive(true);
    itemsInCurrentLevel.emplace_back(copy);
    // The routine gets a reference and not the raw pointer, so that after its wait it can tell
    // whether the copy still exists.
    StartCoroutine(DelayCollider(ItemRef(copy)));
}

// Puts the level's items into play: three copies per letter or per objective triple, then the
// groups, then the specials. Whole triples matter because the bar clears items in threes.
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
        // The extra triples depend on the screen's shape and the number of groups, and are added
        // to each group. A group of 6 with 1 extra spawns 3 * 7 = 21 copies, still a multiple of
        // three.
        int e = ExtraTriples(engine::Screen::Aspect(), L.levelItemGroups.size());
        for (const auto& g : L.levelItemGroups)
            for (int c = 0; c < 3 * (g.levelItemQty + e); ++c) SpawnCopy(g.levelItem);
        auto* save = SaveManager();
        // One hammer, and just in levels that have item groups, once the saved level has reached
        // the unlock level.
        if (save && save->dadesLocals.actualLevel >= GameMaster::LEVEL_UNLOCK_ROOMS) SpawnCopy(hammerObj);
    }
    // Special quantities are single pieces, not triples.
    for (const auto& s : L.specialItems)
        for (int c = 0; c < s.levelItemQty; ++c) SpawnCopy(s.levelItem);
    if (levelNo == 2) FirstEraserItemInBar();
}

void GameManager::WinableSetting() { CountLetters(); }

Routine GameManager::DelayCollider(ItemRef item) {
    // Real time, so the colliders come on even if game time is slowed or stopped meanwhile.
    co_await engine::WaitForSecondsRealtime{COLLIDER_DELAY};
    // An item already put into the bar keeps its shape off, or it could be tapped again there.
    if (!item || IsInBar(item.raw())) co_return;
    SetColliders(item.raw(), true);
}

void GameManager::NextButton() {
    if (auto* source = engine::FindObjectOfType<TestLevelSource>()) source->NextTestLevel();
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
    // This holds back the bar's work only; merge routines already started are not cancelled by it.
    if (gameOver || LevelSession::Read().gameIsPause) return;
    // Triples are looked for before the full-bar check, so an item that fills the bar and
    // completes a triple has that triple considered first.
    MoveItemToItemList();
    Match3PointsAndMove();
    CheckFullBar();
}

ItemId* GameManager::IdOf(const ItemRef& item) const { return item ? item->GetComponent<ItemId>() : nullptr; }

// The bar is ordered first because an item's index in tileBar picks its slot. This runs each
// frame, so rotation and scale are simply set again.
void GameManager::MoveItemToItemList() {
    OrderBar();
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
        // MergeItem and MergeSpecialItem clear isInTileBar, which ends the pull here; otherwise it
        // would compete with the merge's own moves.
        if (id && id->isInTileBar && slot) PullToSlot(go, slot->position() + SLOT_OFFSET);
    }
    // Moves of items that have left the bar end on their own; their entries go once they have.
    std::erase_if(barMoves_, [this](const BarMove& m) {
        return !m.item || (!(m.tween && m.tween->IsActive()) && !IsInBar(m.item.raw()));
    });
}

// Called each frame for each item in the bar, so it must not start a new move unless the target
// has changed or the item has been shifted. barMoves_ remembers the running tween and its target
// for that test.
void GameManager::PullToSlot(GameObject* go, Vector3 slot) {
    auto it = std::find_if(barMoves_.begin(), barMoves_.end(), [go](const BarMove& m) { return m.item.Is(go); });
    if (it == barMoves_.end()) {
        barMoves_.push_back({ItemRef(go), nullptr, slot});
        // Taken afresh because push_back may have reallocated the vector and left the old iterator
        // invalid.
        it = barMoves_.end() - 1;
    }
    constexpr float SAME_PLACE = 1e-4f;
    const bool moving = it->tween && it->tween->IsActive();
    // Already on the way to this slot: starting again would restart the tween each frame and the
    // item would hardly advance.
    if (moving && Vector3::Distance(it->to, slot) < SAME_PLACE) return;
    if (!moving && Vector3::Distance(go->transform()->position(), slot) < SAME_PLACE) return;
    // A new slot (or the item was moved off its slot): one move from where it is now.
    if (moving) it->tween->Kill();
    // The old tween has been ended by now, so two tweens do not write the same position.
    it->tween = engine::Tweens::Move(go->transform(), slot, SLOT_MOVE_TIME);
    it->to = slot;
}

Routine GameManager::UnblockItemFromCatching() {
    // Shorter than the 0.3 seconds MergeItem waits, so picking opens again before the triple has
    // closed up.
    co_await engine::WaitForSeconds{0.2f};
    itemCatchBlocked = false;
}

// ---- triples ----

void GameManager::Match3PointsAndMove() { FindTriples(); }

// Index 0: the triple to merge is the first three entries of collectedList.
void GameManager::TripleFound() { StartCoroutine(MergeItem(0)); }

void GameManager::HammerInBar(const ItemRef& item) { StartCoroutine(MergeSpecialItem(item)); }

// Merges the three entries starting at i. Picking is blocked at 0 seconds and freed at 0.2, the
// outer items start towards the middle one at 0.3, and at about 0.4 the effect and the bookkeeping
// follow.
Routine GameManager::MergeItem(int i) {
    size_t a = size_t(i), b = size_t(i) + 1, c = size_t(i) + 2;
    if (collectedList.size() > c) {
        // Releases the outer two from their slots. The middle item keeps its flag and stays at its
        // slot as the meeting point.
        if (auto* id = IdOf(collectedList[a])) id->isInTileBar = false;
        if (auto* id = IdOf(collectedList[c])) id->isInTileBar = false;
    }
    itemCatchBlocked = true;
    StartCoroutine(UnblockItemFromCatching());
    co_await engine::WaitForSeconds{0.3f};
    // Tested again because the list may have changed during the wait.
    if (collectedList.size() > c) {
        if (collectedList[b]) {
            Vector3 middle = collectedList[b]->transform()->position();
            if (collectedList[a]) engine::Tweens::Move(collectedList[a]->transform(), middle, 0.1f);
            if (collectedList[c]) engine::Tweens::Move(collectedList[c]->transform(), middle, 0.1f);
        }
        // Both routines wait 0.1 seconds, the length of the two moves above, so they act when the
        // items have met.
        StartCoroutine(EffectAndSpawn(i));
        StartCoroutine(MergeItemDelay());
    }
}

Routine GameManager::EffectAndSpawn(int j) {
    co_await engine::WaitForSeconds{0.1f};
    // The list may have been emptied during the wait, and then there is nothing to hide or
    // explode.
    if (collectedList.empty()) co_return;
    for (const auto& item : collectedList)
        if (item) item->SetActive(false);
    size_t middle = size_t(j) + 1;
    // The flag allows one explosion and is cleared once it has been made, so a repeated call does
    // not stack effects.
    if (isNotExplodeYet && match3ExplosionVFX && middle < collectedList.size() && collectedList[middle]) {
        Vector3 at = collectedList[middle]->transform()->position() + Vector3{0, 0.36f, 0};
        GameObject* fx = engine::Instantiate(match3ExplosionVFX, at, engine::Quaternion::identity());
        // A third of the burst takes the merged item's colour.
        auto* burst = fx->GetComponent<engine::ParticleBurst>();
        // Adding half as many entries again makes the colour a third of the palette: 4 entries
        // gain 2, which is 2 of 6. An empty palette gains none.
        if (auto colour = MainColour(collectedList[middle].raw()); burst && colour)
            burst->palette.insert(burst->palette.end(), (burst->palette.size() + 1) / 2, *colour);
        isNotExplodeYet = false;
    }
}

float GameManager::ComboWindow() const {
    // The combo lasts as long as the bar takes to empty, so what the player sees matches the rule;
    // without a bar it is 4 seconds.
    return comboBarController ? comboBarController->speed : 4.0f;
}

// Adds as many stars as the combo counter shows, so a third merge in a row adds three. They join
// listStar, whose length bounds the points that can be earned.
void GameManager::MakeComboStars(GameObject* mergedItem) {
    for (int s = 0; s < comboCounter; ++s) {
        GameObject* starObj = engine::CreateUIObject("Star", nullptr);
        auto* img = starObj->AddComponent<engine::Image>();
        img->sprite = starIcon;
        img->raycastTarget = false;
        starObj->GetComponent<engine::RectTransform>()->sizeDelta = {STAR_SIZE, STAR_SIZE};
        // Hidden until DelaySpawnStar sends it flying.
        starObj->SetActive(false);
        listStar.emplace_back(img);
        starImage = img;
        // The star is set on the starPoint template before that is copied below, so the copy made
        // at the merged item carries this star.
        if (starPoint)
            if (auto* pin = starPoint->GetComponent<WorldSpaceToUI>()) pin->starPic = img;
        if (parentUI) starObj->transform()->SetParent(parentUI->transform(), false);
        if (starPoint && mergedItem)
            engine::Instantiate(starPoint, mergedItem->transform()->position(), engine::Quaternion::identity());
    }
}

Routine GameManager::MergeItemDelay() {
    co_await engine::WaitForSeconds{0.1f};
    // The win test follows only a merge that CompleteMerge accepts, after its bookkeeping is done.
    if (CompleteMerge(engine::Time::time, double(ComboWindow()))) WinCondition();
}

void GameManager::Merging(const ItemRef&) {
    PlaySound("combo");
    PlaySound("good");
}

void GameManager::ComboRaised(const ItemRef& middle) {
    // From the second merge on the combo bar runs.
    if (comboCounter >= 2 && comboBarController) comboBarController->Refill();
    // The stars must exist before the routine below walks listStar to launch them.
    MakeComboStars(middle.get());
    StartCoroutine(DelaySpawnStar());
}

void GameManager::LetterCompleted(size_t slot, GameObject* const& letter) {
    const ItemId* want = letter ? letter->GetComponent<ItemId>() : nullptr;
    if (want && slot < lettersImages.size() && lettersImages[slot]) {
        lettersImages[slot]->sprite = want->propImage;
        // White removes the waiting tint that SetLevel gave the letter.
        lettersImages[slot]->color = engine::Color::white();
        lettersImages[slot]->gameObject()->SetActive(true);
        if (engine::Transform* back = lettersImages[slot]->transform()->parent()) {
            if (auto* img = back->gameObject()->GetComponent<engine::Image>()) img->color = LETTER_SLOT_FOUND;
            if (auto* pop = back->gameObject()->GetComponent<engine::Animation>()) pop->Play();
        }
    }
}

// The row shows a slot for each letter of the word and no more; its layout centres them, and a
// short word's slots grow to fill the row.
void GameManager::ShowWordSlots() {
    if (!levelLetterLayout || levelLetterLayout->transform()->childCount() == 0) return;
    engine::Transform* row = levelLetterLayout->transform()->GetChild(0);
    int shown = 0;
    for (int i = 0; i < row->childCount(); ++i) {
        const bool letter = size_t(i) < levelMapping.size() && levelMapping[size_t(i)];
        GameObject* slot = row->GetChild(i)->gameObject();
        slot->SetActive(letter);
        shown += letter ? 1 : 0;
    }
    // A row of 8 slots with 4 letters would grow by 2, unless LETTER_ROW_MAX_SCALE is lower. With
    // no letter shown the scale is 1, which avoids dividing by zero.
    const float s = shown > 0 ? std::min(LETTER_ROW_MAX_SCALE, float(row->childCount()) / float(shown)) : 1.0f;
    row->localScale = {s, s, 1};
    // Laid out after the slots are switched, so that the hidden ones no longer take up room.
    if (auto* layout = row->gameObject()->GetComponent<engine::HorizontalLayoutGroup>()) layout->Rebuild();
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
            // The distance is measured between the two centres and added to the star's own
            // anchored position, so star and target may have different anchors.
            engine::Vector2 delta = starEnd->WorldRect().center() - rect->WorldRect().center();
            engine::Tweens::Value(star->gameObject(), from, from + delta, starFlyingSpeed,
                                  [rect = Ref<engine::RectTransform>(rect)](engine::Vector2 v) {
                                      if (rect) rect->anchoredPosition = v;
                                  });
        }
        StartCoroutine(DelayStarDisable(star));
        // Flight times run 0.3, 0.32, 0.34 and so on, and return to 0.3 on reaching 0.5, so the
        // stars of one launch land one after another.
        starFlyingSpeed += 0.02f;
        if (starFlyingSpeed >= 0.5f) starFlyingSpeed = 0.3f;
    }
}

// Takes the reference by value, because listStar may grow and move its entries while this routine
// waits.
Routine GameManager::DelayStarDisable(Ref<engine::Image> star) {
    // Copied before the wait, since DelaySpawnStar goes on changing the shared speed for the stars
    // that follow.
    float flight = starFlyingSpeed;
    co_await engine::WaitForSecondsRealtime{flight};
    if (star) star->gameObject()->SetActive(false);
    // Each star earned is a point, counted at its first landing (older stars fly again with every
    // merge).
    auto it = std::find(listStar.begin(), listStar.end(), star);
    // A star's place in the list is its point number: the star at index 2 is worth point 3 and
    // raises a total of 2 to 3. When it lands again the total is already 3 and stays so.
    int32_t earned = int32_t(it - listStar.begin()) + 1;
    if (it != listStar.end() && earned > collectedPoint) {
        collectedPoint = earned;
        if (inGamePoint) inGamePoint->text = std::to_string(collectedPoint);
    }
}

Routine GameManager::MergeSpecialItem(ItemRef item) {
    // Ends the pull towards the slot, so the hammer is left alone until it is hidden.
    if (auto* id = IdOf(item)) id->isInTileBar = false;
    TakeHammer(item);
    if (LevelFlow* flow = Flow()) flow->ActivateLoseBoxInfo();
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
    if (const ItemId* id = item ? item->GetComponent<ItemId>() : nullptr) CountIn(id->id);
}

// The reverse of CheckForObjectives, for an item that goes back into play; an item without an
// ItemId changes no count in either.
void GameManager::ReturnObjectToObjectives(GameObject* item) {
    if (const ItemId* id = item ? item->GetComponent<ItemId>() : nullptr) CountBack(id->id);
}

// Cards exist for normal levels alone. The card strip gets the full id and count lists, matched by
// index, and works out for itself which card to change.
void GameManager::ObjectiveChanged(size_t) {
    if (levelType == Level::LevelType::normal && cardsManager) cardsManager->DeleteCard(itemIDObjective, itemNumObjective);
}

// ---- end of the level ----

void GameManager::WinCondition() { CheckWin(timer ? timer->timeRemaining : 0.0f); }

// May be called more than once for a level: saving and the analytics event depend on `first`. The
// save comes before the win screen is shown.
void GameManager::Won(int stars, bool first) {
    if (levelType == Level::LevelType::letters && finalLevelPoint && inGamePoint) finalLevelPoint->text = inGamePoint->text;
    LevelFlow* flow = Flow();
    if (first && flow) flow->SaveWinLevel(stars, hammerFounded);
    // The win screen ignores repeated calls.
    if (flow) flow->WinScreen(stars);
    if (first)
        engine::Analytics::ProgressionEvent(engine::ProgressionStatus::Complete, LevelTypeName(levelType),
                                            std::to_string(levelNo), stars);
}

void GameManager::Lost(bool fullBar) {
    // A full bar ends the level while time may still be left, so the clock is stopped here.
    if (fullBar && timer) timer->timerIsRunning = false;
    StartCoroutine(GameOverDelay(fullBar));
}

void GameManager::GameOver(bool fullBar) {
    // Set at once, before the delayed screen, so that Update does no more bar work in the
    // meantime.
    gameOver = true;
    StartCoroutine(GameOverDelay(fullBar));
}

Routine GameManager::GameOverDelay(bool fullBar) {
    co_await engine::WaitForSeconds{0.2f};
    // LevelFlow is looked up after the wait, so the routine holds no pointer that could go stale.
    if (LevelFlow* flow = Flow()) flow->GameOverScreen(fullBar);
}

// ---- helpers ----

std::vector<int32_t> GameManager::BarIds() const {
    std::vector<int32_t> ids;
    // One key per bar entry, in bar order and with empty entries included, so indexes match
    // tileBar.
    for (const auto& item : tileBar) ids.push_back(KeyOf(item));
    return ids;
}

void GameManager::PlaySound(const std::string& id) {
    if (soundManager_) soundManager_->Play(id);
}

void GameManager::PostJumpingIcon() {
    // Only when the help icon exists; no hub is made for nobody to hear.
    if (LevelSession::Read().jumpingHelpIcon && Observer::EventDispatcher::HasInstance())
        Observer::EventDispatcher::Instance()->PostEvent(Observer::EventID::OnJumpingIcon, gameObject());
}

// Takes the item off the list of those in play without destroying it; an item that is not listed
// changes nothing.
void GameManager::RemoveFromPlayArea(GameObject* item) {
    auto it = std::find_if(itemsInCurrentLevel.begin(), itemsInCurrentLevel.end(),
                           [item](const ItemRef& r) { return r.Is(item); });
    if (it != itemsInCurrentLevel.end()) itemsInCurrentLevel.erase(it);
}

bool GameManager::IsInBar(const GameObject* item) const {
    // Compares the objects themselves and not their ids, as several copies of one item share an
    // id.
    return std::any_of(tileBar.begin(), tileBar.end(), [item](const ItemRef& r) { return r.Is(item); });
}

// Hands the item from physics to the bar: the flag lets MoveItemToItemList pull it, the kinematic
// body no longer falls or gets pushed while tweened, and with its colliders off it cannot be
// tapped again.
void GameManager::EnteredBar(const ItemRef& item) {
    if (!item) return;
    if (auto* id = item->GetComponent<ItemId>()) id->isInTileBar = true;
    if (auto* rb = item->GetComponent<engine::Rigidbody>()) rb->isKinematic = true;
    SetColliders(item.raw(), false);
    PostJumpingIcon();
}

// Searched for on each call and null when the scene has none, so callers test the result.
LocalSaveManager* GameManager::SaveManager() const { return engine::FindObjectOfType<LocalSaveManager>(); }

LevelFlow* GameManager::Flow() { return LevelSession::Read().menuManager.get(); }

}  // namespace VornBase
