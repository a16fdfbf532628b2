#include "game/meta/LocaleSelector.h"

#include "engine/core/Log.h"
#include "engine/services/Localization.h"
#include "engine/storage/Prefs.h"

namespace VornBase {

using engine::Localization;

int LocaleSelector::IndexForLanguage(const std::string& code) {
    if (code == "es") return 1;
    if (code == "fr") return 2;
    if (code == "ca") return 3;
    return 0;
}

void LocaleSelector::Start() {
    int index = engine::PlayerPrefs::HasKey(LOCALE_KEY) ? engine::PlayerPrefs::GetInt(LOCALE_KEY)
                                                         : IndexForLanguage(Localization::SystemLanguage());
    ID = index;
    ChangeLocale(index);
}

void LocaleSelector::ChangeLocale(int localeID) {
    if (!active) StartCoroutine(SetLocale(localeID));
}

engine::Routine LocaleSelector::SetLocale(int _localeID) {
    active = true;
    // The string tables are read between frames, not inside the press that asked for them.
    if (!Localization::IsInitialized()) {
        co_await engine::NextFrame{};
        if (!Localization::IsInitialized() && !Localization::Initialize()) {
            engine::Log::Error("[LocaleSelector] no string tables could be loaded; the texts stay as they are");
            active = false;
            co_return;
        }
    }
    if (!Localization::SelectLocale(_localeID)) {
        // A stored index from a damaged file: the default language, stored in its place.
        engine::Log::Warning("[LocaleSelector] no locale " + std::to_string(_localeID) + "; using the default");
        _localeID = 0;
        Localization::SelectLocale(0);
    }
    engine::PlayerPrefs::SetInt(LOCALE_KEY, _localeID);
    engine::PlayerPrefs::Save();
    active = false;
}

}  // namespace VornBase
