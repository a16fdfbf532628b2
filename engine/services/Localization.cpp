/*
 * Looks up translated texts by key for the selected locale and tells listeners when the selection
 * changes. Initialize reads the list of locales, and lookups start it themselves if nobody has.
 * String tables load one by one on first use and stay in memory until Reset. A lookup tries the
 * selected table, then the one at index 0, and Get finally returns the key itself. All of this
 * lives in one shared State without a lock, so calls must not overlap across threads.
 */
#include "engine/services/Localization.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/storage/JsonText.h"
#include "engine/storage/Paths.h"

namespace engine {

namespace {
struct State {
    bool initialized = false;
    std::vector<Locale> locales;
    // A locale's strings are read the first time one of them is asked for: a start reads only
    // the selected language's file (and English's, the fallback).
    std::vector<std::optional<std::map<std::string, std::string>>> tables;
    // An index into both locales and tables, which always have the same length after Initialize.
    // Index 0 is the starting selection and also the fallback.
    int selected = 0;
    int nextToken = 1;
    std::map<int, std::function<void()>> listeners;
};
State& S() {
    static State s;
    return s;
}

// Codes name files: letters, digits, '-' and '_' only.
bool ValidCode(const std::string& code) {
    // The code becomes part of a path, so dots and slashes must not get through: "pt-BR" passes,
    // "../x" does not.
    if (code.empty() || code.size() > 16) return false;
    for (unsigned char c : code)
        if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
    return true;
}

std::optional<nlohmann::json> ReadJson(const std::string& path) {
    auto text = Resources::LoadText(path);
    if (!text) return std::nullopt;
    auto read = ReadJsonText(*text);
    // Numbers out of range are only reported; the document is still used if the rest parsed.
    for (const auto& number : read.outOfRange) Log::Warning("[Localization] " + path + ": " + Describe(number));
    if (!read) {
        Log::Warning("[Localization] " + path + " is not valid JSON: " + read.error);
        return std::nullopt;
    }
    return std::move(read.value);
}

// Failures give an empty or partial table instead of an error, so lookups simply move on to the
// fallback.
std::map<std::string, std::string> LoadTable(const std::string& code) {
    std::map<std::string, std::string> t;
    auto j = ReadJson("locales/" + code + ".json");
    if (!j) {
        Log::Warning("[Localization] no string table for locale " + code);
        return t;
    }
    if (!j->is_object()) {
        Log::Warning("[Localization] the string table of " + code + " is not an object");
        return t;
    }
    for (auto& [k, v] : j->items()) {
        if (v.is_string()) t[k] = v.get<std::string>();
        else Log::Warning("[Localization] " + code + ": the text of \"" + k + "\" is not a string");
    }
    return t;
}

void EnsureInitialized() {
    if (!S().initialized) Localization::Initialize();
}

// The index must be within the list. A table that failed to load is stored empty, so its file is
// read, and its warning logged, only once. The reference is valid until Reset.
const std::map<std::string, std::string>& Table(size_t index) {
    auto& table = S().tables[index];
    if (!table) table = LoadTable(S().locales[index].code);
    return *table;
}
}  // namespace

bool Localization::Initialize() {
    State& s = S();
    if (s.initialized) return !s.locales.empty();
    // Set before reading, so a missing or broken list is not read again on each lookup; only Reset
    // allows another try.
    s.initialized = true;
    s.locales.clear();
    s.tables.clear();
    s.selected = 0;
    if (auto j = ReadJson("locales/locales.json"); j && j->is_array()) {
        for (auto& e : *j) {
            Locale l;
            if (e.is_string()) l.code = e.get<std::string>();
            else if (e.is_object()) {
                l.code = e.value("code", std::string());
                l.name = e.value("name", std::string());
            }
            if (!ValidCode(l.code)) {
                Log::Warning("[Localization] a locale in locales.json has no usable code; it is skipped");
                continue;
            }
            if (l.name.empty()) l.name = l.code;
            s.locales.push_back(l);
        }
    } else {
        Log::Warning("[Localization] locales/locales.json is missing or not a list; only English is offered");
    }
    // Guarantees at least one locale, which is what lets SelectedCode and Find index without
    // checking.
    if (s.locales.empty()) s.locales.push_back({"en", "English"});
    s.tables.resize(s.locales.size());
    return true;
}

bool Localization::IsInitialized() { return S().initialized; }

const std::vector<Locale>& Localization::AvailableLocales() {
    EnsureInitialized();
    return S().locales;
}

int Localization::SelectedIndex() {
    EnsureInitialized();
    return S().selected;
}

std::string Localization::SelectedCode() {
    EnsureInitialized();
    return S().locales[size_t(S().selected)].code;
}

int Localization::IndexOf(const std::string& code) {
    EnsureInitialized();
    for (size_t i = 0; i < S().locales.size(); ++i)
        if (S().locales[i].code == code) return int(i);
    return -1;
}

bool Localization::SelectLocale(int index) {
    EnsureInitialized();
    State& s = S();
    if (index < 0 || size_t(index) >= s.locales.size()) {
        Log::Warning("[Localization] there is no locale number " + std::to_string(index));
        return false;
    }
    // Choosing the current locale again succeeds without calling the listeners.
    if (index == s.selected) return true;
    // Changed before the listeners run, so texts they fetch are already in the new language.
    s.selected = index;
    // Listeners may add or remove others while running, which would upset a loop over the live
    // map. One added now waits for the next change.
    auto copy = s.listeners;
    for (auto& [token, fn] : copy) {
        // Skips a listener that an earlier one removed during this same round.
        if (!s.listeners.count(token) || !fn) continue;
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("[Localization] listener failed: ") + e.what());
        }
    }
    return true;
}

