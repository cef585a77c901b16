// Reference counting, object ids and the death notice to the script engine.
#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/ScriptSupport.h"
#include "engine/base/WeakLink.h"

#include <atomic>
#include <cstdlib>

namespace tavik2d {

namespace {

// Ids of dead objects wait here to be given again, last freed first, so the ids in use stay
// within the peak number of live objects: the script bridge's id tables then keep them in
// their array part instead of rehashing a scattered hash part as ids climb. The buffer is
// never freed, so objects that die during static destruction can still hand their ids back.
struct FreeIds {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    unsigned int* ids = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
    unsigned int last = 0;

    void lock() {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { busy.clear(std::memory_order_release); }
};

FreeIds freeIds;

unsigned int nextObjectId() {
    freeIds.lock();
    unsigned int id;
    if (freeIds.count > 0) {
        id = freeIds.ids[--freeIds.count];
    } else {
        id = ++freeIds.last;
        // Scripts treat 0 as "no object": skip it when the counter wraps.
        if (id == 0) id = ++freeIds.last;
    }
    freeIds.unlock();
    return id;
}

void freeObjectId(unsigned int id) {
    freeIds.lock();
    if (freeIds.count == freeIds.capacity) {
        const std::size_t grown = freeIds.capacity ? freeIds.capacity * 2 : 1024;
        void* moved = std::realloc(freeIds.ids, grown * sizeof(unsigned int));
        if (!moved) {
            // Out of memory: the id is simply not given again.
            freeIds.unlock();
            return;
        }
        freeIds.ids = static_cast<unsigned int*>(moved);
        freeIds.capacity = grown;
    }
    freeIds.ids[freeIds.count++] = id;
    freeIds.unlock();
}

} // namespace

Ref::Ref() : _objectId(nextObjectId()), _luaId(0), _referenceCount(1), _autoreleasePending(0) {}

// A copy is linked to by nothing: its own anchor comes with its first link.
Ref::Ref(const Ref&) : Ref() {}

Ref& Ref::operator=(const Ref&) {
    // Identity and count belong to the object, not to its value.
    return *this;
}

Ref::~Ref() {
    WeakLinkBase::objectEnds(this);
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine())
        engine->forgetObject(this);
    if (_autoreleasePending > 0) {
        // Released to death while a pool still held it: drop the pool entries so the next
        // drain does not touch freed memory.
        log("Ref %u destroyed while still in an autorelease pool", _objectId);
        if (PoolManager* pools = PoolManager::existingInstance()) pools->forget(this);
    }
    // The script bridge has let go of the id above; a later object may take it.
    freeObjectId(_objectId);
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

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Weak links

LinkAnchor* WeakLinkBase::attach(Ref* object) {
    if (!object->_linkAnchor) object->_linkAnchor = new LinkAnchor();
    ++object->_linkAnchor->links;
    return object->_linkAnchor;
}

void WeakLinkBase::detach(LinkAnchor* anchor) {
    // A living object keeps its anchor for the next link; an ended one left it to its links.
    if (--anchor->links == 0 && !anchor->alive) delete anchor;
}

void WeakLinkBase::objectEnds(Ref* object) {
    LinkAnchor* anchor = object->_linkAnchor;
    if (!anchor) return;
    object->_linkAnchor = nullptr;
    anchor->alive = false;
    if (anchor->links == 0) delete anchor;
}

} // namespace tavik2d
