/*
 * Marks the object as surviving scene loads once Start runs, not before.
 */
#include "game/shared/DoNotDestroy.h"

#include "engine/core/GameObject.h"

namespace VornBase {

void DoNotDestroy::Start() { engine::DontDestroyOnLoad(gameObject()); }

}  // namespace VornBase
