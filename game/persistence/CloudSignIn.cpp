/*
 * Runs the account form: Open synchronises at once when the store is already available, else it
 * shows the popup, and Submit sends what was typed to the cloud service. The answer comes back in
 * a callback, which either shows the outcome's message or closes the popup and starts a
 * synchronisation. Until then busy_ turns further Submit calls away.
 */
#include "game/persistence/CloudSignIn.h"

#include "engine/services/LocalizedText.h"
#include "engine/services/Services.h"
#include "game/persistence/Vorn_CloudSaving.h"
#include "game/ui/PopupManager.h"

namespace VornBase {

using engine::Services;

void CloudSignIn::Open() {
    auto& store = Services::Cloud();
    if (store.IsAvailable()) {
        if (auto* cloud = Vorn_CloudSaving::Instance()) cloud->SignInGoogle();
        return;
    }
    if (!store.CanSignIn()) return;  // no cloud service: nothing to sign in to
    SetMessage("");
    if (passwordField) passwordField->Clear();
    if (auto* popups = PopupManager::Instance()) popups->Show(POPUP_ID);
    if (userField) userField->ActivateInputField();
}

void CloudSignIn::Submit(bool createAccount) {
    if (busy_ || !userField || !passwordField) return;
    std::string user = userField->text();
    std::string password = passwordField->text();
    // Cleared before the checks below, so an attempt refused for an empty user name also needs the
    // password typed again.
    passwordField->Clear();
    if (user.empty() || password.empty()) {
        SetMessage("signin_fill_in");
        return;
    }
    SetBusy(true);
    SetMessage("signin_working");
    // The answer may come after this component is gone; the callback tests the Ref before it
    // touches a member.
    engine::Ref<CloudSignIn> self(this);
    Services::Cloud().SignIn(user, std::move(password), createAccount, [self](const engine::AccountResult& r) {
        if (!self) return;
        self->SetBusy(false);
        if (!r.ok()) {
            self->SetMessage(engine::CloudAccount::OutcomeKey(r.outcome));
            return;
        }
        self->SetMessage("");
        if (auto* popups = PopupManager::Instance())
            if (Popup* popup = popups->GetPopupById(POPUP_ID)) popup->Hide(false);
        // Signed in: the first synchronisation merges the two copies.
        if (auto* cloud = Vorn_CloudSaving::Instance()) cloud->SignInGoogle();
    });
}

void CloudSignIn::SetBusy(bool busy) {
    busy_ = busy;
    if (submitButton) submitButton->interactable = !busy;
    if (createButton) createButton->interactable = !busy;
}

void CloudSignIn::SetMessage(const std::string& key) {
    messageKey_ = key;
    if (!messageText) return;
    auto* loc = messageText->GetComponent<engine::LocalizedText>();
    if (key.empty()) {
        if (loc) loc->key.clear();
        messageText->text.clear();
        return;
    }
    if (!loc) loc = messageText->gameObject()->AddComponent<engine::LocalizedText>();
    loc->key = key;
    loc->Refresh();
}

void CloudSignIn::Update() {
    if (!signInButton) return;
    auto* cloud = engine::FindObjectOfType<Vorn_CloudSaving>();
    // With no synchroniser in the scene the button stays visible.
    const bool show = !(cloud && cloud->connectedWithCloud);
    if (signInButton->activeSelf() != show) signInButton->SetActive(show);
}

}  // namespace VornBase
