// Autorelease pools and the stack of pools.
#include "engine/base/AutoreleasePool.h"

#include "engine/base/Log.h"
#include "engine/base/Ref.h"

#include <algorithm>

namespace tavik2d {

AutoreleasePool::AutoreleasePool() {
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::AutoreleasePool(NoPush) {}

AutoreleasePool::~AutoreleasePool() {
    clear();
    if (PoolManager* manager = PoolManager::existingInstance()) manager->pop(this);
}

void AutoreleasePool::addObject(Ref* object) {
    if (!object) return;
    _managedObjects.push_back(object);
    ++object->_autoreleasePending;
}

namespace {
// Entries whose room a drained pool keeps whatever it held (32 KB).
constexpr size_t kKeptRoom = 4096;
} // namespace

void AutoreleasePool::clear() {
    if (_clearing) return;  // a release inside the drain asked for another drain
    _clearing = true;
    _draining.swap(_managedObjects);
    // By index: forget() may null entries of objects that die during the drain.
    for (size_t i = 0; i < _draining.size(); ++i) {
        Ref* object = _draining[i];
        if (!object) continue;
        _draining[i] = nullptr;
        --object->_autoreleasePending;
        object->release();
    }
    // The room of a burst (a scene of thousands of nodes made in one frame) goes once the
    // frames after it autorelease far fewer objects; a pool that drains as many every frame
    // keeps it.
    if (_draining.capacity() > kKeptRoom && _draining.size() < _draining.capacity() / 4) {
        std::vector<Ref*>().swap(_draining);
    } else {
        _draining.clear();
    }
    _clearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

void AutoreleasePool::forget(const Ref* object) {
    _managedObjects.erase(std::remove(_managedObjects.begin(), _managedObjects.end(), object),
                          _managedObjects.end());
    std::replace(_draining.begin(), _draining.end(), const_cast<Ref*>(object), static_cast<Ref*>(nullptr));
}

namespace {
PoolManager* poolManager = nullptr;
}

PoolManager* PoolManager::getInstance() {
    if (!poolManager) poolManager = new PoolManager();
    return poolManager;
}

PoolManager* PoolManager::existingInstance() {
    return poolManager;
}

void PoolManager::destroyInstance() {
    delete poolManager;
}

PoolManager::PoolManager() : _bottom(new AutoreleasePool(AutoreleasePool::NoPush{})) {
    _pools.push_back(_bottom);
}

PoolManager::~PoolManager() {
    // Pools above the bottom belong to their creators; drain them but leave them alive.
    while (_pools.size() > 1) {
        _pools.back()->clear();
        _pools.pop_back();
    }
    _bottom->clear();
    // Keep the manager reachable while the bottom pool drains (objects may autorelease or
    // die still pooled); only then let go.
    delete _bottom;
    poolManager = nullptr;
}

AutoreleasePool* PoolManager::getCurrentPool() const {
    return _pools.back();
}

bool PoolManager::isObjectInPools(const Ref* object) const {
    for (AutoreleasePool* pool : _pools)
        if (pool->contains(object)) return true;
    return false;
}

void PoolManager::push(AutoreleasePool* pool) {
    if (pool) _pools.push_back(pool);
}

void PoolManager::pop(AutoreleasePool* pool) {
    if (pool == _bottom) return;
    auto it = std::find(_pools.begin(), _pools.end(), pool);
    if (it != _pools.end()) _pools.erase(it);
}

void PoolManager::pop() {
    if (_pools.size() > 1) _pools.pop_back();
    else log("PoolManager: the bottom autorelease pool cannot be popped");
}

void PoolManager::forget(const Ref* object) {
    for (AutoreleasePool* pool : _pools) pool->forget(object);
}

} // namespace tavik2d
