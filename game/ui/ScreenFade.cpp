/*
 * Starts an alpha fade each time the object is enabled; without an Image it does nothing.
 */
#include "game/ui/ScreenFade.h"

#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"
#include "engine/ui/UI.h"

namespace VornBase {

void ScreenFade::OnEnable() {
    engine::Ref<engine::Image> image(GetComponent<engine::Image>());
    if (!image) return;
    // Stops an earlier fade, whose completion could otherwise hide the object midway through this
    // one.
    engine::Tweens::Kill(gameObject());
    engine::Ref<engine::GameObject> self(gameObject());
    // Copied, so later changes don't affect this fade.
    const bool hide = hideWhenDone;
    engine::Tweens::Value(gameObject(), fromAlpha, toAlpha, duration, [image](float a) {
        if (image) image->color.a = a;
    })
        ->SetEase(engine::Ease::Linear)
        .SetUpdate(true)
        .OnComplete([self, hide] {
            if (self && hide) self->SetActive(false);
        });
}

}  // namespace VornBase
