#pragma once
// Registering and posting from any component, forwarded to the hub. Listeners registered here are
// tied to the component's life.
#include <any>

#include "engine/core/Component.h"
#include "game/shared/EventDispatcher.h"

namespace Observer {

class EventDispatcherExtension {
public:
    EventDispatcherExtension() = delete;

    static EventDispatcher::ListenerToken RegisterListener(engine::Component* listener, EventID eventID,
                                                           EventDispatcher::Callback callback);
    static void PostEvent(engine::Component* sender, EventID eventID, const std::any& param);
    static void PostEvent(engine::Component* sender, EventID eventID);
};

}  // namespace Observer
