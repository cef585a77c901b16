// Vector<T>: an ordered container of Ref-derived pointers that holds one reference per entry.
#pragma once

#include "engine/base/Ref.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <stdexcept>
#include <sys/types.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavik2d {

// T is a pointer to a Ref-derived class (Vector<Node*>). Adding retains, removing releases;
// null pointers are never stored (adding one does nothing). Releases happen after the element
// left the container, so a destructor that looks at the container sees it consistent.
template <class T>
class Vector {
public:
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    Vector() { checkType(); }
    explicit Vector(ssize_t capacity) { checkType(); reserve(capacity); }
    Vector(std::initializer_list<T> list) {
        checkType();
        for (T object : list) pushBack(object);
    }
    Vector(const Vector& other) : _block(copyOf(other)) { checkType(); retainAll(); }
    Vector(Vector&& other) noexcept : _block(other._block) { other._block = nullptr; }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            Block* old = _block;
            _block = copyOf(other);
            retainAll();
            releaseAll(old);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            Block* old = _block;
            _block = other._block;
            other._block = nullptr;
            releaseAll(old);
        }
        return *this;
    }

    iterator begin() { return items(); }
    const_iterator begin() const { return items(); }
    iterator end() { return items() + count(); }
    const_iterator end() const { return items() + count(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    void reserve(ssize_t capacity) {
        if (capacity > 0 && static_cast<size_t>(capacity) > room()) resize(static_cast<size_t>(capacity));
    }
    ssize_t capacity() const { return static_cast<ssize_t>(room()); }
    ssize_t size() const { return static_cast<ssize_t>(count()); }
    bool empty() const { return count() == 0; }
    void shrinkToFit() {
        if (!_block || _block->size == _block->capacity) return;
        if (_block->size == 0) {
            std::free(_block);
            _block = nullptr;
        } else {
            resize(_block->size);
        }
    }

    // Index of the first occurrence, or -1.
    ssize_t getIndex(T object) const {
        const_iterator it = find(object);
        return it == end() ? -1 : static_cast<ssize_t>(it - begin());
    }
    const_iterator find(T object) const { return std::find(begin(), end(), object); }
    iterator find(T object) { return std::find(begin(), end(), object); }
    bool contains(T object) const { return find(object) != end(); }

    // Null for an index outside the vector.
    T at(ssize_t index) const { return inRange(index) ? items()[index] : nullptr; }
    T front() const { return empty() ? nullptr : items()[0]; }
    T back() const { return empty() ? nullptr : items()[count() - 1]; }
    T getRandomObject() const {
        return empty() ? nullptr : items()[static_cast<size_t>(std::rand()) % count()];
    }
    // Same elements in the same order.
    bool equals(const Vector& other) const {
        return count() == other.count() && std::equal(begin(), end(), other.begin());
    }

    void pushBack(T object) {
        if (!object) return;
        makeRoomForOne();
        items()[_block->size++] = object;
        object->retain();
    }
    void pushBack(const Vector& other) {
        if (&other == this) {
            Vector copy(other);
            pushBack(copy);
            return;
        }
        for (T object : other) pushBack(object);
    }
    // An index past the end appends; a negative one does nothing.
    void insert(ssize_t index, T object) {
        if (!object || index < 0) return;
        size_t at = std::min(static_cast<size_t>(index), count());
        makeRoomForOne();
        T* first = items();
        std::memmove(first + at + 1, first + at, (_block->size - at) * sizeof(T));
        first[at] = object;
        ++_block->size;
        object->retain();
    }
    void popBack() {
        if (empty()) return;
        T last = items()[--_block->size];
        last->release();
    }
    // Removes the first occurrence, or every occurrence when removeAll is set.
    void eraseObject(T object, bool removeAll = false) {
        if (!object) return;
        if (removeAll) {
            std::vector<T> removed;
            iterator keep = std::remove_if(begin(), end(), [&](T o) {
                if (o != object) return false;
                removed.push_back(o);
                return true;
            });
            if (_block) _block->size = static_cast<uint32_t>(keep - begin());
            for (T o : removed) o->release();
        } else {
            iterator it = find(object);
            if (it != end()) erase(it);
        }
    }
    // Returns the iterator after the removed element.
    iterator erase(iterator position) {
        T object = *position;
        ssize_t index = position - begin();
        std::memmove(position, position + 1, static_cast<size_t>(end() - position - 1) * sizeof(T));
        --_block->size;
        object->release();
        return begin() + index;
    }
    iterator erase(iterator first, iterator last) {
        if (first == last) return first;
        std::vector<T> removed(first, last);
        ssize_t index = first - begin();
        std::memmove(first, last, static_cast<size_t>(end() - last) * sizeof(T));
        _block->size -= static_cast<uint32_t>(last - first);
        for (T o : removed) o->release();
        return begin() + index;
    }
    // An index outside the vector does nothing (and returns end()). Any integer type: a literal 0
    // would otherwise be taken for a null iterator as well.
    template <class Index, typename std::enable_if<std::is_integral<Index>::value, int>::type = 0>
    iterator erase(Index index) {
        if (!inRange(static_cast<ssize_t>(index))) return end();
        return erase(begin() + static_cast<ssize_t>(index));
    }
    void clear() {
        Block* old = _block;
        _block = nullptr;
        releaseAll(old);
    }

    void swap(T object1, T object2) {
        ssize_t i = getIndex(object1), j = getIndex(object2);
        if (i >= 0 && j >= 0) std::swap(items()[i], items()[j]);
    }
    void swap(ssize_t index1, ssize_t index2) {
        if (inRange(index1) && inRange(index2)) std::swap(items()[index1], items()[index2]);
    }
    // Puts object at index, releasing the element it replaces; a null object or an index outside
    // the vector does nothing.
    void replace(ssize_t index, T object) {
        if (!object || !inRange(index)) return;
        object->retain();
        T old = items()[index];
        items()[index] = object;
        old->release();
    }
    void reverse() { std::reverse(begin(), end()); }

    bool operator==(const Vector& other) const { return equals(other); }
    bool operator!=(const Vector& other) const { return !equals(other); }

private:
    // The elements live in one heap block after their count and room; a vector that has no room
    // has no block, so an empty one (a leaf node's children) costs a pointer. Room grows as a
    // std::vector's does: to what is asked by reserve, else doubling.
    struct Block {
        uint32_t size;
        uint32_t capacity;
    };
    static_assert(sizeof(Block) % alignof(T) == 0, "the elements follow the header aligned");

    static void checkType() {
        static_assert(std::is_convertible<T, const Ref*>::value,
                      "Vector holds pointers to Ref-derived classes");
    }
    static T* itemsOf(Block* block) { return block ? reinterpret_cast<T*>(block + 1) : nullptr; }
    T* items() const { return itemsOf(_block); }
    size_t count() const { return _block ? _block->size : 0; }
    size_t room() const { return _block ? _block->capacity : 0; }
    bool inRange(ssize_t index) const { return index >= 0 && static_cast<size_t>(index) < count(); }

    static Block* allocate(Block* block, size_t capacity) {
        if (capacity > UINT32_MAX) throw std::length_error("Vector: too many elements");
        auto* grown = static_cast<Block*>(std::realloc(block, sizeof(Block) + capacity * sizeof(T)));
        if (!grown) throw std::bad_alloc();
        return grown;
    }
    // Room for exactly capacity elements (at least the count).
    void resize(size_t capacity) {
        const size_t size = count();
        _block = allocate(_block, capacity);
        _block->size = static_cast<uint32_t>(size);
        _block->capacity = static_cast<uint32_t>(capacity);
    }
    void makeRoomForOne() {
        const size_t size = count();
        if (size == room()) resize(size + std::max<size_t>(size, 1));
    }
    // A block holding other's elements with no room to spare (null when it has none).
    static Block* copyOf(const Vector& other) {
        const size_t size = other.count();
        if (size == 0) return nullptr;
        Block* block = allocate(nullptr, size);
        block->size = block->capacity = static_cast<uint32_t>(size);
        std::memcpy(itemsOf(block), other.items(), size * sizeof(T));
        return block;
    }
    void retainAll() {
        for (T object : *this) object->retain();
    }
    // Releases the elements of a block that has left its vector, then frees it.
    static void releaseAll(Block* block) {
        if (!block) return;
        T* first = itemsOf(block);
        for (uint32_t i = 0; i < block->size; ++i) first[i]->release();
        std::free(block);
    }

    Block* _block = nullptr;
};

} // namespace tavik2d
