#pragma once
// Publish/subscribe hub. Callbacks take one value (the event's parameter, possibly empty) and are
// called in registration order. Registering returns a token; the token removes that callback.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "game/shared/EventID.h"

namespace Observer {

class EventDispatcher : public engine::Component {
public:
    using Callback = std::function<void(const std::any& param)>;
    using ListenerToken = uint64_t;

    // Creates the hub on its own surviving object when there is none.
    static EventDispatcher* Instance();
    static bool HasInstance();

    // A callback registered with an owner is dropped once the owner is destroyed, so a component
    // that forgot to remove itself is never called after its death.
    ListenerToken RegisterListener(EventID eventID, Callback callback,
                                   std::shared_ptr<const engine::Life> owner = nullptr);
    void RemoveListener(EventID eventID, ListenerToken token);
    void PostEvent(EventID eventID, const std::any& param = {});
    void ClearAllListener();

    // Whether the id has an entry (possibly with no callbacks left in it).
    bool HasEntry(EventID eventID) const { return _listeners.count(eventID) > 0; }

    void Awake() override;
    void OnDestroy() override;

private:
    struct Listener {
        ListenerToken token;
        Callback callback;
        std::shared_ptr<const engine::Life> owner;
    };

    static inline engine::Ref<EventDispatcher> s_instance;
    static inline ListenerToken nextToken = 1;
    std::map<EventID, std::vector<Listener>> _listeners;
};

}  // namespace Observer
