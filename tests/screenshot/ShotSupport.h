#pragma once
// What the tests that run the game program for pictures share: a scratch folder, a run of the
// program with its output in a log, and reading back the PNG it wrote.
#include <filesystem>
#include <string>

#include "engine/assets/ImageData.h"

namespace shottest {

// A folder of this test program's own, emptied when made and removed afterwards.
struct ScratchDir {
    explicit ScratchDir(const std::string& stem);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    std::filesystem::path dir;
};

// Runs `program args > log 2>&1` and returns its exit status, -1 when it did not exit. The GL
// driver's own allocations would fail a sanitizer build's leak check at exit, so that is off.
int RunProgram(const std::string& program, const std::string& args, const std::filesystem::path& log);

// The picture as RGBA, empty when the file is missing or not a PNG.
engine::ImageData LoadPng(const std::filesystem::path& png);

}  // namespace shottest
