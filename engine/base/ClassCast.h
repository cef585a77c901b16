// Downcasts by an object's real class, never by a kind or name that travels beside it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

// The sanitizer build checks every such cast (it is the build every test runs in).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(SIM_CHECKED_TYPES)
#define SIM_CHECKED_TYPES 1
#endif
#elif defined(__SANITIZE_ADDRESS__) && !defined(SIM_CHECKED_TYPES)
#define SIM_CHECKED_TYPES 1
#endif

namespace tavik2d {

// Stops the program with both class names: what the engine files under a kind is an object of
// that kind's class, so a miss is the engine's own fault, and the sanitizer build (where
// SIM_CHECKED_TYPES is set) makes it fail loudly, so that every test finds one.
[[noreturn]] inline void wrongClass(const char* expected, const char* actual, const char* where) {
    std::fprintf(stderr, "wrong class: %s expected, the object is a %s (%s)\n", expected, actual, where);
    std::fflush(stderr);
    std::abort();
}

// The object as a To when its real class is To or derives from it. Otherwise null, and in the
// sanitizer build the program stops: a caller skips what is not of its class.
template <class To, class From>
inline To* classCast(From* object, const char* where) {
    if (!object) return nullptr;
    To* to = dynamic_cast<To*>(object);
#ifdef SIM_CHECKED_TYPES
    if (!to) wrongClass(typeid(To).name(), typeid(*object).name(), where);
#else
    (void)where;
#endif
    return to;
}

} // namespace tavik2d
