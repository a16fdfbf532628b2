// A headless run starts without the window's and the network's libraries: loading SDL2 or
// libcurl and what they pull in would cost a tool's every start more than the game's own work.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DriverProcess.h"

namespace trinket_test {
namespace {

std::string MappedFiles(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str();
}

TEST(HeadlessStart, LoadsNoWindowSoundOrNetworkLibrary) {
    TempDir dir;
    DriverProcess d({"--headless", "--data-dir", dir.path(), "--seed", "1"}, dir.path() + "/stderr.txt");
    ASSERT_TRUE(d.Send({{"cmd", "state"}})["ok"].get<bool>());
    // The loading scene's start and the main menu after it.
    ASSERT_TRUE(d.Send({{"cmd", "wait"}, {"seconds", 4}})["ok"].get<bool>());
    const std::string maps = MappedFiles(d.pid());
    ASSERT_NE(maps.find("libstdc++"), std::string::npos) << "the program's maps cannot be read";
    for (const char* library : {"libSDL2", "libGL", "libX11", "libpulse", "libcurl", "libgnutls", "libssl"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded";
    EXPECT_EQ(d.Finish(), 0);
}

}  // namespace
}  // namespace trinket_test
