/*
 * Counts lives back by the clock instead of by frames: the preferences hold the count and the
 * moment of the next life, and CalculateNextHeartTime turns the time passed into whole lives. The
 * stored time key doubles as the sign that a period is running; filling up deletes it, and the
 * next save below the maximum starts a new one. A second, temporary pair of keys holds the loss of
 * a level under way, which loading makes real and DeleteTemp drops.
 */
#include "game/meta/HeartsManager.h"

#include <cstdio>
#include <limits>

#include "engine/core/Time.h"
#include "engine/services/Analytics.h"
#include "engine/services/Localization.h"
#include "engine/storage/Prefs.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/shared/GameMaster.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

using engine::PlayerPrefs;
using engine::WallClock;

namespace {
// Preferences hold 32-bit integers.
int ToStored(int64_t unixSeconds) {
    // Clamps rather than casts, since Unix seconds pass the 32-bit range in 2038 and a wrapped
    // negative would read as a time long past.
    if (unixSeconds > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (unixSeconds < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int(unixSeconds);
}
}  // namespace

void HeartsManager::Awake() {
    Singleton<HeartsManager>::Awake();
    LoadLastTimeHeartLost();
}

void HeartsManager::ShowLives() {
    if (heartLivesNum) heartLivesNum->text = std::to_string(currentLives);
}

// The sign is dropped because Update passes now minus the due time, which is negative while
// waiting: -1790 gives "29:50".
std::string HeartsManager::FormatSpan(int64_t seconds) {
    int64_t a = seconds < 0 ? -seconds : seconds;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", int((a / 60) % 60), int(a % 60));
    return buf;
}

void HeartsManager::Update() {
    // Without the menu's text no life is counted here; the next CalculateNextHeartTime makes up
    // for the whole gap.
    if (!timeForNextHeartText) return;
    if (currentLives >= maxLives) {
        // Follows a change of language.
        if (timeForNextHeartText->text != engine::Localization::Get(FULL_KEY))
            timeForNextHeartText->text = engine::Localization::Get(FULL_KEY);
        return;
    }
    const int64_t now = WallClock::Now();
    timeForNextHeartText->text = FormatSpan(now - horaProximCor);
    // CalculateNextHeartTime moves the due time past now, so this runs once per period and not
    // once per frame.
    if (now > horaProximCor) {
        CalculateNextHeartTime();
        SaveLivesTime();
    }
}

void HeartsManager::LoadLastTimeHeartLost() {
    // A temporary count means a level was begun and not settled; it is copied to the lasting key
    // before DeleteTemp erases it.
    if (PlayerPrefs::HasKey(currentLivesStrTemp)) {
        currentLives = PlayerPrefs::GetInt(currentLivesStrTemp);
        PlayerPrefs::SetInt(currentLivesStr, currentLives);
    } else if (PlayerPrefs::HasKey(currentLivesStr)) {
        currentLives = PlayerPrefs::GetInt(currentLivesStr);
    } else {
        currentLives = maxLives;
    }

    const bool hasTemp = PlayerPrefs::HasKey(horaGuardadaUltimCorPerdutTemp);
    const bool hasStored = PlayerPrefs::HasKey(horaGuardadaUltimCorPerdut);
    // The temporary time is used just when no period was running, as with a level begun on full
    // lives.
    if (hasTemp && !hasStored) {
        const int t = PlayerPrefs::GetInt(horaGuardadaUltimCorPerdutTemp);
        PlayerPrefs::SetInt(horaGuardadaUltimCorPerdut, t);
        horaProximCor = t;
    } else if (hasStored && !hasTemp) {
        horaProximCor = PlayerPrefs::GetInt(horaGuardadaUltimCorPerdut);
    } else if (!hasTemp && !hasStored) {
        horaProximCor = LONG_AGO;
    }
    // Both present: the running period stays as stored; the main menu loads it on its start.

    DeleteTemp();
    if (currentLives > maxLives) currentLives = maxLives;
    // A damaged store must not hand out negative lives.
    if (currentLives < 0) currentLives = 0;
}

void HeartsManager::CalculateNextHeartTime() {
    if (currentLives >= maxLives) {
        LivesToFull();
        return;
    }
    if (PlayerPrefs::HasKey(horaGuardadaUltimCorPerdut)) {
        const int64_t periodStart = horaProximCor - regenerationTime;
        const int64_t elapsed = WallClock::Now() - periodStart;
        // A clock set back before the period's start gives zero or less, so nothing is granted or
        // taken.
        const int64_t n = elapsed / regenerationTime;  // truncated toward zero
        if (n >= 1) {
            // With 2 lives and a due time 2000 seconds ago, elapsed is 3800 and n is 2, so lives
            // become 4. The sum is capped in 64 bits before the cast to int.
            currentLives = int(std::min<int64_t>(int64_t(currentLives) + n, maxLives + 1));
            if (currentLives >= maxLives) {
                currentLives = maxLives;
                LivesToFull();
            }
            // Moves by whole periods, not from now, so time already waited counts: in that example
            // the next life is 1600 seconds away.
            horaProximCor += n * regenerationTime;
        }
    }
    ShowLives();
    SaveLivesTime();
}

void HeartsManager::SaveLivesTime() {
    // Full lives store nothing, so the keys LivesToFull deleted stay deleted.
    if (currentLives >= maxLives) return;
    // A missing key means no period is running, as after the first life lost from full. Test it
    // before the write below creates the key.
    if (!PlayerPrefs::HasKey(horaGuardadaUltimCorPerdut)) horaProximCor = WallClock::Now() + regenerationTime;
    PlayerPrefs::SetInt(horaGuardadaUltimCorPerdut, ToStored(horaProximCor));
    PlayerPrefs::SetInt(currentLivesStr, currentLives);
    PlayerPrefs::Save();
}

// Expects the caller to have set currentLives to the maximum; it ends the period and refreshes the
// texts. The deletions are not flushed here.
void HeartsManager::LivesToFull() {
    if (timeForNextHeartText) timeForNextHeartText->text = engine::Localization::Get(FULL_KEY);
    if (PlayerPrefs::HasKey(currentLivesStr)) PlayerPrefs::DeleteKey(currentLivesStr);
    if (PlayerPrefs::HasKey(horaGuardadaUltimCorPerdut)) PlayerPrefs::DeleteKey(horaGuardadaUltimCorPerdut);
    ShowLives();
}

// Makes the provisional loss real. The temporary keys must go, or the next load would put their
// count over this one.
void HeartsManager::LoseLive() {
    DeleteTemp();
    if (currentLives > 0) --currentLives;
    ShowLives();
    CalculateNextHeartTime();
    SaveLivesTime();
}

// Leaves currentLives and the lasting keys alone, so DeleteTemp is enough to take the loss back.
// From 0 lives it stores -1, which loading raises to 0.
void HeartsManager::LoseLiveTemp() {
    currentLivesTemp = currentLives - 1;
    horaProximCorTemp = WallClock::Now() + regenerationTime;
    PlayerPrefs::SetInt(currentLivesStrTemp, currentLivesTemp);
    PlayerPrefs::SetInt(horaGuardadaUltimCorPerdutTemp, ToStored(horaProximCorTemp));
    // Written through at once: a game killed during the level must still lose this life.
    PlayerPrefs::Save();
}

void HeartsManager::DeleteTemp() {
    bool changed = false;
    if (PlayerPrefs::HasKey(currentLivesStrTemp)) { PlayerPrefs::DeleteKey(currentLivesStrTemp); changed = true; }
    if (PlayerPrefs::HasKey(horaGuardadaUltimCorPerdutTemp)) { PlayerPrefs::DeleteKey(horaGuardadaUltimCorPerdutTemp); changed = true; }
    // Likewise a won level's life must not be taken by a crash before the next flush.
    if (changed) PlayerPrefs::Save();
}

void HeartsManager::RefillLives() {
    currentLives = maxLives;
    LivesToFull();
}

void HeartsManager::StartHeartsStuff() {
    LoadLastTimeHeartLost();
    CalculateNextHeartTime();
}

// With 1 life, a restart that gives up one leaves 0 and is refused; with 2 lives it may go on.
bool HeartsManager::HasLifeToPlay(int aboutToLose) {
    CalculateNextHeartTime();
    return currentLives - aboutToLose >= 1;
}

bool HeartsManager::RefillForCoins(const std::string& where) {
    auto* save = LocalSaveManager::Instance();
    if (!save) return false;
    DataToSave& record = save->dadesLocals;
    const int price = GameMaster::FULL_LIVES_PRICE;
    // Checked before anything is touched, so a refusal has nothing to undo.
    if (record.goldCoins < price) {
        SoundManager::PlayIfPresent("error");
        return false;
    }
    record.goldCoins -= price;
    currentLives = maxLives;
    LivesToFull();
    // The bought lives are written through with the coins that paid for them.
    PlayerPrefs::Save();
    save->SaveGameLocally();
    SoundManager::PlayIfPresent("coins");
    engine::Analytics::ResourceEvent(engine::ResourceFlow::Source, "Lives", float(maxLives), "Livesx5", where);
    engine::Analytics::ResourceEvent(engine::ResourceFlow::Sink, "Coin", float(price), "LivesCoins", where);
    return true;
}

}  // namespace VornBase
