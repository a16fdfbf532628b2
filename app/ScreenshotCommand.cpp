// Placeholder until the screenshot program lands.
#include <cstdio>

#include "app/Commands.h"

namespace app {
int RunScreenshot(const Args&) {
    std::fprintf(stderr, "trinket: the screenshot program is not built yet\n");
    return 2;
}
}  // namespace app
