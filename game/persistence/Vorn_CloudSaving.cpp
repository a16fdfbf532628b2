/*
 * Chooses at start-up between local play and a cloud merge, then passes later saves on to the
 * store. Start probes the connection and OnProbed either plays locally or asks for a
 * synchronisation, whose completion leads through OnSynchronizeComplete to
 * CompareCloudAndLocalCopy. Local saves arrive through the cloudUpload hook, which fills
 * dadesNuvol and calls SaveCloudData. Uploads ask for a synchronisation only while
 * connectedWithCloud is set, and on the first success it is set after the merge, not before.
 */
#include "game/persistence/Vorn_CloudSaving.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/services/Services.h"
#include "game/persistence/LoadingSceneFunctions.h"
#include "game/persistence/LocalSaveManager.h"
#include "game/persistence/RecordDisplay.h"
#include "game/persistence/Vorn_NetworkServices.h"
#include "game/shared/DataToSaveJson.h"

namespace VornBase {

using engine::Log;
using engine::Services;

void Vorn_CloudSaving::Awake() {
    Singleton<Vorn_CloudSaving>::Awake();
    // The hook is static and can outlive this component, hence the Ref tested inside it.
    engine::Ref<Vorn_CloudSaving> self(this);
    // Every local save hands its fresh copy over and uploads it.
    LocalSaveManager::cloudUpload = [self](const DataToSave& copy) {
        if (!self) return;
        self->dadesNuvol = copy;
        self->SaveCloudData();
    };
}

void Vorn_CloudSaving::OnDestroy() {
    // Only the component held as the singleton clears the hook; destroying another one leaves it
    // in place.
    if (_instance.Is(this)) LocalSaveManager::cloudUpload = nullptr;
}

void Vorn_CloudSaving::OnEnable() {
    auto& store = Services::Cloud();
    engine::Ref<Vorn_CloudSaving> self(this);
    syncToken_ = store.AddSyncCompleteListener([self](bool ok) {
        if (self) self->OnSynchronizeComplete(ok);
    });
    changedToken_ = store.AddSavedDataChangedListener([self](const std::vector<std::string>& keys) {
        if (self) self->OnSavedDataChanged(keys);
    });
    userToken_ = store.AddUserChangedListener([](const std::string&) {});  // heard, not acted on
}

void Vorn_CloudSaving::OnDisable() {
    // During shutdown the engine may already be gone, and with it the store to deregister from.
    if (!engine::Engine::Current()) return;
    auto& store = Services::Cloud();
    for (int t : {syncToken_, changedToken_, userToken_}) store.RemoveListener(t);
    syncToken_ = changedToken_ = userToken_ = 0;
}

void Vorn_CloudSaving::Start() {
    engine::Ref<Vorn_CloudSaving> self(this);
    auto* net = Vorn_NetworkServices::Instance();
    if (!net) {
        OnProbed(false);
        return;
    }
    net->CheckIfInternetConnectionAvailable([self](bool connected) {
        if (self) self->OnProbed(connected);
    });
}

// On the cloud path nothing more happens here: the listener added in OnEnable must be in place, or
// neither the record nor the scene change would follow.
void Vorn_CloudSaving::OnProbed(bool connected) {
    auto& store = Services::Cloud();
    if (connected && store.IsAvailable()) {
        store.Synchronize();  // the rest happens when it completes
        return;
    }
    // No connection, or no store to synchronise with (no service or no sign-in): play locally.
    connectedWithCloud = false;
    InitialiseLocally();
    ScheduleHandOver(HANDOVER_OFFLINE);
}

void Vorn_CloudSaving::InitialiseLocally() {
    if (auto* save = LocalSaveManager::Instance()) save->InitialiseLocally();
}

void Vorn_CloudSaving::ScheduleHandOver(float seconds) {
    // Only the loading scene has one; elsewhere no scene change is due.
    if (auto* handOver = engine::FindObjectOfType<LoadingSceneFunctions>()) handOver->GoToMainScene(seconds);
}

// Runs after every synchronisation, not just the first, so uploads and the sign-in button end up
// here too. A failed one falls back to the local record and still hands over.
void Vorn_CloudSaving::OnSynchronizeComplete(bool success) {
    if (success) {
        // Read here to see whether the cloud holds a usable record; the comparison reads the store
        // again for itself.
        dadesNuvol = GetCloudData(cloudDataKey);
        if (dadesNuvol) {
            CompareCloudAndLocalCopy();  // schedules the scene change itself
            connectedWithCloud = true;
            SendUnsent();
            return;
        }
        InitialiseLocally();
        connectedWithCloud = true;
        SendUnsent();
    } else {
        InitialiseLocally();
        connectedWithCloud = false;
    }
    ScheduleHandOver(HANDOVER_SYNCED);
}

// What the merge or a new player's first save set before the game counted as synchronised (those
// uploads ask for no synchronisation) goes up now rather than with some later save.
void Vorn_CloudSaving::SendUnsent() {
    auto& store = Services::Cloud();
    // The synchronisation asked for here completes back into OnSynchronizeComplete and so into
    // this method. The test for unsent changes is what ends that circle.
    if (store.IsAvailable() && store.HasUnsentChanges()) store.Synchronize();
}

void Vorn_CloudSaving::OnSavedDataChanged(const std::vector<std::string>& keys) {
    for (const auto& k : keys)
        if (k == cloudDataKey) CompareCloudAndLocalCopy();
}

std::optional<DataToSave> Vorn_CloudSaving::GetCloudData(const std::string& key) {
    std::optional<std::string> text = Services::Cloud().GetString(key);
    if (!text || text->empty()) return std::nullopt;
    // Checked before parsing, so an oversized text costs no JSON work. 65536 bytes still pass,
    // 65537 do not.
    if (text->size() > MAX_CLOUD_TEXT) {
        Log::Warning("The cloud copy under \"" + key + "\" is " + std::to_string(text->size()) +
                     " bytes, more than a player record can be; it is not used");
        return std::nullopt;
    }
    DataToSaveReadResult read = DataToSaveJson::Read(*text);
    if (!read) {
        Log::Warning("The cloud copy under \"" + key + "\" is not a player record (" + read.error + "); it is not used");
        return std::nullopt;
    }
    return std::move(read.record);
}

void Vorn_CloudSaving::CompareCloudAndLocalCopy() {
    auto* save = LocalSaveManager::Instance();
    if (!save) return;
    std::optional<DataToSave> cloud = GetCloudData(cloudDataKey);
    // Reloads the live record from the file, so changes not yet saved are replaced before the
    // levels are compared.
    DataToSave* local = save->LoadGameLocally();
    if (local) {
        if (!cloud) {
            SaveCloudData(cloudDataKey, *local);  // the cloud has nothing usable: it gets ours
        } else if (local->actualLevel > cloud->actualLevel) {
            cloud->actualLevel = local->actualLevel;
            SaveCloudData(cloudDataKey, *cloud);
        } else if (local->actualLevel < cloud->actualLevel) {
            // With local level 9 and cloud level 12 the whole cloud record becomes the live one.
            // Saving it also sends it back up through the hook; the levels are then equal, and
            // equal levels write nothing, so the exchange settles.
            save->dadesLocals = *cloud;
            save->SaveGameLocally();
        }
    } else if (cloud) {
        save->dadesLocals = *cloud;
        save->SaveGameLocally();
    } else {
        save->InitialiseLocally();
        SaveCloudData(cloudDataKey, save->dadesLocals);
    }
    ScheduleHandOver(HANDOVER_SYNCED);
    // The menu may already be showing the old values, so it is refreshed after the record has its
    // final state.
    if (auto* menu = engine::FindObjectOfType<RecordDisplay>()) {
        menu->SetTopBarInfo();
        menu->SetRooms();
    }
}

void Vorn_CloudSaving::SaveCloudData() {
    if (dadesNuvol) SaveCloudData(cloudDataKey, *dadesNuvol);
}

// Does nothing while offline or without a store; the progress then stays in the local file until a
// later save or merge sends it. SetString only places the text in the store, and the
// synchronisation is left out during the first merge because connectedWithCloud is still false.
void Vorn_CloudSaving::SaveCloudData(const std::string& key, const DataToSave& data) {
    auto* net = engine::FindObjectOfType<Vorn_NetworkServices>();
    auto& store = Services::Cloud();
    if (!net || !net->isInternetActive || !store.IsAvailable()) return;
    store.SetString(key, DataToSaveJson::Write(data));
    if (connectedWithCloud) store.Synchronize();
}

// The result arrives in OnSynchronizeComplete, which sets connectedWithCloud on success and so
// makes CloudSignIn hide its button.
void Vorn_CloudSaving::SignInGoogle() {
    auto& store = Services::Cloud();
    if (store.IsAvailable()) store.Synchronize();
}

}  // namespace VornBase
