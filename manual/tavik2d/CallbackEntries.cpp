// The entry table of the callback bindings: handlers, layer input, event listeners, one-shot and console-command callbacks.
#include "manual/tavik2d/ManualRegistration.h"

namespace tavik2d::manual {

const ClassEntry* callbackEntries() {
    static const ClassEntry entries[] = {
        {nullptr, nullptr, nullptr},
    };
    return entries;
}

} // namespace tavik2d::manual