bool Localization::SelectLocale(const std::string& code) {
    const int i = IndexOf(code);
    return i >= 0 && SelectLocale(i);
}

std::optional<std::string> Localization::Find(const std::string& key) {
    EnsureInitialized();
    State& s = S();
    // With locale 2 selected, a key missing there is looked for in table 0. An empty text counts
    // as found and does not fall through.
    for (size_t i : {size_t(s.selected), size_t(0)}) {
        const auto& table = Table(i);
        auto it = table.find(key);
        if (it != table.end()) return it->second;
    }
    return std::nullopt;
}

std::string Localization::Get(const std::string& key) { return Find(key).value_or(key); }

std::string Localization::Format(const std::string& key, std::initializer_list<std::string> args) {
    // The engine:: prefix is needed: a plain Format would pick this very method and recurse
    // without end.
    return engine::Format(Get(key), args);
}

// Tokens start at 1 and are not reused, so a stale token cannot remove someone else's listener.
int Localization::AddLocaleChangedListener(std::function<void()> fn) {
    S().listeners[S().nextToken] = std::move(fn);
    return S().nextToken++;
}

void Localization::RemoveListener(int token) { S().listeners.erase(token); }

namespace {
std::function<std::vector<std::string>()>& PreferredSource() {
    // Kept outside State, so the source survives Reset.
    static std::function<std::vector<std::string>()> source;
    return source;
}
// "ca_ES.UTF-8" -> "ca"; "" for nothing usable.
std::string LanguageOf(const char* v) {
    // Stops at the first character that is not a letter, so "pt-BR" gives "pt" and "de:en" gives
    // "de".
    std::string code;
    for (const char* p = v; *p && std::isalpha(static_cast<unsigned char>(*p)); ++p)
        code += char(std::tolower(static_cast<unsigned char>(*p)));
    return code;
}
}  // namespace

void Localization::SetPreferredLocalesSource(std::function<std::vector<std::string>()> source) {
    PreferredSource() = std::move(source);
}

std::string Localization::SystemLanguage() {
    // The source's list is tried in order and unusable entries are skipped; if none fits, the
    // environment decides.
    if (PreferredSource())
        for (const std::string& locale : PreferredSource()()) {
            const std::string code = LanguageOf(locale.c_str());
            if (!code.empty() && code != "c" && code != "posix") return code;
        }
    // The first variable that is set and not empty settles it: LC_ALL=C gives "en" even when LANG
    // is "fr_FR.UTF-8".
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        const std::string code = LanguageOf(v);
        if (code == "c" || code == "posix" || code.empty()) return "en";
        return code;
    }
    return "en";
}

void Localization::Reset() {
    auto listeners = std::move(S().listeners);
    // The counter is carried over with the listeners; restarting at 1 would hand out tokens still
    // in use and overwrite their entries.
    int token = S().nextToken;
    S() = State{};
    S().listeners = std::move(listeners);  // components stay subscribed across a reload
    S().nextToken = token;
}

}  // namespace engine
