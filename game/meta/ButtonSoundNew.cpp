#include "game/meta/ButtonSoundNew.h"

#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

namespace {
void PlayOnce(const std::string& id) {
    if (auto* sounds = engine::FindObjectOfType<SoundManager>(true)) sounds->Play(id, false, 0);
}
// The click action, recognisable in the button's list so that it can be taken out again.
struct SoundAction {
    // Serves only as an identity to compare in OnDestroy; the call itself goes through self, which
    // is tested first.
    const ButtonSoundNew* owner;
    engine::Ref<ButtonSoundNew> self;
    void operator()() const {
        if (self) self->PlaySound();
    }
};
}  // namespace

void ButtonSoundNew::Awake() {
    if (playOnAwake) {
        PlayOnce(soundId);
        return;
    }
    auto* button = GetComponent<engine::Button>();
    if (!button) return;
    // First in the list: the click is heard before whatever the press does, even when that
    // switches the effects off or leaves the scene.
    button->onClick.insert(button->onClick.begin(), SoundAction{this, engine::Ref<ButtonSoundNew>(this)});
    registered_ = true;
}

void ButtonSoundNew::OnDestroy() {
    if (!registered_ || playOnAwake) return;
    registered_ = false;
    auto* button = GetComponent<engine::Button>();
    if (!button) return;
    // A std::function cannot be compared for equality, so target recovers the stored SoundAction,
    // or null for other listeners, which stay.
    std::erase_if(button->onClick, [this](const std::function<void()>& fn) {
        const auto* action = fn.target<SoundAction>();
        return action && action->owner == this;
    });
}

void ButtonSoundNew::PlaySound() { PlayOnce(soundId); }

}  // namespace VornBase
