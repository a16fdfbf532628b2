// Settings and language: the start language, the language popup, the sound switches and the
// button sounds.
#include <cstdlib>

#include "MenuFixture.h"
#include "engine/services/LocalizedText.h"
#include "game/meta/ButtonSoundNew.h"
#include "game/meta/LocaleSelector.h"
#include "game/meta/SettingsManager.h"

using namespace engine;
using namespace VornBase;
using namespace menutest;

namespace {

// The device language for one test, as the environment gives it.
struct DeviceLanguage {
    explicit DeviceLanguage(const char* lang) {
        // These three variables come before LANG when the message language is chosen, so any of
        // them left set could hide the language under test.
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(v);
        // Copied into a string at once, because the pointer from getenv may not survive the setenv
        // that follows.
        if (const char* old = std::getenv("LANG")) saved = old;
        setenv("LANG", lang, 1);
    }
    ~DeviceLanguage() {
        // An empty `saved` means there was no value to put back, so the variable is removed.
        if (saved.empty()) unsetenv("LANG");
        else setenv("LANG", saved.c_str(), 1);
    }
    std::string saved;
};

class SettingsLocaleTest : public MenuTest {
protected:
    // A language change finishes over some frames and is stored only then, so tests wait here
    // before they read the index, the preference or a text.
    void Settle() { eng->StepFrames(3); }
    // The caption of the level badge: a word that differs in all four languages.
    std::string Caption() { return Named("LevelCaption")->GetComponent<Text>()->text; }
};

TEST_F(SettingsLocaleTest, TheStartLanguage) {
    struct Case {
        const char* device;
        int stored;  // -1: no key
        int index;
        const char* play;
    };
    // The indices are 0 English, 1 Spanish, 2 French and 3 Catalan. German is not among them and
    // gives 0. In the last case the stored 2 wins over the Catalan device.
    for (const Case& c : {Case{"ca_ES.UTF-8", -1, 3, "Nivell"}, Case{"de_DE.UTF-8", -1, 0, "Level"},
                          Case{"es_ES.UTF-8", -1, 1, "Nivel"}, Case{"ca_ES.UTF-8", 2, 2, "Niveau"}}) {
        SCOPED_TRACE(c.device);
        Restart();
        MakeSurvivors();
        // Without this the language chosen in the case before would still be selected.
        Localization::Reset();
        // Must live until the menu has opened and settled. It goes at the end of each turn of the
        // loop, which puts LANG back before the next case.
        DeviceLanguage lang(c.device);
        if (c.stored >= 0) PlayerPrefs::SetInt("localeKey", c.stored);
        Open({});
        Settle();
        EXPECT_EQ(Localization::SelectedIndex(), c.index);
        EXPECT_EQ(PlayerPrefs::GetInt("localeKey", -1), c.index) << "stored once the change completes";
        EXPECT_EQ(Caption(), c.play);
    }
}

TEST_F(SettingsLocaleTest, TheLanguagePopupChangesEveryTextAtOnce) {
    Open({.level = 20});
    Settle();
    ButtonNamed("SettingsButton")->Click();
    eng->StepSeconds(0.4);
    ASSERT_TRUE(IsOpen("settingspopup"));
    // ButtonNamed would take the first button of this name, even a hidden one. This loop looks at
    // active buttons only and clicks where a press is possible.
    for (auto* b : FindObjectsOfType<Button>())
        if (b->gameObject()->name == "LanguageButton" && b->IsInteractable()) b->Click();
    eng->StepSeconds(0.4);
    ASSERT_TRUE(IsOpen("languagepopup"));
    ButtonNamed("FrenchButton")->Click();
    Settle();
    EXPECT_EQ(PlayerPrefs::GetInt("localeKey"), 2);
    EXPECT_EQ(Caption(), "Niveau");
    // Every text that names a key follows: none is left in English.
    for (auto* loc : FindObjectsOfType<LocalizedText>(true)) {
        auto* text = loc->GetComponent<Text>();
        // Hidden texts are left out; the check covers what the player can see now.
        if (!loc->isActiveAndEnabled()) continue;
        const auto fr = Localization::Find(loc->key);
        ASSERT_TRUE(fr) << "no text for " << loc->key;
        // A text with arguments has values filled in, so it need not equal the raw entry of the
        // table. For those only the existence of the entry is checked.
        if (loc->args.empty()) {
            EXPECT_EQ(text->text, *fr) << loc->key;
        }
    }
    // The player has full lives, so this label shows a word instead of a countdown, and the word
    // has to change with the language too.
    EXPECT_EQ(hearts->timeForNextHeartText->text, "PLEINES");
}

TEST_F(SettingsLocaleTest, TwoPressesBeforeTheTablesAreReadyKeepTheFirst) {
    Open({});
    Settle();
    // Drops the loaded tables, so the next change has to wait for them. During that wait `active`
    // is true and a further press is ignored: 3 stays and 1 is lost.
    Localization::Reset();
    auto* selector = LocaleSelector::Instance();
    menu->ChangeLanguage(3);
    menu->ChangeLanguage(1);
    EXPECT_TRUE(selector->active);
    Settle();
    EXPECT_FALSE(selector->active);
    EXPECT_EQ(Localization::SelectedIndex(), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("localeKey"), 3);
    menu->ChangeLanguage(1);
    Settle();
    EXPECT_EQ(Localization::SelectedIndex(), 1) << "once ready, a press works at once";
}

TEST_F(SettingsLocaleTest, AStoredIndexOutOfTheListFallsBackToTheDefault) {
    // The list ends at 3. The bad value is not only passed over for this run but replaced by 0 in
    // the preferences.
    PlayerPrefs::SetInt("localeKey", 9);
    Open({});
    Settle();
    EXPECT_EQ(Localization::SelectedIndex(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("localeKey"), 0);
}

TEST_F(SettingsLocaleTest, MusicStoredOffKeepsTheSceneTintUntilPressed) {
    // Both preferences must be set before Open, as the colours are checked right after it.
    PlayerPrefs::SetInt("music", 0);
    PlayerPrefs::SetInt("sound", 1);
    Open({});
    auto* settings = FindObjectsOfType<SettingsManager>(true).front();
    // Repeats the tint that the scene gives the image, so a change of that colour in the scene
    // must be made here as well.
    const Color sceneTint{0.62f, 0.62f, 0.66f, 1};
    EXPECT_EQ(settings->musicImg->color, sceneTint);
    EXPECT_EQ(settings->fxImg->color, settings->enabledColor);
    settings->MusicButton(true);
    EXPECT_EQ(settings->musicImg->color, settings->enabledColor);
    EXPECT_EQ(PlayerPrefs::GetInt("music"), 1);
    // Exactly one: switching on must not start a second copy of the music.
    EXPECT_EQ(SoundManager::Instance()->CountPlaying("background_music"), 1);
    settings->FXButton();
    EXPECT_EQ(settings->fxImg->color, settings->disabledColor);
    EXPECT_EQ(PlayerPrefs::GetInt("sound"), 0);
}

TEST_F(SettingsLocaleTest, ButtonSounds) {
    Open({});
    auto* sounds = SoundManager::Instance();
    GameObject* host = nullptr;
    {
        // The sound id and `playOnAwake` are set after AddComponent but inside the build scope.
        // The sound is expected only once the scope has closed, with both values in place.
        BuildScope scope;
        host = CreateUIObject("Probe", menu->playButton->transform());
        host->AddComponent<Button>();
        auto* s = host->AddComponent<ButtonSoundNew>();
        s->soundId = "stararrived";
        auto* awake = CreateUIObject("Awake", menu->playButton->transform());
        awake->AddComponent<Button>();
        auto* a = awake->AddComponent<ButtonSoundNew>();
        a->playOnAwake = true;
        a->soundId = "playunlocked";
    }
    EXPECT_EQ(sounds->CountPlaying("playunlocked"), 1) << "once when created";
    EXPECT_EQ(ButtonNamed("Awake")->onClick.size(), 0u) << "and not on clicks";
    auto* button = host->GetComponent<Button>();
    // Asserted first, so that the empty list at the end proves a removal and not an action that
    // was never added.
    ASSERT_EQ(button->onClick.size(), 1u);
    button->Click();
    EXPECT_EQ(sounds->CountPlaying("stararrived"), 1);
    // Removes only the sound component and leaves the button. The step gives the removal its frame
    // before the click list is checked.
    Destroy(host->GetComponent<ButtonSoundNew>());
    eng->Step();
    EXPECT_TRUE(button->onClick.empty()) << "its click action leaves with it";
}

}  // namespace
