#include "game/ui/Popup.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/ui/PopupManager.h"

namespace VornBase {

using engine::Ease;
using engine::Tweens::Value;

engine::CanvasGroup* Popup::CG() {
    if (!canvasGroup) {
        auto* cg = GetComponent<engine::CanvasGroup>();
        if (!cg) cg = gameObject()->AddComponent<engine::CanvasGroup>();
        canvasGroup = cg;
    }
    return canvasGroup.get();
}

void Popup::Initialize() {
    gameObject()->SetActive(false);
    CG()->alpha = 0;
    state = State::Hidden;
    pendingShow_.reset();
}

bool Popup::Show(const PopupData& inData, PopupClosed popupClosed) {
    if (state == State::Hidding) {
        // Asked back while fading out (a dialog closed over it a moment after it left): it comes
        // back when the fade ends rather than being lost.
        pendingShow_ = PendingShow{inData, std::move(popupClosed)};
        return false;
    }
    if (state != State::Hidden) return false;
    callback = std::move(popupClosed);
    state = State::Showing;
    CG()->interactable = true;
    gameObject()->SetActive(true);
    StartShowAnimation();
    OnShowing(inData);
    if (auto* manager = PopupManager::Instance()) manager->OnPopupShowing(this);
    return true;
}

void Popup::StartShowAnimation() {
    engine::Ref<Popup> self(this);
    auto shown = [self] {
        if (self) self->state = State::Shown;
    };
    engine::Ref<engine::CanvasGroup> cg(CG());
    auto setAlpha = [cg](float a) {
        if (cg) cg->alpha = a;
    };
    if (animType == AnimType::Zoom && animContainer) {
        Value(gameObject(), 0.f, 1.f, animDuration, setAlpha)->SetEase(Ease::OutCubic);
        engine::Transform* box = animContainer->transform();
        engine::GameObject* boxObject = animContainer->gameObject();
        Value(boxObject, 0.f, 1.f, animDuration, [box](float s) { box->localScale.x = s; })->SetEase(animCurve);
        Value(boxObject, 0.f, 1.f, animDuration, [box](float s) { box->localScale.y = s; })
            ->SetEase(animCurve)
            .OnComplete(shown);
    } else {
        // A zoom popup without its inner panel still opens, as a fade.
        Value(gameObject(), 0.f, 1.f, animDuration, setAlpha)->SetEase(Ease::Linear).OnComplete(shown);
    }
}

void Popup::Hide(bool cancelled, const PopupData& outData) {
    // A hide asked for after a show was queued behind the fade-out takes that show back.
    if (state == State::Hidding) pendingShow_.reset();
    if (state == State::Hidden || state == State::Hidding) return;
    if (state == State::Showing) {
        engine::Tweens::Kill(gameObject());
        if (animContainer) engine::Tweens::Kill(animContainer->gameObject());
    }
    state = State::Hidding;
    // Its buttons must not fire again while it fades; it still blocks taps behind it.
    CG()->interactable = false;
    if (callback) callback(cancelled, outData);
    engine::Ref<Popup> self(this);
    engine::Ref<engine::CanvasGroup> cg(CG());
    Value(gameObject(), 1.f, 0.f, animDuration, [cg](float a) {
        if (cg) cg->alpha = a;
    })
        ->SetEase(Ease::OutCubic)
        .OnComplete([self] {
            if (self) self->HideEnded();
        });
    OnHiding();
}

void Popup::HideEnded() {
    state = State::Hidden;
    gameObject()->SetActive(false);
    if (!pendingShow_) return;
    PendingShow next = std::move(*pendingShow_);
    pendingShow_.reset();
    Show(next.inData, std::move(next.callback));
}

void Popup::HideWithAction(const std::string& action) { Hide(false, std::vector<std::any>{std::any(action)}); }

void Popup::HideLoadingLevel(const std::string& level) { engine::SceneManager::LoadScene(level); }

void Popup::OnHiding() {
    if (auto* manager = PopupManager::Instance()) manager->OnPopupHiding(this);
}

}  // namespace VornBase
