#pragma once
// Picks the display language at start (the stored choice, else the device's language) and
// switches it on request. Locale indexes follow the localisation list: 0 English (also for every
// language not listed), 1 Spanish, 2 French, 3 Catalan. A change waits for the string tables; a
// request made while one is in progress is ignored.
#include <string>

#include "engine/core/Routine.h"
#include "game/shared/Singleton.h"

namespace VornBase {

class LocaleSelector : public Singleton<LocaleSelector> {
public:
    bool active = false;
    int ID = 0;

    static constexpr const char* LOCALE_KEY = "localeKey";

    void Start() override;
    void ChangeLocale(int localeID);

    // The index for a two-letter language code: es 1, fr 2, ca 3, anything else 0.
    static int IndexForLanguage(const std::string& code);

    std::string TypeName() const override { return "VornBase.LocaleSelector"; }

private:
    engine::Routine SetLocale(int _localeID);
};

}  // namespace VornBase
