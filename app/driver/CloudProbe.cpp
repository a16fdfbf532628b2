/*
 * Gathers the cloud store's state and that of two scene objects into one JSON object, looked up
 * afresh on each call. Either object may be absent: then "connected" is false or "signInMessage"
 * is empty.
 */
#include "app/driver/CloudProbe.h"

#include "engine/core/Object.h"
#include "engine/services/Services.h"
#include "game/persistence/CloudSignIn.h"
#include "game/persistence/Vorn_CloudSaving.h"

namespace app {

nlohmann::ordered_json CloudState() {
    engine::CloudStore& store = engine::Services::Cloud();
    auto* sync = engine::FindObjectOfType<VornBase::Vorn_CloudSaving>();
    auto* signIn = engine::FindObjectOfType<VornBase::CloudSignIn>();
    // Stays "none" while the store's last result is neither a success nor a failure, so the field
    // always holds a text.
    const char* last = "none";
    if (store.LastResult() == engine::CloudSyncResult::Success) last = "success";
    if (store.LastResult() == engine::CloudSyncResult::Failure) last = "failure";
    // The user name may show; the token never does.
    return {{"connected", sync && sync->connectedWithCloud},
            {"syncing", store.IsSynchronizing()},
            {"lastResult", last},
            {"version", store.Version()},
            {"signedIn", store.IsAvailable()},
            {"user", store.UserId()},
            {"signInMessage", signIn ? signIn->messageKey() : std::string()}};
}

}  // namespace app
