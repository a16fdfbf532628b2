/*
 * Keeps a list of callbacks per event id in one shared component and calls them when an event is
 * posted. Instance creates that component on demand, Awake settles which one stays if there are
 * two, and OnDestroy empties the lists and frees the slot.
 */
#include "game/shared/EventDispatcher.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace Observer {

EventDispatcher* EventDispatcher::Instance() {
    if (!s_instance) {
        engine::GameObject* go = engine::GameObject::Create("Singleton - EventDispatcher");
        // Stored at once: inside a scene build, Awake comes later and then finds itself stored.
        s_instance = go->AddComponent<EventDispatcher>();
    }
    return s_instance.get();
}

bool EventDispatcher::HasInstance() { return static_cast<bool>(s_instance); }

void EventDispatcher::Awake() {
    engine::DontDestroyOnLoad(gameObject());
    // A surplus hub destroys its own object. Its OnDestroy then finds that it is not the stored
    // one and leaves the shared pointer alone.
    if (s_instance && !s_instance.Is(this)) {
        engine::Destroy(gameObject());
        return;
    }
    s_instance = this;
}

void EventDispatcher::OnDestroy() {
    if (!s_instance.Is(this)) return;
    ClearAllListener();
    s_instance = nullptr;
}

EventDispatcher::ListenerToken EventDispatcher::RegisterListener(EventID eventID, Callback callback,
                                                                 std::shared_ptr<const engine::Life> owner) {
    ListenerToken token = nextToken++;
    _listeners[eventID].push_back({token, std::move(callback), std::move(owner)});
    return token;
}

// An unknown id or token is ignored. Removing the last callback leaves an empty entry, which the
// next post of that id erases.
void EventDispatcher::RemoveListener(EventID eventID, ListenerToken token) {
    auto it = _listeners.find(eventID);
    if (it == _listeners.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Listener& l) { return l.token == token; }),
               list.end());
}

// Drops listeners with dead owners first, then calls the rest from a copy, since a callback that
// registers or removes listeners would otherwise change the list being walked. A listener removed
// during the post is therefore still called this time.
void EventDispatcher::PostEvent(EventID eventID, const std::any& param) {
    auto it = _listeners.find(eventID);
    if (it == _listeners.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const Listener& l) { return l.owner && !l.owner->alive; }),
               list.end());
    if (list.empty()) {
        _listeners.erase(it);
        return;
    }
    // A callback may register or remove listeners; the ones present at the post are called.
    std::vector<Listener> snapshot = list;
    for (const Listener& l : snapshot) {
        // Checked again here, because an earlier callback in the same post may have destroyed this
        // one's owner.
        if (l.owner && !l.owner->alive) continue;
        if (l.callback) l.callback(param);
    }
}

void EventDispatcher::ClearAllListener() { _listeners.clear(); }

}  // namespace Observer
