/*
 * Polls the saved coins and rewrites the text only on a change; shown starts at INT64_MIN so that
 * the first balance gets written.
 */
#include "game/levelflow/CoinBalance.h"

#include "game/persistence/LocalSaveManager.h"

namespace VornBase {

void CoinBalance::OnEnable() { Refresh(); }

void CoinBalance::Update() { Refresh(); }

void CoinBalance::Refresh() {
    auto* save = LocalSaveManager::Instance();
    if (!text || !save || save->dadesLocals.goldCoins == shown) return;
    shown = save->dadesLocals.goldCoins;
    text->text = std::to_string(shown);
}

}  // namespace VornBase
