#pragma once
// The main menu's cloud sign-in: the button opens a popup with a user name, a password, "sign in"
// and "create account". A player already signed in gets a synchronisation instead; without a
// cloud service the button does nothing. The button hides once the game is synchronised. The
// password leaves the field as soon as it is sent and is never shown, logged or kept.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UI.h"

namespace VornBase {

class CloudSignIn : public engine::Component {
public:
    static constexpr const char* POPUP_ID = "signinpopup";

    engine::Ref<engine::InputField> userField, passwordField;
    engine::Ref<engine::Text> messageText;
    engine::Ref<engine::Button> submitButton, createButton;
    engine::Ref<engine::GameObject> signInButton;  // on the menu

    // The sign-in button's action.
    void Open();
    void Submit(bool createAccount);
    bool IsBusy() const { return busy_; }
    // The key of the message shown, "" when none.
    const std::string& messageKey() const { return messageKey_; }

    void Update() override;
    std::string TypeName() const override { return "VornBase.CloudSignIn"; }

private:
    void SetMessage(const std::string& key);
    void SetBusy(bool busy);
    bool busy_ = false;
    std::string messageKey_;
};

}  // namespace VornBase
