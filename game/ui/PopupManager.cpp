/*
 * Opens popups by id and tracks the open ones in activePopups, bottom to top. Show only asks the
 * popup, which may refuse or wait; the stack changes when the popup calls back through
 * OnPopupShowing and OnPopupHiding.
 */
#include "game/ui/PopupManager.h"

#include "engine/core/Log.h"

namespace VornBase {

void PopupManager::Awake() {
    // Sets the shared instance before any popup's Initialize runs.
    Singleton<PopupManager>::Awake();
    activePopups.clear();
    for (auto& info : popupInfos)
        if (info.popup) info.popup->Initialize();
}

Popup* PopupManager::GetPopupById(const std::string& id) const {
    for (const auto& info : popupInfos)
        if (info.popupId == id) return info.popup.get();  // first entry wins, even a dead one
    return nullptr;
}

void PopupManager::Show(const std::string& id, const PopupData& inData, PopupClosed popupClosed) {
    Popup* popup = GetPopupById(id);
    if (!popup) {
        engine::Log::Error(engine::Format("[PopupController] Popup with id {0} does not exist", {id}));
        return;
    }
    popup->Show(inData, std::move(popupClosed));
}

void PopupManager::OnPopupShowing(Popup* popup) {
    // A popup already listed keeps its place, so it is never stacked twice.
    for (const auto& p : activePopups)
        if (p.Is(popup)) return;
    activePopups.emplace_back(popup);
}

void PopupManager::DropDeadEntries() {
    std::erase_if(activePopups, [](const engine::Ref<Popup>& p) { return !p; });
}

bool PopupManager::CloseActivePopup() {
    // Must come first, as back() is dereferenced below.
    DropDeadEntries();
    if (activePopups.empty()) return false;
    // Hide calls back into OnPopupHiding, which removes this entry.
    activePopups.back()->Hide(true);
    return true;
}

void PopupManager::OnPopupHiding(Popup* popup) {
    for (size_t i = activePopups.size(); i-- > 0;) {
        if (activePopups[i].Is(popup)) {
            activePopups.erase(activePopups.begin() + long(i));
            return;
        }
    }
}

std::string PopupManager::IdOf(const Popup* popup) const {
    for (const auto& info : popupInfos)
        if (info.popup.Is(popup)) return info.popupId;
    return "";
}

std::string PopupManager::TopPopupId() const {
    // Skips destroyed popups without erasing them, since this method is const.
    for (size_t i = activePopups.size(); i-- > 0;)
        if (activePopups[i]) return IdOf(activePopups[i].get());
    return "";
}

}  // namespace VornBase
