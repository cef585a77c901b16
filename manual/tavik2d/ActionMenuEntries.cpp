// The entry table of the hand-written action, sequence and menu bindings.
#include "manual/tavik2d/ManualRegistration.h"

namespace tavik2d::manual {

const ClassEntry* actionMenuEntries() {
    static const ClassEntry entries[] = {
        {nullptr, nullptr, nullptr},
    };
    return entries;
}

} // namespace tavik2d::manual
