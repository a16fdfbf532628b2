#include "game/meta/SettingsManager.h"

#include "engine/core/Engine.h"
#include "game/ui/PopupManager.h"
#include "game/ui/SoundManager.h"

namespace VornBase {

namespace {
// Looked up without Instance(): a scene without sounds is no error worth a log line.
SoundManager* Sounds() { return engine::FindObjectOfType<SoundManager>(); }
}  // namespace

void SettingsManager::Start() {
    auto* sounds = Sounds();
    if (!sounds) return;
    // An icon whose sound is off keeps the tint the scene gave it.
    if (musicImg && sounds->IsMusicOn()) musicImg->color = enabledColor;
    if (fxImg && sounds->IsSoundEffectsOn()) fxImg->color = enabledColor;
}

void SettingsManager::MusicButton(bool main) {
    auto* sounds = Sounds();
    if (!sounds) return;
    const bool on = sounds->MusicOnOff(main);
    if (musicImg) musicImg->color = on ? enabledColor : disabledColor;
}

void SettingsManager::FXButton() {
    auto* sounds = Sounds();
    if (!sounds) return;
    const bool on = sounds->SoundOnOff();
    if (fxImg) fxImg->color = on ? enabledColor : disabledColor;
}

void SettingsManager::ShowLanguagePopup() {
    if (auto* popups = PopupManager::Instance()) popups->Show("languagepopup");
}

}  // namespace VornBase
