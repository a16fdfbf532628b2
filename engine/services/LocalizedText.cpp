/*
 * Writes the translated text of a key into the Text beside it, on enable and on each locale change
 * while enabled.
 */
#include "engine/services/LocalizedText.h"

#include "engine/core/GameObject.h"
#include "engine/services/Localization.h"
#include "engine/ui/UI.h"

namespace engine {

void LocalizedText::Refresh() {
    auto* text = GetComponent<Text>();
    if (!text || key.empty()) return;
    std::string s = Localization::Get(key);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        // The search resumes after the inserted text, so an argument that itself contains "{0}"
        // can't make it loop forever.
        for (size_t p = s.find(mark); p != std::string::npos; p = s.find(mark, p + args[i].size())) s.replace(p, mark.size(), args[i]);
    }
    text->text = s;
}

void LocalizedText::OnEnable() {
    Ref<LocalizedText> self(this);
    token_ = Localization::AddLocaleChangedListener([self] {
        if (self) self->Refresh();
    });
    Refresh();
}

void LocalizedText::OnDisable() {
    // Clearing the token makes a second disable harmless.
    if (token_) Localization::RemoveListener(token_);
    token_ = 0;
}

}  // namespace engine
