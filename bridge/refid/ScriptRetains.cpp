// The references scripts take with tv.Ref:retain and give back with tv.Ref:release.
#include "bridge/refid/ScriptRetains.h"

#include "bridge/conversions/TypeNames.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"

#include <unordered_map>

namespace tavik2d {

namespace {

// The references each object's scripts hold; objects without any have no entry. Main thread only.
std::unordered_map<const Ref*, unsigned int>& retains() {
    static std::unordered_map<const Ref*, unsigned int> counts;
    return counts;
}

} // namespace

void retainForScript(Ref* object) {
    if (!object) return;
    object->retain();
    ++retains()[object];
}

void adoptForScript(Ref* object) {
    if (object) ++retains()[object];
}

bool releaseForScript(Ref* object) {
    if (!object) return false;
    auto& counts = retains();
    const auto found = counts.find(object);
    if (found != counts.end()) {
        if (--found->second == 0) counts.erase(found);
        object->release();
        return true;
    }
    // No holder but the pools: the pool entries left over are dropped when the object ends.
    if (object->getReferenceCount() <= object->getAutoreleaseCount()) {
        object->release();
        return true;
    }
    log("tv.Ref:release: the script holds no reference to this %s that it could let go of (only what "
        "retain took, or what only the autorelease pool holds); the release is refused",
        luaTypeNameOf<Ref>(object, "tv.Ref"));
    return false;
}

void forgetScriptRetains(Ref* object) {
    auto& counts = retains();
    if (!counts.empty()) counts.erase(object);
}

} // namespace tavik2d
