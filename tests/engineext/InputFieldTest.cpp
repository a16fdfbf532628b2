/*
 * Drives InputField with queued text and keys, and compares its stored text with what its Text
 * components show. Queued input is taken up in the following Step by the field that holds the
 * focus. SetText and the focus calls are checked at once, without a frame.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UI.h"

using namespace engine;

namespace {
struct Box {
    InputField* field;
    Text* shown;
    Text* hint;
};
Box MakeBox(bool password) {
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    auto* go = CreateUIObject("Field", canvas->transform());
    auto* field = go->AddComponent<InputField>();
    auto* shown = CreateUIObject("Text", go->transform())->AddComponent<Text>();
    auto* hint = CreateUIObject("Hint", go->transform())->AddComponent<Text>();
    field->textComponent = shown;
    field->placeholder = hint;
    field->isPassword = password;
    return {field, shown, hint};
}
}  // namespace

TEST(InputFieldTest, TakesTypedTextOnlyWhileFocusedAndEditsByCharacter) {
    Engine eng;
    Box a = MakeBox(false), b = MakeBox(false);
    eng.Step();
    eng.input().QueueText("lost");  // nobody has the focus
    eng.Step();
    EXPECT_EQ(a.field->text(), "");
    EXPECT_TRUE(a.hint->gameObject()->activeSelf());

    a.field->ActivateInputField();
    eng.input().QueueText("Ça va\n\t!");  // one line: the controls stay out
    eng.Step();
    EXPECT_EQ(a.field->text(), "Ça va!");
    EXPECT_EQ(a.shown->text, "Ça va!");
    EXPECT_FALSE(a.hint->gameObject()->activeSelf());
    EXPECT_EQ(b.field->text(), "");

    // "Ça va!" is six characters in seven bytes, so five presses leave the Ç and a sixth removes
    // both its bytes. The release in each pass makes the next one a new press.
    for (int i = 0; i < 5; ++i) {  // Backspace takes whole characters, the two-byte Ç too
        eng.input().QueueKey(KeyCode::Backspace, true);
        eng.Step();
        eng.input().QueueKey(KeyCode::Backspace, false);
        eng.Step();
    }
    EXPECT_EQ(a.field->text(), "Ç");
    eng.input().QueueKey(KeyCode::Backspace, true);
    eng.Step();
    EXPECT_EQ(a.field->text(), "");

    std::string submitted = "-";
    a.field->onSubmit = [&](const std::string& t) { submitted = t; };
    a.field->characterLimit = 4;
    // The limit cuts the text to four characters, which also drops the stray \xff, a byte that
    // valid UTF-8 does not contain.
    a.field->SetText("abcdefg\xff");
    EXPECT_EQ(a.field->text(), "abcd");
    eng.input().QueueKey(KeyCode::Return, true);
    eng.Step();
    EXPECT_EQ(submitted, "abcd");

    b.field->ActivateInputField();  // one focus at a time
    EXPECT_FALSE(a.field->isFocused());
    // Deactivating the focused object gives up the focus, so Focused() does not keep pointing at a
    // hidden field.
    b.field->gameObject()->SetActive(false);
    EXPECT_EQ(InputField::Focused(), nullptr);
}

TEST(InputFieldTest, APasswordShowsOneDotPerCharacterAndNeverItsText) {
    Engine eng;
    Box p = MakeBox(true);
    p.field->SetText("pé1");
    EXPECT_EQ(p.field->text(), "pé1");
    // The é takes two bytes, so four bytes of text give three dots of three bytes each.
    EXPECT_EQ(p.shown->text, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
}
