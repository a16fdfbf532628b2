#pragma once
// Owns the live player record for the whole run and keeps it in "dadesLocals.dat" in the persistent
// data folder. Other code changes dadesLocals directly and then calls SaveGameLocally.
//
// A save never damages the previous file: it is written beside it and renamed over it, and the
// previous content stays as "dadesLocals.dat.bak". A file that cannot be read as a player record is
// moved aside (never deleted) and the backup is used when it is good; only with no good copy does a
// new player start.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/UI.h"
#include "game/shared/DataToSave.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class LocalSaveManager : public Singleton<LocalSaveManager> {
public:
    // Receives each saved copy for the cloud store; unset when there is no cloud synchroniser.
    // The save neither waits for it nor depends on its outcome.
    static inline std::function<void(const DataToSave& cloudCopy)> cloudUpload;

    DataToSave dadesLocals;
    engine::Ref<engine::Text> console;

    // Loads the file if there is one, else creates the new player and saves it.
    void InitialiseLocally();
    // The live record filled from the file, or none when there is no usable file.
    DataToSave* LoadGameLocally();
    void SaveGameLocally();
    // Deletes the file; the live record takes the reset state. Bound to a reset control.
    void ResetData();

    static std::string SaveFilePath();

private:
    void AppendConsole(const std::string& line);
    // The start of a progress: a new player and a reset differ only in these values.
    void SetProgress(int32_t level, int32_t room, int32_t coins, int32_t eachBooster);
    // Copies what the file keeps; starterPackBuyed stays as it is.
    static void CopyStoredFields(const DataToSave& from, DataToSave& to);
    // The record in a file, or none with the reason in `error`.
    static std::optional<DataToSave> ReadRecord(const std::string& path, std::string& error, bool& missing);
    static std::string MoveAside(const std::string& path);
};

}  // namespace VornBase
