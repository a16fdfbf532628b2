#pragma once
// A dialog panel that opens with a fade or a zoom and closes with a fade. Its state machine decides
// what a show or hide may do: a popup already showing or shown ignores a second show, and one on
// its way out is left to finish, so repeated taps and racing callers never stack or restart an
// animation. A show asked for while the popup fades out is kept and carried out when the fade ends.
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Tween.h"
#include "engine/ui/UI.h"
#include "game/ui/PopupClosed.h"

namespace VornBase {

class Popup : public engine::Component {
public:
    enum class AnimType { Fade = 0, Zoom = 1 };
    enum class State { Shown = 0, Hidden = 1, Showing = 2, Hidding = 3 };

    float animDuration = 0.25f;
    AnimType animType = AnimType::Fade;
    engine::AnimationCurve animCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
    engine::Ref<engine::RectTransform> animContainer;
    State state = State::Hidden;
    PopupClosed callback;

    // The group that fades the whole popup; added to the popup's object when it has none.
    engine::CanvasGroup* CG();

    virtual void Initialize();
    // True when the popup starts showing now; a popup that is hiding shows once its hide ends.
    bool Show() { return Show(std::nullopt, nullptr); }
    bool Show(const PopupData& inData, PopupClosed popupClosed);
    // A show is waiting for the hide under way to end.
    bool ShowPending() const { return pendingShow_.has_value(); }
    void Hide(bool cancelled) { Hide(cancelled, std::nullopt); }
    void Hide(bool cancelled, const PopupData& outData);
    // For buttons: closes, not cancelled, reporting which action was chosen.
    void HideWithAction(const std::string& action);
    // For buttons: leaves for another scene straight away; the popup is not hidden first.
    void HideLoadingLevel(const std::string& level);

    std::string TypeName() const override { return "VornBase.Popup"; }

protected:
    virtual void OnShowing(const PopupData& inData) {}
    virtual void OnHiding();

private:
    struct PendingShow {
        PopupData inData;
        PopupClosed callback;
    };
    engine::Ref<engine::CanvasGroup> canvasGroup;
    std::optional<PendingShow> pendingShow_;
    void StartShowAnimation();
    void HideEnded();
};

}  // namespace VornBase
