/*
 * Plays a one-shot scale animation: Start stores the object's own scale as the base, and Update
 * multiplies it by a factor that depends only on age.
 */
#include "game/levelplay/EffectLifetime.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace VornBase {

void EffectLifetime::Start() {
    base_ = transform()->localScale;
    transform()->localScale = base_ * startScale;
}

void EffectLifetime::Update() {
    age_ += engine::Time::deltaTime;
    // A zero lifetime skips the division and goes straight to the end scale.
    float t = lifetime > 0 ? engine::Mathf::Clamp01(age_ / lifetime) : 1.0f;
    transform()->localScale = base_ * engine::Mathf::Lerp(startScale, endScale, t);
    if (age_ >= lifetime) engine::Destroy(gameObject());
}

}  // namespace VornBase
