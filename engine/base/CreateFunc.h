// The engine's two-step construction helpers: new object, initialise, hand to the autorelease pool.
#pragma once

#include <new>

namespace tavik2d {

// A default-constructed object in the current autorelease pool; null when allocation fails.
template <class T>
T* createAutoreleased() {
    T* object = new (std::nothrow) T();
    if (object) object->autorelease();
    return object;
}

// A default-constructed object whose init() succeeded, in the current autorelease pool; null
// (and nothing leaked) when allocation or init() fails.
template <class T>
T* createInitialized() {
    T* object = new (std::nothrow) T();
    if (object && object->init()) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// A default-constructed object on which init(object) succeeded, in the current autorelease pool;
// null (and nothing leaked) when allocation or init fails.
template <class T, class Init>
T* createWith(Init&& init) {
    T* object = new (std::nothrow) T();
    if (object && init(object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

} // namespace tavik2d

// Declares `static T* create()` through createInitialized<T>().
#define TV_CREATE_FUNC(T) \
    static T* create() { return ::tavik2d::createInitialized<T>(); }

// Declares `static T* create()` through createAutoreleased<T>(), for classes without init().
#define TV_CREATE_PLAIN(T) \
    static T* create() { return ::tavik2d::createAutoreleased<T>(); }
