// The report of a hand-written binding that broke the stack discipline (test builds).
#include "bridge/StackCheck.h"

#include <cstdio>
#include <cstdlib>

namespace luastack {

void unbalanced(const char* binding, int entryTop, int exitTop, int results) {
    std::fprintf(stderr,
                 "unbalanced Lua stack in %s: entered with %d values, returned %d results, left %d values\n",
                 binding, entryTop, results, exitTop);
    std::fflush(stderr);
    std::abort();
}

} // namespace luastack
