#pragma once
// The single-instance base of the game's managers: Instance() finds the current one from anywhere.
// The newest instance of a type wins; a destroyed one is looked up again.
#include <string>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace VornBase {

// "VornBase::CanvasManager" -> "VornBase.CanvasManager", as the game's messages print types.
std::string FullTypeName(const std::type_info& type);

template <class T>
class Singleton : public engine::Component {
public:
    // May be none (logged) in scenes without that manager: callers that can run there check.
    static T* Instance() {
        if (!_instance) _instance = engine::FindObjectOfType<T>();
        if (!_instance)
            engine::Log::Error(engine::Format("Returning null for instance of type {0}", {FullTypeName(typeid(T))}));
        return _instance.get();
    }

    // Subclasses that override this call the base first.
    void Awake() override { SetInstance(); }

protected:
    void SetInstance() {
        T* mine = gameObject() ? gameObject()->template GetComponent<T>() : nullptr;
        if (!mine) mine = static_cast<T*>(this);
        if (_instance && _instance.get() != mine)
            engine::Log::Warning(engine::Format("Instance already set for type {0}", {FullTypeName(typeid(T))}));
        _instance = mine;
    }

    static inline engine::Ref<T> _instance;
};

}  // namespace VornBase
