/*
 * Shows the running combo and drains its bar, ending the combo when the bar is empty. It shares
 * comboCounter with GameManager and sets it back to 0 itself. Refill has to accompany a growing
 * counter, since a counter of 2 with an empty bar ends in the same Update.
 */
#include "game/levelplay/ComboBarController.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/Localization.h"
#include "game/levelplay/GameManager.h"

namespace VornBase {

void ComboBarController::Start() {
    if (filledComboBar) filledComboBar->fillAmount = 0;
}

void ComboBarController::Refill() {
    if (filledComboBar) filledComboBar->fillAmount = 1;
}

void ComboBarController::Update() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !filledComboBar) return;
    engine::Animator* anim = comboText ? comboText->GetComponent<engine::Animator>() : nullptr;
    if (gm->comboCounter > 1) {
        if (comboText) {
            comboText->gameObject()->SetActive(true);
            if (shownCounter_ != gm->comboCounter) {  // the text changes only with the counter
                comboText->text = engine::Localization::Format("combo", {std::to_string(gm->comboCounter)});
                shownCounter_ = gm->comboCounter;
            }
        }
        if (anim) anim->SetBool("hit", true);
        // The speed is the seconds a full bar lasts: at 4, a frame of 0.02 seconds takes 0.005.
        // Zero or less empties it at once.
        float step = speed > 0 ? engine::Time::deltaTime / speed : 1.0f;
        filledComboBar->fillAmount = std::max(0.0f, filledComboBar->fillAmount - step);
    }
    // The exact comparison works because the drain above stops at 0.
    if (filledComboBar->fillAmount == 0 && gm->comboCounter >= 2) {
        if (anim) anim->SetBool("hit", false);
        gm->comboCounter = 0;
        if (comboText) comboText->gameObject()->SetActive(false);
    }
}

}  // namespace VornBase
