// A link to a counted object that does not keep it alive and reads null once the object ends.
#pragma once

#include "engine/base/Ref.h"

namespace tavik2d {

// Shared by an object and the links to it; it outlives whichever of them ends last.
struct LinkAnchor {
    bool alive = true;
    unsigned links = 0;
};

class WeakLinkBase {
public:
    // Called by Ref's destructor: the links to the object read null from now on.
    static void objectEnds(Ref* object);

protected:
    static LinkAnchor* attach(Ref* object);
    static void detach(LinkAnchor* anchor);
};

// What an object keeps of another without holding it (an owner, a parent, the node a part belongs
// to): the pointer while the other lives, null after. Converts to T*, so it reads like the bare
// pointer it replaces. The link clears when Ref's destructor runs, the last of the object's.
template <class T>
class WeakLink : WeakLinkBase {
public:
    WeakLink() = default;
    WeakLink(T* object) { reset(object); }
    WeakLink(const WeakLink& other) { reset(other.get()); }
    WeakLink& operator=(const WeakLink& other) {
        reset(other.get());
        return *this;
    }
    WeakLink& operator=(T* object) {
        reset(object);
        return *this;
    }
    ~WeakLink() {
        if (_anchor) detach(_anchor);
    }

    T* get() const { return _anchor && _anchor->alive ? _object : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

    void reset(T* object) {
        if (object == _object && _anchor && _anchor->alive) return;
        LinkAnchor* old = _anchor;
        _anchor = object ? attach(object) : nullptr;
        _object = object;
        if (old) detach(old);
    }

private:
    T* _object = nullptr;
    LinkAnchor* _anchor = nullptr;
};

} // namespace tavik2d
