// Assignment to a member that holds a retained reference, and a reference held for a scope.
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

// Holds a reference to an object for the length of a scope, so that a call which may release
// the object's last other reference (a handler it runs, an action it stops, a child it lets go)
// goes on with the object alive; the object dies, if it must, when the scope ends. An object
// already being destroyed (no references left) is not held: its destructor is running.
class KeepAlive {
public:
    explicit KeepAlive(Ref* object) : _object(object && object->getReferenceCount() > 0 ? object : nullptr) {
        if (_object) _object->retain();
    }
    ~KeepAlive() {
        if (_object) _object->release();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    Ref* _object;
};

} // namespace tavik2d
