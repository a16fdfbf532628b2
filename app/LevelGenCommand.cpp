// Placeholder until the levelgen program lands.
#include <cstdio>

#include "app/Commands.h"

namespace app {
int RunLevelGen(const Args&) {
    std::fprintf(stderr, "trinket: the levelgen program is not built yet\n");
    return 2;
}
}  // namespace app
