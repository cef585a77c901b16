// Autorelease pools: deferred releases that the frame loop drains.
#pragma once

#include <cstddef>
#include <vector>

namespace tavik2d {

class Ref;

// Holds one pending release per autorelease() call. Creating a pool on the stack makes it the
// current pool until it is destroyed (then it drains and leaves the stack of pools).
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    // Releases every pooled object once. Objects autoreleased while draining stay for the next
    // clear, so a destructor that autoreleases cannot loop the drain forever.
    void clear();
    bool contains(const Ref* object) const;
    size_t getObjectCount() const { return _managedObjects.size(); }
    bool isClearing() const { return _clearing; }

private:
    friend class PoolManager;
    friend class Ref;
    struct NoPush {};
    explicit AutoreleasePool(NoPush);

    // Drops every entry of an object that is being destroyed.
    void forget(const Ref* object);

    std::vector<Ref*> _managedObjects;
    std::vector<Ref*> _draining;
    bool _clearing = false;
};

// The stack of pools; the bottom pool exists from the first getInstance() on.
class PoolManager {
public:
    static PoolManager* getInstance();
    // Drains and deletes every pool the manager owns; a later getInstance() starts afresh.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool isObjectInPools(const Ref* object) const;

    // Pools push and pop themselves from their constructor and destructor; popping removes the
    // given pool wherever it sits (a pool normally is the top).
    void push(AutoreleasePool* pool);
    void pop(AutoreleasePool* pool);
    void pop();

private:
    friend class Ref;
    friend class AutoreleasePool;
    PoolManager();
    ~PoolManager();

    // Null when no manager exists, so destructors running late do not resurrect it.
    static PoolManager* existingInstance();
    void forget(const Ref* object);

    std::vector<AutoreleasePool*> _pools;
    AutoreleasePool* _bottom;
};

} // namespace tavik2d
