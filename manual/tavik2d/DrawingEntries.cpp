// The entry table of the hand-written drawing, shader-program, blend-function and texture bindings.
#include "manual/tavik2d/ManualRegistration.h"

namespace tavik2d::manual {

const ClassEntry* drawingEntries() {
    static const ClassEntry entries[] = {
        {nullptr, nullptr, nullptr},
    };
    return entries;
}

} // namespace tavik2d::manual
