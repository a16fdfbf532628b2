#pragma once
// Mirrors the player record to the cloud store under one key, in its JSON form: decides at
// start-up whether to play from the local file or to merge with the cloud copy first, uploads
// the record after every local save, and merges again whenever the store brings a changed cloud
// copy. The copy with the higher level wins.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/UI.h"
#include "game/shared/DataToSave.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class Vorn_CloudSaving : public Singleton<Vorn_CloudSaving> {
public:
    // A cloud text longer than this is not read (the service holds no more per request either).
    static constexpr size_t MAX_CLOUD_TEXT = 64 * 1024;
    static constexpr float HANDOVER_OFFLINE = 3.0f;
    static constexpr float HANDOVER_SYNCED = 2.0f;

    std::string cloudDataKey = "gametestv3";
    // The cloud copy as last known; none when the store holds nothing.
    std::optional<DataToSave> dadesNuvol = DataToSave{};
    bool connectedWithCloud = false;
    // The main menu's debug text, handed over there; this component writes nothing to it.
    engine::Ref<engine::Text> console;

    void SaveCloudData();
    void SaveCloudData(const std::string& key, const DataToSave& data);
    // The record under `key`, or none (no text, a text too long or not a record: logged).
    std::optional<DataToSave> GetCloudData(const std::string& key);
    void CompareCloudAndLocalCopy();
    // The sign-in button: asks the store to synchronise when it is available.
    void SignInGoogle();
    const std::string& GetCloudDataKey() const { return cloudDataKey; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Start() override;
    std::string TypeName() const override { return "VornBase.Vorn_CloudSaving"; }

private:
    void OnProbed(bool connected);
    void OnSynchronizeComplete(bool success);
    void OnSavedDataChanged(const std::vector<std::string>& keys);
    void InitialiseLocally();
    void SendUnsent();
    static void ScheduleHandOver(float seconds);
    int syncToken_ = 0, changedToken_ = 0, userToken_ = 0;
};

}  // namespace VornBase
