/*
 * Loads, creates, saves and resets the player record held in dadesLocals. InitialiseLocally tries
 * LoadGameLocally, which reads the main file and then the backup; if neither gives a record, it
 * sets a new player's values and saves them at once. Loading and saving both go through
 * CopyStoredFields, so only the fields listed there pass between file and memory. Each save also
 * hands its copy to cloudUpload when that is set.
 */
#include "game/persistence/LocalSaveManager.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/storage/AtomicFile.h"
#include "engine/storage/Paths.h"
#include "game/shared/DataToSaveBinary.h"
#include "game/shared/GameMaster.h"

namespace VornBase {

namespace fs = std::filesystem;
using engine::AtomicFile;
using engine::Log;

std::string LocalSaveManager::SaveFilePath() {
    return engine::Paths::PersistentDataPath() + GameMaster::ARXIU_DADES_LOCALS;
}

void LocalSaveManager::AppendConsole(const std::string& line) {
    if (console) console->text += line;
}

// Leaves lastDailyReward and starterPackBuyed as they are; InitialiseLocally sets the former
// itself for a new player.
void LocalSaveManager::SetProgress(int32_t level, int32_t room, int32_t coins, int32_t eachBooster) {
    dadesLocals.actualLevel = level;
    dadesLocals.goldCoins = coins;
    dadesLocals.totalStars = 0;
    dadesLocals.totalHammers = 5;
    dadesLocals.roomNumber = room;
    // A new vector rather than zeros written into the old one: copies of the record share the old
    // vector through its pointer and would change too.
    dadesLocals.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(5, 0);
    dadesLocals.boosterIman = eachBooster;
    dadesLocals.boosterBorrador = eachBooster;
    dadesLocals.boosterRemoli = eachBooster;
    dadesLocals.boosterGel = eachBooster;
}

// A stored field missing from this list would be neither loaded nor saved. The room objects are
// copied as a shared pointer, so both records then refer to the same vector.
void LocalSaveManager::CopyStoredFields(const DataToSave& from, DataToSave& to) {
    to.actualLevel = from.actualLevel;
    to.goldCoins = from.goldCoins;
    to.totalStars = from.totalStars;
    to.totalHammers = from.totalHammers;
    to.roomNumber = from.roomNumber;
    to.roomObjectsUnlocked = from.roomObjectsUnlocked;
    to.boosterIman = from.boosterIman;
    to.boosterBorrador = from.boosterBorrador;
    to.boosterRemoli = from.boosterRemoli;
    to.boosterGel = from.boosterGel;
    to.lastDailyReward = from.lastDailyReward;
}

// `missing` tells an absent file from one that is there but cannot be read or decoded; the caller
// moves only the second kind aside.
std::optional<DataToSave> LocalSaveManager::ReadRecord(const std::string& path, std::string& error,
                                                       bool& missing) {
    engine::FileReadResult file = AtomicFile::Read(path);
    missing = file.missing;
    if (!file) {
        error = file.error;
        return std::nullopt;
    }
    DataToSaveReadResult read = DataToSaveBinary::Read(*file.bytes);
    if (!read) error = read.error;
    return std::move(read.record);
}

// "<path>.damaged-<unix time>", numbered when that name is taken.
std::string LocalSaveManager::MoveAside(const std::string& path) {
    // If "x.damaged-1000" is taken, "x.damaged-1000-2" is tried next, then "-3". An empty result
    // means the file could not be moved, and the callers then leave the new name out of their log
    // line.
    std::string base = path + ".damaged-" + std::to_string(engine::WallClock::Now());
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) {
        Log::Error("Could not move the damaged save " + path + " aside: " + ec.message());
        return {};
    }
    return target;
}

