#pragma once
// Shows dialogs by id and keeps the stack of open ones; the last shown is on top.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/shared/Singleton.h"
#include "game/ui/Popup.h"
#include "game/ui/PopupInfo.h"

namespace VornBase {

class PopupManager : public Singleton<PopupManager> {
public:
    std::vector<PopupInfo> popupInfos;
    std::vector<engine::Ref<Popup>> activePopups;

    void Awake() override;

    void Show(const std::string& id) { Show(id, std::nullopt, nullptr); }
    void Show(const std::string& id, const PopupData& inData) { Show(id, inData, nullptr); }
    void Show(const std::string& id, const PopupData& inData, PopupClosed popupClosed);
    // Hides the top popup as cancelled; false when none is open.
    bool CloseActivePopup();
    // A popup starts showing (at once, or when a hide it waited for ends): it goes on top.
    void OnPopupShowing(Popup* popup);
    void OnPopupHiding(Popup* popup);
    Popup* GetPopupById(const std::string& id) const;

    // The id of the open popup on top, "" when none (for snapshots and tests).
    std::string TopPopupId() const;
    std::string IdOf(const Popup* popup) const;

    std::string TypeName() const override { return "VornBase.PopupManager"; }

private:
    void DropDeadEntries();
};

}  // namespace VornBase
