// trinket: the game in a window, headless, or one of the designers' tools.
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/Commands.h"

namespace {
void Usage() {
    std::fprintf(stderr,
                 "usage: trinket [--data-dir DIR] [--screen WxH] [--scene NAME]       play in a window\n"
                 "       trinket --headless [--data-dir DIR] [--seed N] [--screen WxH] [--scene NAME] [--clock UNIX]\n"
                 "                          [--record FILE | --replay FILE]           JSON-line driver on stdin/stdout\n"
                 "       trinket --screenshot FILE.png --frames N [--screen WxH] [--scene NAME] [--script FILE]\n"
                 "       trinket levelgen --count N [--seed S] [--out FILE] | --manual FILE\n"
                 "       trinket bot [--levels A-B] [--seed N] [--data-dir DIR]\n"
                 "       trinket cloud register|login URL USER [--data-dir DIR] | logout [--data-dir DIR]\n"
                 "Any game start also takes --cloud-url URL (the cloud save service).\n");
}
}  // namespace

// The mode is chosen in two steps: a tool name counts only as the first argument, then the flags
// are looked for anywhere in the list. Whatever the chosen run returns becomes the exit status.
int main(int argc, char** argv) {
    app::Args args(argv + 1, argv + argc);
    try {
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            Usage();
            return 0;
        }
        // The tool gets the list without its own name: `levelgen --count 5` reaches RunLevelGen as
        // `--count 5`. The game modes further down get the whole list.
        if (!args.empty() && args[0] == "levelgen") return app::RunLevelGen(app::Args(args.begin() + 1, args.end()));
        if (!args.empty() && args[0] == "bot") return app::RunBot(app::Args(args.begin() + 1, args.end()));
        if (!args.empty() && args[0] == "cloud") return app::RunCloud(app::Args(args.begin() + 1, args.end()));
        // The flag that comes first in the list decides when both are given, and with neither of
        // them the game opens in a window.
        for (const auto& a : args) {
            if (a == "--headless") return app::RunHeadless(args);
            if (a == "--screenshot") return app::RunScreenshot(args);
        }
        return app::RunWindow(args);
    } catch (const std::exception& e) {
        // Errors go to stderr because stdout carries the JSON lines of the headless driver.
        std::fprintf(stderr, "trinket: %s\n", e.what());
        return 1;
    }
}
