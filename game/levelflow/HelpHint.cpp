/*
 * Picks up to three items of the level and keeps their outlines lit for a short while. Show drops
 * the running hint, asks Choose for new items and lights them; LateUpdate then counts down and
 * lights them again each frame until time runs out or one of them leaves play. Clear ends a hint
 * through Apply, which shares each item's outline component with OutlineSelection and gives way to
 * it on the item under the finger.
 */
#include "game/levelflow/HelpHint.h"

#include <algorithm>
#include <map>

#include "engine/assets/MeshOutline.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/levelflow/OutlineSelection.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"

namespace VornBase {

namespace {

using engine::GameObject;

bool InPlay(const GameObject* go) {
    if (!go || !go->activeInHierarchy() || go->tag != "Items") return false;
    const auto* id = go->GetComponent<ItemId>();
    return id && !id->isInTileBar;
}

// Picked, erased away or destroyed: the hint on it is over.
bool Left(const engine::Ref<GameObject>& item) { return !item || !InPlay(item.raw()); }

}  // namespace

std::vector<GameObject*> HelpHint::Choose(const GameManager& gm) {
    // The play area's items by id, the highest of the pile first, as they are the easiest to see.
    std::map<int32_t, std::vector<GameObject*>> inPlay;
    for (const auto& item : gm.itemsInCurrentLevel)
        if (GameObject* go = item.get(); InPlay(go)) inPlay[SceneItems::IdOf(item)].push_back(go);
    for (auto& [id, items] : inPlay)
        std::stable_sort(items.begin(), items.end(), [](GameObject* a, GameObject* b) {
            // Equal heights keep their order in the level's list, so the choice stays stable.
            return a->transform()->position().y > b->transform()->position().y;
        });
    auto take = [&](int32_t id, std::size_t n) {
        const auto& items = inPlay[id];
        return std::vector<GameObject*>(items.begin(), items.begin() + long(std::min(n, items.size())));
    };

    std::vector<int32_t> order;  // the bar's ids, first seen first
    std::map<int32_t, std::size_t> inBar;
    std::size_t barSize = 0;
    for (const auto& item : gm.tileBar) {
        if (!item) continue;
        ++barSize;
        const int32_t id = SceneItems::IdOf(item);
        if (inBar[id]++ == 0) order.push_back(id);
    }
    // The comparison comes first because the sizes are unsigned: a bar over its limit would wrap
    // to a huge free count.
    const std::size_t free = barSize < std::size_t(GameManager::BAR_SLOTS) ? std::size_t(GameManager::BAR_SLOTS) - barSize : 0;
    // Pairs go first as they need one item, singles need two. With one slot free, a pair fits (3 -
    // 2 = 1) but a single does not (3 - 1 = 2). Ids held three or more times match neither pass.
    for (std::size_t have : {std::size_t(2), std::size_t(1)})
        for (int32_t id : order)
            if (inBar[id] == have && 3 - have <= free && inPlay[id].size() >= 3 - have) return take(id, 3 - have);

    if (free < 3) return {};
    std::vector<int32_t> ids;
    for (const auto& t : gm.itemObjectives) ids.push_back(SceneItems::IdOf(t));
    // Objective ids may repeat here, harmlessly, since the first id with three items wins. Empty
    // entries that the bar's lookups added fail the size test.
    for (const auto& [id, items] : inPlay) ids.push_back(id);
    for (int32_t id : ids)
        if (id >= 0 && inPlay.count(id) && inPlay[id].size() >= 3) return take(id, 3);
    return {};
}

void HelpHint::Show() {
    Clear();
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    for (GameObject* go : Choose(*gm)) hinted.emplace_back(go);
    if (hinted.empty()) return;
    timeLeft = HINT_SECONDS;
    Apply(true);
}

void HelpHint::Clear() {
    // Must run before the list is emptied, as Apply finds the outlines to restore through it.
    Apply(false);
    hinted.clear();
    timeLeft = 0;
}

void HelpHint::LateUpdate() {
    if (hinted.empty()) return;
    timeLeft -= engine::Time::deltaTime;
    // One item leaving ends the hint for the others too, since the triple shown is no longer
    // whole.
    if (timeLeft <= 0 || std::any_of(hinted.begin(), hinted.end(), Left)) {
        Clear();
        return;
    }
    // The finger's highlight switches an outline off as it moves on: the hint lights it again.
    Apply(true);
}

void HelpHint::Apply(bool on) {
    const auto* selection = engine::FindObjectOfType<OutlineSelection>();
    for (const auto& item : hinted) {
        GameObject* go = item.get();
        if (!go) continue;
        auto* outline = go->GetComponent<engine::MeshOutline>();
        if (!outline) {
            // Switching off never adds an outline to an item that has none.
            if (!on) continue;
            outline = go->AddComponent<engine::MeshOutline>();
        }
        const bool fingerOn = selection && selection->highlight.Is(go);
        if (on && !fingerOn) {
            outline->OutlineColor = HINT_COLOR;
            outline->OutlineWidth = HINT_WIDTH;
            outline->SetEnabled(true);
        } else {
            // The look OutlineSelection gives, lit only while the finger is on it.
            outline->OutlineColor = engine::Color{1, 1, 1, 1};
            outline->OutlineWidth = OutlineSelection::OUTLINE_WIDTH;
            outline->SetEnabled(fingerOn);
        }
    }
}

}  // namespace VornBase
