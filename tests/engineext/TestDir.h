/*
 * Creates a uniquely named folder under the system's temporary directory, points the engine's data
 * path at it, and on destruction resets the path overrides and deletes the folder. With several
 * instances alive, the last one constructed holds the data path.
 */
#pragma once
// A scratch data folder per test, removed afterwards; the engine's data path points at it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/Paths.h"

namespace enginetest {

class TempDataDir {
public:
    TempDataDir() {
        // Process 4242 gets trinket-ext-4242-0, then trinket-ext-4242-1.
        path = std::filesystem::temp_directory_path() /
               ("trinket-ext-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        engine::Paths::SetPersistentDataPath(path.string());
    }
    ~TempDataDir() {
        engine::Paths::ResetOverrides();
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::filesystem::remove_all(path, ec);
    }
    void Write(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories((path / name).parent_path());
        // The temporary stream closes at the end of the statement, so the text can be read
        // straight away.
        std::ofstream(path / name, std::ios::binary) << text;
    }
    std::vector<std::string> Lines(const std::string& name) const {
        std::ifstream in(path / name);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    std::filesystem::path path;
    static inline int counter = 0;
};

}  // namespace enginetest
