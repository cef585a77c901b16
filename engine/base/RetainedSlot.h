// Assignment to a member that holds a retained reference.
#pragma once

#include "engine/base/Ref.h"

namespace tavik2d {

// Puts value in slot, retaining it and releasing what the slot held (the new value is retained
// first, so assigning the object a slot already holds is safe). Either may be null.
template <class T, class U>
inline void setRetained(T*& slot, U* value) {
    if (slot == value) return;
    safeRetain(value);
    T* old = slot;
    slot = value;
    safeRelease(old);
}

} // namespace tavik2d
