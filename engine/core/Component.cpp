/*
 * Ties a component to the engine: enabling goes through the lifecycle refresh, and coroutines go
 * to the engine's routine runner under this component as owner. A component with no object yet has
 * no transform, counts as inactive and cannot start coroutines.
 */
#include "engine/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return go_ ? go_->transform() : nullptr; }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Without an object only the flag changes. OnEnable or OnDisable comes from the refresh, which
    // waits while a build is open.
    if (go_) Engine::Get().RefreshLifecycle(go_);
}

bool Component::isActiveAndEnabled() const { return enabled_ && go_ && go_->activeInHierarchy() && !destroyed_; }

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (!go_ || !go_->activeInHierarchy() || destroyed_) {
        Log::Warning("Coroutine couldn't be started because the game object '" + (go_ ? go_->name : std::string("?")) +
                     "' is inactive");
        return {};
    }
    return Engine::Get().routines().Start(this, life(), std::move(routine));
}

void Component::StopCoroutine(const RoutineHandle& h) { Engine::Get().routines().Stop(h); }
void Component::StopAllCoroutines() { Engine::Get().routines().StopAll(this); }

std::string Component::TypeName() const {
    int status = 0;
    char* d = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string n = (status == 0 && d) ? d : typeid(*this).name();
    // __cxa_demangle allocates with malloc, so the result is freed here; free accepts the null of
    // a failure.
    std::free(d);
    // "VornBase::GameManager" -> "VornBase.GameManager"
    for (size_t p = n.find("::"); p != std::string::npos; p = n.find("::", p)) n.replace(p, 2, ".");
    return n;
}

}  // namespace engine
