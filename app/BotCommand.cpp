// Placeholder until the bot program lands.
#include <cstdio>

#include "app/Commands.h"

namespace app {
int RunBot(const Args&) {
    std::fprintf(stderr, "trinket: the bot program is not built yet\n");
    return 2;
}
}  // namespace app
