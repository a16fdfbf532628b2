// The main menu's cloud sign-in button and its popup: user name, password, sign in, create
// account, and a line that says how it went.
#include "engine/core/GameObject.h"
#include "engine/ui/InputField.h"
#include "game/meta/CanvasManager.h"
#include "game/persistence/CloudSignIn.h"
#include "game/scenes/FlowUi.h"
#include "game/scenes/MainSceneParts.h"
#include "game/ui/Popup.h"

namespace VornBase {

using engine::Color;
using engine::Transform;
using engine::Vector2;
using namespace FlowUi;

namespace {

// A white box that takes typed text when tapped, with a hint while it is empty.
engine::InputField* TextBox(const std::string& name, Transform* parent, Vector2 at, const std::string& hintKey, bool password) {
    // The typed text and the hint are two labels of the same size in the same place, so that one
    // takes over exactly where the other stood. Both are 40 units narrower than the box.
    engine::GameObject* box = Panel(name, parent, at, {680, 120}, Color{1, 1, 1, 1}, 30);
    auto* field = box->AddComponent<engine::InputField>();
    field->isPassword = password;
    // A password may have up to 128 characters, a user name up to 32.
    field->characterLimit = password ? 128 : 32;
    auto* text = Label("Text", box->transform(), {0, 0}, {640, 110}, "", 50, INK);
    text->alignment = engine::TextAnchor::MiddleLeft;
    auto* hint = LocLabel("Placeholder", box->transform(), {0, 0}, {640, 110}, hintKey, 46, Color{0.55f, 0.52f, 0.58f, 1});
    hint->alignment = engine::TextAnchor::MiddleLeft;
    field->textComponent = text;
    field->placeholder = hint;
    return field;
}

}  // namespace

// Builds the button and the popup, and hands their controls to a single CloudSignIn component that
// does the work. The page and the popup parent are used unchecked, so both must exist by now;
// parts.menu may be null.
void BuildSignInPopup(MainMenuParts& parts) {
    engine::GameObject* holder = engine::GameObject::Create("CloudSignIn");
    auto* signIn = holder->AddComponent<CloudSignIn>();
    // The callbacks below capture this reference, not the raw pointer, and test it first: a tap
    // that comes after the component has been destroyed then does nothing.
    engine::Ref<CloudSignIn> ref(signIn);

    // On the home page, between the level badge and the play button.
    auto* button = MakeButton("SignInButton", parts.pages[2], {0, -170}, {420, 110}, " ", BLUE, [ref] {
        if (ref) ref->Open();
    });
    // The button is made with a blank label, and its text child is bound to the translation key
    // here.
    Localize(button->gameObject()->GetComponentInChildren<engine::Text>(true), "sign_in");
    // Half of the button's height of 110, which makes its ends full half circles.
    button->GetComponent<engine::Image>()->cornerRadius = 55;
    ClickSound(button, "okbutton");
    signIn->signInButton = button->gameObject();
    if (parts.menu) parts.menu->signInGoogleBttn = button->gameObject();

    auto p = LocPopup(parts.popups, CloudSignIn::POPUP_ID, "signin_title", {900, 1060}, TITLE, 72);
    LocLabel("Hint", p.panel, {0, 330}, {800, 70}, "signin_hint", 38, INK);
    signIn->userField = TextBox("UserField", p.panel, {0, 210}, "signin_user", false);
    signIn->passwordField = TextBox("PasswordField", p.panel, {0, 60}, "signin_password", true);
    // Submitting from the password box does the same as the sign-in button. The argument of Submit
    // picks the action: false signs in, true creates an account.
    signIn->passwordField->onSubmit = [ref](const std::string&) {
        if (ref) ref->Submit(false);
    };
    // Submitting the user name only moves typing on to the password box, which is tested
    // separately from its owner.
    signIn->userField->onSubmit = [ref](const std::string&) {
        if (ref && ref->passwordField) ref->passwordField->ActivateInputField();
    };
    auto* message = Label("Message", p.panel, {0, -70}, {800, 110}, "", 38, RED, true);
    signIn->messageText = message;
    signIn->submitButton = LocButton("SubmitButton", p.panel, {0, -210}, {560, 130}, "signin_submit", GREEN, [ref] {
        if (ref) ref->Submit(false);
    });
    signIn->createButton = LocButton("CreateAccountButton", p.panel, {0, -370}, {560, 120}, "signin_create", ORANGE, [ref] {
        if (ref) ref->Submit(true);
    });
    for (auto* b : {signIn->submitButton.get(), signIn->createButton.get()}) ClickSound(b, "okbutton");
    MakeButton("CloseButton", p.panel, {370, 450}, {110, 110}, "X", RED, HidePopup(p.popup));
}

}  // namespace VornBase
