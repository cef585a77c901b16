// Reference counting, object ids and the death notice to the script engine.
#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/ScriptSupport.h"

#include <atomic>

namespace tavik2d {

namespace {

std::atomic<unsigned int> lastObjectId{0};

unsigned int nextObjectId() {
    unsigned int id = ++lastObjectId;
    // Scripts treat 0 as "no object": skip it when the counter wraps.
    while (id == 0) id = ++lastObjectId;
    return id;
}

} // namespace

Ref::Ref() : _objectId(nextObjectId()), _luaId(0), _referenceCount(1), _autoreleasePending(0) {}

Ref::Ref(const Ref&) : Ref() {}

Ref& Ref::operator=(const Ref&) {
    // Identity and count belong to the object, not to its value.
    return *this;
}

Ref::~Ref() {
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine())
        engine->forgetObject(this);
    if (_autoreleasePending > 0) {
        // Released to death while a pool still held it: drop the pool entries so the next
        // drain does not touch freed memory.
        log("Ref %u destroyed while still in an autorelease pool", _objectId);
        if (PoolManager* pools = PoolManager::existingInstance()) pools->forget(this);
    }
}

void Ref::retain() {
    ++_referenceCount;
}

void Ref::release() {
    if (_referenceCount == 0) {
        log("Ref %u released with a reference count of 0", _objectId);
        return;
    }
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

} // namespace tavik2d
