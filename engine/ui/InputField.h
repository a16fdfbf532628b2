#pragma once
// A one-line text entry: a tap focuses it, typed text goes in, Backspace takes the last
// character off, Return submits. A password field shows one dot per character and never its
// text. Only one field has the focus at a time.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace engine {

class InputField : public Component {
public:
    Ref<Text> textComponent;  // shows the text (or the dots)
    Ref<Text> placeholder;    // shown while the text is empty
    bool isPassword = false;
    bool interactable = true;
    size_t characterLimit = 64;  // characters, not bytes
    std::function<void(const std::string&)> onSubmit;

    const std::string& text() const { return text_; }
    // Replaces the text (cut to the limit, broken UTF-8 dropped).
    void SetText(const std::string& text);
    // Adds typed text at the end, as the keyboard would.
    void Type(const std::string& typed);
    void Clear() { SetText(""); }

    bool isFocused() const;
    void ActivateInputField();
    void DeactivateInputField();
    static InputField* Focused();

    void Start() override;
    void Update() override;
    void OnDisable() override;
    bool HandlesPointer() const override { return true; }
    void OnPointerClick(const PointerEventData&) override;
    std::string TypeName() const override { return "InputField"; }

private:
    void Refresh();
    std::string text_;
    static inline Ref<InputField> focused_;
};

}  // namespace engine
