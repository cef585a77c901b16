// The entry table of the callback bindings: handlers, layer input, event listeners, one-shot and
// console-command callbacks.
#include "manual/tavik2d/CallbackBindings.h"

#include <vector>

namespace tavik2d::manual {

const ClassEntry* callbackEntries() {
    static const std::vector<ClassEntry> entries = [] {
        std::vector<ClassEntry> all;
        for (const ClassEntry* table : {kHandlerEntries, kLayerEntries, kListenerEntries, kOneShotEntries})
            for (const ClassEntry* entry = table; entry->luaType; ++entry) all.push_back(*entry);
        all.push_back(ClassEntry{nullptr, nullptr, nullptr});
        return all;
    }();
    return entries.data();
}

} // namespace tavik2d::manual
