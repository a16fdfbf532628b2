// Placeholder until the window program lands.
#include <cstdio>

#include "app/Commands.h"

namespace app {
int RunWindow(const Args&) {
    std::fprintf(stderr, "trinket: the window program is not built yet\n");
    return 2;
}
}  // namespace app
