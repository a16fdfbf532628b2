#include "game/levelplay/LevelSession.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace VornBase {

namespace {

// The last session found; it knows when its engine has gone.
engine::Ref<LevelSession> g_session;

}  // namespace

LevelSession* LevelSession::Find() {
    if (g_session) return g_session.get();
    if (!engine::Engine::Current()) return nullptr;
    g_session = engine::FindObjectOfType<LevelSession>(true);
    return g_session.get();
}

const LevelSession& LevelSession::Read() {
    static const LevelSession defaults;
    const LevelSession* s = Find();
    return s ? *s : defaults;
}

LevelSession& LevelSession::Write() {
    if (LevelSession* s = Find()) return *s;
    // Without an engine there is nothing to keep it with: such a write is lost.
    if (!engine::Engine::Current()) {
        static LevelSession scratch;
        return scratch;
    }
    engine::GameObject* go = engine::GameObject::Create("LevelSession");
    engine::DontDestroyOnLoad(go);
    g_session = go->AddComponent<LevelSession>();
    return *g_session;
}

}  // namespace VornBase
