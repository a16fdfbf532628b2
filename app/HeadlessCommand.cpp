// Placeholder until the driver program lands.
#include <cstdio>

#include "app/Commands.h"

namespace app {
int RunHeadless(const Args&) {
    std::fprintf(stderr, "trinket: the driver program is not built yet\n");
    return 2;
}
}  // namespace app