void LocalSaveManager::InitialiseLocally() {
    AppendConsole("\nINITIALIZING LOCALLY");
    std::error_code ec;
    const std::string path = SaveFilePath();
    // A backup on its own is reason enough to load, so losing just the main file does not turn the
    // player into a new one.
    if (fs::exists(path, ec) || fs::exists(AtomicFile::BackupPath(path), ec)) {
        if (LoadGameLocally()) return;
    }
    SetProgress(/*level*/ 1, /*room*/ 1, /*coins*/ 200, /*eachBooster*/ 3);
    dadesLocals.lastDailyReward = engine::WallClock::Now();
    SaveGameLocally();
}

DataToSave* LocalSaveManager::LoadGameLocally() {
    const std::string path = SaveFilePath();
    const std::string backup = AtomicFile::BackupPath(path).string();
    std::string error;
    bool missing = false;
    std::optional<DataToSave> record = ReadRecord(path, error, missing);

    // Moved before any later save can run: that save keeps the previous file as the backup, and
    // the damaged file would push out the good copy.
    if (!record && !missing) {
        std::string aside = MoveAside(path);
        Log::Error("The save file " + path + " cannot be read as a player record (" + error + ")" +
                   (aside.empty() ? std::string() : "; kept as " + aside));
    }
    if (!record) {
        std::string backupError;
        bool backupMissing = false;
        record = ReadRecord(backup, backupError, backupMissing);
        if (record)
            Log::Warning("Loaded the previous save from the backup " + backup);
        else if (!backupMissing) {
            // Kept aside as the save is, or the saves that follow would replace it.
            const std::string aside = MoveAside(backup);
            Log::Error("The backup save " + backup + " cannot be read either (" + backupError +
                       "); no good copy of the save is left" + (aside.empty() ? std::string() : "; kept as " + aside));
        }
        else if (!missing)
            Log::Error("There is no backup save to fall back on; no good copy of the save is left");
    }
    if (!record) {
        if (missing) AppendConsole("\nloadingLocally NOLOCALDATA");
        return nullptr;
    }
    // Reached only with a good record, so a failed load leaves the live record untouched. The
    // pointer returned is to the live member, not to a copy.
    CopyStoredFields(*record, dadesLocals);
    AppendConsole("\nloadingLocally LEVEL = " + std::to_string(dadesLocals.actualLevel));
    return &dadesLocals;
}

void LocalSaveManager::SaveGameLocally() {
    DataToSave copy;
    CopyStoredFields(dadesLocals, copy);  // the file always holds starterPackBuyed false
    const std::string path = SaveFilePath();
    engine::FileWriteResult written = AtomicFile::Write(path, DataToSaveBinary::Write(copy));
    if (!written)
        Log::Error("Could not save the game to " + path + ": " + written.error +
                   "; progress stays in memory and the next save tries again");
    else if (!written.warning.empty())
        Log::Warning("Saved the game to " + path + ", but " + written.warning);
    // The cloud copy goes up even when the local file could not be written: it still keeps
    // the progress.
    AppendConsole("\nCALLING saveCloudData from saveLocally");
    if (cloudUpload) cloudUpload(copy);
}

void LocalSaveManager::ResetData() {
    const std::string path = SaveFilePath();
    // The backup goes too, or the next start would bring the old progress back.
    const std::string backup = AtomicFile::BackupPath(path).string();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        fs::remove(backup, ec);
        Log::Info("No save data to delete.");
        return;
    }
    // The live record is reset only once the file is gone. If the deletion fails, file, backup and
    // memory all keep the old progress.
    if (!fs::remove(path, ec)) {
        Log::Error("Could not delete the save file " + path + ": " + ec.message());
        return;
    }
    fs::remove(backup, ec);
    // Level 0, not the new player's 1, and nothing is written here: the file stays absent until
    // the next save, or until InitialiseLocally creates a new player.
    SetProgress(/*level*/ 0, /*room*/ 0, /*coins*/ 0, /*eachBooster*/ 0);
    Log::Info("Data reset complete!");
}

}  // namespace VornBase
