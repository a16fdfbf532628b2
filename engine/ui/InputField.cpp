/*
 * Edits a UTF-8 string in whole characters and mirrors it into two labels. SetText and the
 * keyboard input read in Update both go through Type, which filters and limits the text before
 * Refresh updates the labels. The focus is one reference shared by all fields, so activating one
 * takes it from another, and Update does nothing for a field without it.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Engine.h"
#include "engine/core/Input.h"

namespace engine {

namespace {
// The number of UTF-8 characters; false when `s` is not valid UTF-8.
bool CountUtf8(const std::string& s, size_t& count) {
    count = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xE2 shifted right by 4 is 14, so three
        // bytes. Zero marks a byte that cannot start a character.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += len;
        ++count;
    }
    return true;
}
}  // namespace

void InputField::SetText(const std::string& text) {
    text_.clear();
    Type(text);
    if (text.empty()) Refresh();
}

void InputField::Type(const std::string& typed) {
    size_t have = 0;
    CountUtf8(text_, have);
    for (size_t i = 0; i < typed.size();) {
        const unsigned char c = static_cast<unsigned char>(typed[i]);
        // An invalid lead byte counts as length 1 here, so the loop still advances and the check
        // below drops just that byte.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        const std::string ch = typed.substr(i, len);
        i += len;
        size_t n = 0;
        // One line: control characters (line breaks, tabs) and broken sequences stay out.
        if (!CountUtf8(ch, n) || (len == 1 && (c < 0x20 || c == 0x7f))) continue;
        // Tested after the filter, so dropped characters do not use up the limit.
        if (have >= characterLimit) break;
        text_ += ch;
        ++have;
    }
    Refresh();
}

bool InputField::isFocused() const { return focused_.Is(this); }
InputField* InputField::Focused() { return focused_.get(); }

void InputField::ActivateInputField() {
    if (interactable) focused_ = Ref<InputField>(this);
}

void InputField::DeactivateInputField() {
    // Guarded so that disabling an unfocused field does not take the focus from another one.
    if (isFocused()) focused_ = nullptr;
}

void InputField::OnPointerClick(const PointerEventData&) { ActivateInputField(); }

void InputField::OnDisable() { DeactivateInputField(); }

void InputField::Start() { Refresh(); }

void InputField::Update() {
    if (!isFocused()) return;
    InputSystem& input = Engine::Get().input();
    // Typed text goes in before Backspace and Return are looked at, so a submit in the same frame
    // includes it.
    if (!input.inputString().empty()) Type(input.inputString());
    if (input.GetKeyDown(KeyCode::Backspace) && !text_.empty()) {
        // Steps back over continuation bytes to the lead byte, so a two-byte character such as C3
        // A9 goes as a whole.
        size_t cut = text_.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text_[cut]) >> 6) == 2) --cut;
        text_.resize(cut);
        Refresh();
    }
    if (input.GetKeyDown(KeyCode::Return) && onSubmit) onSubmit(text_);
}

void InputField::Refresh() {
    size_t n = 0;
    CountUtf8(text_, n);
    if (textComponent) {
        if (isPassword) {
            textComponent->text.clear();
            for (size_t i = 0; i < n; ++i) textComponent->text += "\xE2\x80\xA2";  // a dot per character
        } else {
            textComponent->text = text_;
        }
    }
    if (placeholder) placeholder->gameObject()->SetActive(text_.empty());
}

}  // namespace engine
