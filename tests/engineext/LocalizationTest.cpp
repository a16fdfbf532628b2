/*
 * Checks text lookup, change notices, shipped tables and language detection in Localization, whose
 * state is static and so carries over from one test to the next unless Reset discards it. The
 * first test reads tables that it writes to a temporary folder, while the two after it read the
 * shipped ones. The last test edits environment variables and puts them back when it is done.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/services/Localization.h"
#include "engine/services/LocalizedText.h"
#include "engine/ui/UI.h"
#include "TestDir.h"

using namespace engine;

TEST(LocalizationTest, LookupFallsBackToTheDefaultLocaleThenToTheKey) {
    enginetest::TempDataDir content;
    Paths::SetContentPath(content.path.string());
    // Entries may be objects or bare codes, and a missing name falls back to the code. With ../x
    // dropped the indexes are en 0, es 1 and xx 2.
    content.Write("locales/locales.json",
                  R"([{"code": "en", "name": "English"}, "es", {"code": "../x"}, {"code": "xx"}])");
    content.Write("locales/en.json", R"({"play": "Play", "level": "Level {0}", "only_en": "English only"})");
    content.Write("locales/es.json", R"({"play": "Jugar", "level": "Nivel {0}", "broken": 3})");
    Localization::Reset();
    ASSERT_TRUE(Localization::Initialize());
    const auto& locales = Localization::AvailableLocales();
    ASSERT_EQ(locales.size(), 3u);  // the code that names another folder is dropped
    EXPECT_EQ(locales[1].code, "es");
    EXPECT_EQ(locales[1].name, "es");
    EXPECT_EQ(Localization::SelectedIndex(), 0);

    int changes = 0;
    int token = Localization::AddLocaleChangedListener([&] { ++changes; });
    EXPECT_TRUE(Localization::SelectLocale(1));
    EXPECT_EQ(Localization::Get("play"), "Jugar");
    EXPECT_EQ(Localization::Format("level", {"7"}), "Nivel 7");
    EXPECT_EQ(Localization::Get("only_en"), "English only");
    // The value in es is a number and en has no such key, so the key itself comes back.
    EXPECT_EQ(Localization::Get("broken"), "broken");
    EXPECT_EQ(Localization::Get("missing"), "missing");
    EXPECT_TRUE(Localization::SelectLocale("xx"));  // a locale without a table shows the default texts
    EXPECT_EQ(Localization::Get("play"), "Play");
    // Index 9 and the unlisted de are refused without touching the selection or calling the
    // listener, so two changes are counted: es and xx.
    EXPECT_FALSE(Localization::SelectLocale(9));
    EXPECT_FALSE(Localization::SelectLocale("de"));
    EXPECT_EQ(Localization::SelectedCode(), "xx");
    EXPECT_EQ(changes, 2);
    // The listener writes to the local changes, so it has to go before the test returns.
    Localization::RemoveListener(token);
    Localization::Reset();
}

TEST(LocalizationTest, LocalizedTextFollowsTheSelectedLocale) {
    Engine eng;
    Localization::Reset();  // the shipped tables
    auto* go = GameObject::Create("Label");
    auto* text = go->AddComponent<Text>();
    auto* lt = go->AddComponent<LocalizedText>();
    lt->key = "level";
    lt->args = {"12"};
    // The key and arguments are set after the component was added, so the first text needs an
    // explicit Refresh; later ones follow from SelectLocale or from showing the object again.
    lt->Refresh();
    EXPECT_EQ(text->text, "Level 12");
    Localization::SelectLocale("ca");
    EXPECT_EQ(text->text, "Nivell 12");
    go->SetActive(false);
    Localization::SelectLocale("es");
    EXPECT_EQ(text->text, "Nivell 12");  // hidden texts catch up when shown
    go->SetActive(true);
    EXPECT_EQ(text->text, "Nivel 12");
    Localization::Reset();
}

// The game picks languages by position: 0 default, 1 Spanish, 2 French, 3 Catalan. Every shipped
// table has every key of the default one.
TEST(LocalizationTest, ShippedLocalesKeepTheOrderAndTheKeys) {
    Paths::ResetOverrides();
    Localization::Reset();
    std::vector<std::string> codes;
    for (auto& l : Localization::AvailableLocales()) codes.push_back(l.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"en", "es", "fr", "ca"}));
    auto en = nlohmann::json::parse(*Resources::LoadText("locales/en.json"));
    for (const std::string code : {"es", "fr", "ca"}) {
        auto t = nlohmann::json::parse(*Resources::LoadText("locales/" + code + ".json"));
        // The check runs one way: keys that a translation has beyond the English ones pass.
        for (auto& [k, v] : en.items()) EXPECT_TRUE(t.contains(k)) << code << " lacks " << k;
    }
}

TEST(LocalizationTest, SystemLanguageReadsTheLocaleVariables) {
    const char* saved[4];
    const char* vars[4] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    std::string copies[4];
    for (int i = 0; i < 4; ++i) {
        saved[i] = std::getenv(vars[i]);
        // The pointer from getenv may go stale once the environment changes, so the value is
        // copied; saved then serves only to tell whether the variable was set.
        if (saved[i]) copies[i] = saved[i];
        unsetenv(vars[i]);
    }
    EXPECT_EQ(Localization::SystemLanguage(), "en");
    // Each variable set from here on outranks the one before: LANG, then LC_ALL, where C means
    // English, then LANGUAGE, whose first entry counts.
    setenv("LANG", "ca_ES.UTF-8", 1);
    EXPECT_EQ(Localization::SystemLanguage(), "ca");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Localization::SystemLanguage(), "en");
    setenv("LC_ALL", "de_DE", 1);
    EXPECT_EQ(Localization::SystemLanguage(), "de");
    setenv("LANGUAGE", "fr_FR:en", 1);
    EXPECT_EQ(Localization::SystemLanguage(), "fr");
    // The desktop's own list, when the window layer gives one, comes first.
    Localization::SetPreferredLocalesSource([] { return std::vector<std::string>{"es", "en"}; });
    EXPECT_EQ(Localization::SystemLanguage(), "es");
    Localization::SetPreferredLocalesSource([] { return std::vector<std::string>{}; });
    EXPECT_EQ(Localization::SystemLanguage(), "fr") << "an empty list falls back to the environment";
    Localization::SetPreferredLocalesSource(nullptr);
    for (int i = 0; i < 4; ++i) {
        if (saved[i]) setenv(vars[i], copies[i].c_str(), 1);
        else unsetenv(vars[i]);
    }
}
