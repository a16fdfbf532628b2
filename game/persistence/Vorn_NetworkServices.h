#pragma once
// The connectivity watcher: probes a web page to learn whether the game is online, follows the
// platform's connectivity and reachability notifications, and probes again on focus changes.
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/UI.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class Vorn_NetworkServices : public Singleton<Vorn_NetworkServices> {
public:
    bool isInternetActive = false;
    bool isHostReachable = false;
    engine::Ref<engine::Text> console;
    // Scene wiring: starts the platform's notifier before the first frame.
    bool startNotifier = false;

    // Probes and sets isInternetActive.
    void CheckIfInternetConnectionAvailable();
    // Probes and tells `action` (connected or not); changes no field.
    void CheckIfInternetConnectionAvailable(std::function<void(bool connected)> action);
    void NotifierOn();
    void NotifierOff();

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnApplicationFocus(bool focused) override;
    std::string TypeName() const override { return "VornBase.Vorn_NetworkServices"; }

private:
    engine::Routine Probe(std::function<void(bool)> report);
    void AppendConsole(const std::string& line);
    int connectivityToken_ = 0, reachabilityToken_ = 0;
};

}  // namespace VornBase
