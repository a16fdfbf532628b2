#pragma once
// What the headless game benchmarks share: a data folder of the process's own, quiet logs and a
// 9:16 phone screen; the content; and the full level with items put straight into the bar.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"
#include "game/levelplay/GameManager.h"
#include "game/levelplay/ItemId.h"
#include "game/scenes/GameLevelScene.h"
#include "game/scenes/LevelContent.h"

namespace benchsupport {

// A private data folder named after the program, fresh prefs, quiet logs and a 1080x1920 screen.
// Only the first call of a run does anything.
inline bool UsePrivateDataFolder(const std::string& name) {
    static bool done = false;
    if (done) return false;
    done = true;
    auto dir = std::filesystem::temp_directory_path() / ("trinket-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Paths::SetPersistentDataPath(dir.string());
    engine::PlayerPrefs::Reload();
    engine::Log::SetEchoToStderr(false);
    engine::Screen::Set(1080, 1920);
    return true;
}

// The above and the content; a program whose content does not load says why and ends.
inline void PrepareWithContent(const std::string& name) {
    if (!UsePrivateDataFolder(name)) return;
    if (std::string e = VornBase::LevelContent::Load(); !e.empty()) {
        std::fprintf(stderr, "%s\n", e.c_str());
        std::exit(1);
    }
}

// Three objectives of two triples, six groups of 13 triples (the last of `lastGroup`) and four
// golden eggs: 256 items, or 253 with a last group of 12.
inline VornBase::Level FullLevel(int lastGroup) {
    using VornBase::LevelContent;
    auto t = [](const char* n) { return LevelContent::Template(n); };
    VornBase::Level L;
    L.secondsLevel = 100000;
    L.secondsFor3Stars = 60;
    L.seconsFor2Stars = 30;
    for (const char* n : {"apple", "die", "gift"}) L.levelObjectives.push_back({t(n), 2, false});
    const char* groups[] = {"marble", "crate", "sponge", "phone", "cushion", "soda can"};
    for (int g = 0; g < 6; ++g) L.levelItemGroups.push_back({t(groups[g]), g == 5 ? lastGroup : 13, false});
    L.specialItems.push_back({t("golden egg"), 4, false});
    return L;
}

// Builds the level scene over `levels` at index 3, where no tutorial overlay stands over the
// level, and lets the pile land and come to rest.
inline VornBase::GameManager& BuildLevelAtRest(engine::Engine& eng, std::vector<VornBase::Level>& levels) {
    VornBase::GameManager::levelNo = 3;
    VornBase::GameLevelRefs refs;
    {
        engine::BuildScope scope;
        VornBase::GameLevelSceneOptions options;
        options.levels = &levels;
        refs = VornBase::GameLevelScene::Build(options);
    }
    eng.StepSeconds(12.0);
    return *refs.gameManager;
}

// The first item of the play area made from the template `name`, or null.
inline engine::GameObject* FirstInPlayArea(VornBase::GameManager& gm, const char* name) {
    const int id = VornBase::LevelContent::Template(name)->GetComponent<VornBase::ItemId>()->id;
    for (auto& r : gm.itemsInCurrentLevel)
        if (r->GetComponent<VornBase::ItemId>()->id == id) return r.raw();
    return nullptr;
}

// Moves an item from the play area into the bar, as a pick does, without the flight.
inline void IntoBar(VornBase::GameManager& gm, engine::GameObject* item) {
    gm.tileBar.emplace_back(item);
    gm.RemoveFromPlayArea(item);
    item->GetComponent<VornBase::ItemId>()->isInTileBar = true;
    item->GetComponent<engine::Rigidbody>()->isKinematic = true;
    item->GetComponent<engine::Collider>()->SetEnabled(false);
}

}  // namespace benchsupport
