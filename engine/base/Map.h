// Map<K, V>: a hash map from keys to Ref-derived pointers that holds one reference per entry.
#pragma once

#include "engine/base/Ref.h"

#include <cstdlib>
#include <iterator>
#include <sys/types.h>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavik2d {

// V is a pointer to a Ref-derived class (Map<std::string, Bone*>). Inserting retains, removing
// releases; null values are never stored (inserting one does nothing).
template <class K, class V>
class Map {
public:
    using container = std::unordered_map<K, V>;
    using iterator = typename container::iterator;
    using const_iterator = typename container::const_iterator;

    Map() { checkType(); }
    explicit Map(ssize_t capacity) { checkType(); reserve(capacity); }
    Map(const Map& other) : _data(other._data) { checkType(); retainAll(); }
    // The references move along with the entries. Clearing other matters because a moved-from
    // container may still hold entries, which its destructor would then release a second time.
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Map() { clear(); }

    Map& operator=(const Map& other) {
        if (this != &other) {
            // The old entries are released last: an object held by both maps could otherwise drop
            // to no references before the new one is taken.
            container old = std::move(_data);
            _data = other._data;
            retainAll();
            releaseAll(old);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            container old = std::move(_data);
            _data = std::move(other._data);
            other._data.clear();
            releaseAll(old);
        }
        return *this;
    }

    // Assigning to an entry's value through a mutable iterator changes no reference count; insert
    // is the way to replace a value.
    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

    // A negative capacity cast to size_t would ask for an enormous table, so it is ignored.
    void reserve(ssize_t capacity) { if (capacity > 0) _data.reserve(static_cast<size_t>(capacity)); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    size_t bucketCount() const { return _data.bucket_count(); }

    std::vector<K> keys() const {
        std::vector<K> result;
        result.reserve(_data.size());
        for (const auto& entry : _data) result.push_back(entry.first);
        return result;
    }
    // The keys under which object is stored.
    std::vector<K> keys(V object) const {
        std::vector<K> result;
        for (const auto& entry : _data)
            if (entry.second == object) result.push_back(entry.first);
        return result;
    }

    // Null when the key is absent.
    V at(const K& key) const {
        auto it = _data.find(key);
        // Null is unambiguous here, as insert stores no null values.
        return it == _data.end() ? nullptr : it->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    // Replaces (and releases) an earlier value of the key.
    void insert(const K& key, V object) {
        if (!object) return;
        // Retained before the old value is released: putting the same object under its key again
        // takes its count from 1 to 2 and back to 1, not through 0.
        object->retain();
        auto it = _data.find(key);
        if (it == _data.end()) {
            _data.emplace(key, object);
            return;
        }
        V old = it->second;
        it->second = object;
        old->release();
    }

    // The position must refer to an entry, not end(). The pointer is copied out first because
    // erasing destroys the entry, and it is released once the map no longer holds it.
    iterator erase(const_iterator position) {
        V object = position->second;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    // Number of entries removed (0 or 1).
    size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) return 0;
        erase(const_iterator(it));
        return 1;
    }
    void erase(const std::vector<K>& keys) {
        // Absent keys and repeats in the list are skipped, as erasing a missing key does nothing.
        for (const K& key : keys) erase(key);
    }
    void clear() {
        // Emptied before anything is released, so code run by a release finds an empty map rather
        // than entries already let go.
        container old = std::move(_data);
        _data.clear();
        releaseAll(old);
    }

    V getRandomObject() const {
        if (_data.empty()) return nullptr;
        auto it = _data.begin();
        // The remainder stays below the size, so the walk cannot reach end(). It steps entry by
        // entry, so the cost grows with the map; std::srand sets the sequence.
        std::advance(it, static_cast<std::ptrdiff_t>(static_cast<size_t>(std::rand()) % _data.size()));
        return it->second;
    }

private:
    // The assertion sits in a function body, so it is compiled where a constructor is used and not
    // where the class is merely named; V's class may be just forward-declared until then.
    static void checkType() {
        static_assert(std::is_convertible<V, const Ref*>::value,
                      "Map holds pointers to Ref-derived classes");
    }
    void retainAll() {
        for (auto& entry : _data) entry.second->retain();
    }
    static void releaseAll(const container& entries) {
        for (const auto& entry : entries) entry.second->release();
    }

    container _data;
};

} // namespace tavik2d
