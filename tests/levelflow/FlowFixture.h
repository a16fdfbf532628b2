#pragma once
// Shared set-up of the level-flow tests: a private data folder with empty preferences, a fixed
// wall clock, a captured log and a fresh engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/storage/Paths.h"
#include "engine/storage/Prefs.h"

namespace flowtest {

// 2025-06-15 12:00:00 UTC, an easy moment to count minutes from.
constexpr int64_t NOON = 1749988800;

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        dir = fs::temp_directory_path() /
              ("trinket-flow-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Paths::SetPersistentDataPath(dir.string());
        engine::PlayerPrefs::Reload();
        engine::PlayerPrefs::DeleteAll();
        engine::WallClock::Set(NOON);
        engine::Log::SetEchoToStderr(false);
        logToken = engine::Log::AddListener([this](engine::LogLevel level, const std::string& m) {
            logs.push_back(std::string(engine::Log::LevelName(level)) + ": " + m);
        });
        eng = std::make_unique<engine::Engine>();
    }
    void TearDown() override {
        eng.reset();
        engine::Log::RemoveListener(logToken);
        engine::Log::SetEchoToStderr(true);
        engine::WallClock::UseSystemClock();
        engine::PlayerPrefs::DeleteAll();
        engine::Paths::ResetOverrides();
        std::filesystem::remove_all(dir);
    }

    // A fresh test: new data folder, preferences, clock and engine.
    void Restart() {
        TearDown();
        SetUp();
    }
    // A new engine over the same data, as a restarted program.
    void NewEngine() {
        eng.reset();
        eng = std::make_unique<engine::Engine>();
    }
    // Real time from now on, for timings: RunTo(t) steps whole frames until t seconds have passed
    // since the last Mark().
    void Mark() { mark = engine::Time::unscaledTime; }
    void RunTo(double t) {
        while (engine::Time::unscaledTime - mark < t - 1e-6) eng->Step();
    }
    // Steps until a scene load is requested (at most `limit` seconds); the seconds since Mark(),
    // or -1 when none came. The load itself is left pending.
    double RunUntilLoadRequested(double limit = 5) {
        while (!engine::SceneManager::IsLoadPending() && engine::Time::unscaledTime - mark < limit) eng->Step();
        return engine::SceneManager::IsLoadPending() ? engine::Time::unscaledTime - mark : -1;
    }
    bool Logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
    int CountLogged(const std::string& line) const { return int(std::count(logs.begin(), logs.end(), line)); }

    std::filesystem::path dir;
    std::vector<std::string> logs;
    int logToken = 0;
    double mark = 0;
    std::unique_ptr<engine::Engine> eng;
};

}  // namespace flowtest
