#pragma once
// String tables per locale, from content/locales/<code>.json (an object of key -> text), and the
// ordered list of locales in content/locales/locales.json. One locale is selected; a lookup tries
// it, then the first (default) locale, then gives the key itself so a missing text shows up.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Locale {
    std::string code;  // "en", "es", ...
    std::string name;  // as the language calls itself
};

class Localization {
public:
    // Loads the list and the tables (once); false when no locale could be loaded. Every other
    // call initialises on first use.
    static bool Initialize();
    static bool IsInitialized();

    static const std::vector<Locale>& AvailableLocales();
    static int SelectedIndex();
    static std::string SelectedCode();
    // False (and nothing changes) for an index or code not in the list.
    static bool SelectLocale(int index);
    static bool SelectLocale(const std::string& code);
    static int IndexOf(const std::string& code);

    static std::string Get(const std::string& key);
    static std::optional<std::string> Find(const std::string& key);
    // Get(key) with "{0}", "{1}" filled in.
    static std::string Format(const std::string& key, std::initializer_list<std::string> args);

    // Called after the selection changed; returns a token for RemoveListener.
    static int AddLocaleChangedListener(std::function<void()> fn);
    static void RemoveListener(int token);

    // The device's language as a two-letter code: the first of the platform's preferred locales
    // when a source is set, else from LANGUAGE, LC_ALL, LC_MESSAGES or LANG ("ca_ES.UTF-8" gives
    // "ca"); "en" when unset or "C".
    static std::string SystemLanguage();
    // The window's platform layer hands in its list of preferred locales ("ca_ES", "en", ...).
    static void SetPreferredLocalesSource(std::function<std::vector<std::string>()> source);

    // Forgets tables and selection (tests, a changed content folder).
    static void Reset();
};

}  // namespace engine
