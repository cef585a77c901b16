// The reference-counted base of every engine object, with the ids the script bridge keys on.
#pragma once

#include <utility>

namespace tavik2d {

struct LinkAnchor;

// Every engine object derives from Ref. The count starts at 1 for the creator; release() at 0
// deletes the object. Objects are main-thread only, like the rest of the engine.
class Ref {
public:
    Ref();
    virtual ~Ref();

    void retain();
    // Deletes the object when the count reaches 0.
    void release();
    // Hands one reference to the current autorelease pool, which releases it when it drains.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }
    // How many autorelease pool entries hold the object (each a reference it will release).
    unsigned int getAutoreleaseCount() const { return _autoreleasePending; }

    // Identity among the live objects of the process, never 0. The id of a destroyed object
    // is given to a later one.
    unsigned int _objectId;
    // 0 until the script bridge first pushes the object; the bridge then writes the object id.
    int _luaId;

protected:
    // A copy is a new object: own count of 1, own id, not yet known to scripts.
    Ref(const Ref& other);
    Ref& operator=(const Ref& other);

private:
    friend class AutoreleasePool;
    friend class WeakLinkBase;

    unsigned int _referenceCount;
    // How many pool entries point at this object, so a premature death can scrub them.
    unsigned int _autoreleasePending;
    // Made by the first weak link to the object (see WeakLink.h) and told of its death.
    LinkAnchor* _linkAnchor = nullptr;
};

// Objects that can make a copy of themselves; engine classes return the copy autoreleased.
class Clonable {
public:
    virtual ~Clonable() = default;
    virtual Clonable* clone() const = 0;
};

// new T(args...) handed to the current autorelease pool: the usual body of a create().
template <class T, class... Args>
inline T* makeAutoreleased(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->autorelease();
    return object;
}

// Releases a pointer when it is set and nulls it.
template <class T>
inline void safeRelease(T*& object) {
    if (object) {
        object->release();
        object = nullptr;
    }
}

// Retains a pointer when it is set.
template <class T>
inline void safeRetain(T* object) {
    if (object) object->retain();
}

} // namespace tavik2d
