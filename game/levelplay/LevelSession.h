#pragma once
// What the level scene's controllers share beyond themselves: the level being played, the pause,
// and the live controllers. There is one session per engine, on an object kept across scene loads,
// so `levelNo` stays until the next level scene sets it; a new engine starts with a clean session
// and nothing of an earlier run is left to reset. The controllers reach it under their usual names
// (`GameManager::levelNo`, `MenuManager::gameIsPause`, `GameManager::instance`).
#include <cstddef>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace VornBase {

class GameManager;
class LevelFlow;

class LevelSession : public engine::Component {
public:
    int32_t levelNo = 0;
    bool gameIsPause = false;
    engine::Ref<GameManager> gameManager;
    engine::Ref<LevelFlow> menuManager;
    engine::Ref<engine::Component> jumpingHelpIcon;
    engine::Ref<engine::Component> soundManagerGP;

    // The running engine's session; values not yet set read as their defaults.
    static const LevelSession& Read();
    // The running engine's session, made on first use.
    static LevelSession& Write();
    // The running engine's session if it has one (never makes one).
    static LevelSession* Find();

    std::string TypeName() const override { return "VornBase.LevelSession"; }
};

// A static-looking name for one value of the session.
template <class T, T LevelSession::*Field>
class SessionValue {
public:
    operator T() const { return LevelSession::Read().*Field; }
    SessionValue& operator=(T value) {
        if (value != T{}) LevelSession::Write().*Field = value;
        else if (LevelSession* s = LevelSession::Find()) s->*Field = value;
        return *this;
    }
};

// A static-looking name for a live controller of type C held by the session.
template <class C, class Base, engine::Ref<Base> LevelSession::*Field>
class SessionInstance {
public:
    C* get() const { return static_cast<C*>((LevelSession::Read().*Field).get()); }
    C* operator->() const {
        C* c = get();
        if (!c) throw engine::MissingReference("reference to a destroyed or absent object");
        return c;
    }
    C& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool Is(const C* c) const { return c && get() == c; }
    operator engine::Ref<C>() const { return engine::Ref<C>(get()); }
    SessionInstance& operator=(C* c) {
        if (c) LevelSession::Write().*Field = engine::Ref<Base>(c);
        else if (LevelSession* s = LevelSession::Find()) s->*Field = nullptr;
        return *this;
    }
    SessionInstance& operator=(std::nullptr_t) { return *this = static_cast<C*>(nullptr); }
};

}  // namespace VornBase
