/*
 * Shortcuts that let a component register or post without fetching the hub; they go through
 * Instance, so even a post creates the hub if there is none.
 */
#include "game/shared/EventDispatcherExtension.h"

namespace Observer {

EventDispatcher::ListenerToken EventDispatcherExtension::RegisterListener(engine::Component* listener,
                                                                          EventID eventID,
                                                                          EventDispatcher::Callback callback) {
    // The listener's life becomes the owner. Without a listener there is no owner, so the callback
    // stays until its token is removed or the lists are cleared.
    return EventDispatcher::Instance()->RegisterListener(eventID, std::move(callback),
                                                         listener ? listener->life() : nullptr);
}

void EventDispatcherExtension::PostEvent(engine::Component*, EventID eventID, const std::any& param) {
    EventDispatcher::Instance()->PostEvent(eventID, param);
}

// Listeners receive an empty value here, so they must check before casting it.
void EventDispatcherExtension::PostEvent(engine::Component*, EventID eventID) {
    EventDispatcher::Instance()->PostEvent(eventID, {});
}

}  // namespace Observer
