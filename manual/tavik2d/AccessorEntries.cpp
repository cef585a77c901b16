// The entry table of the hand-written node, scene, sprite, tile-map and service accessors.
#include "manual/tavik2d/ManualRegistration.h"

namespace tavik2d::manual {

const ClassEntry* accessorEntries() {
    static const ClassEntry entries[] = {
        {nullptr, nullptr, nullptr},
    };
    return entries;
}

} // namespace tavik2d::manual
