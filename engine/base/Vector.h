// Vector<T>: an ordered container of Ref-derived pointers that holds one reference per entry.
#pragma once

#include "engine/base/Ref.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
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
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() { checkType(); }
    explicit Vector(ssize_t capacity) { checkType(); reserve(capacity); }
    Vector(std::initializer_list<T> list) {
        checkType();
        for (T object : list) pushBack(object);
    }
    Vector(const Vector& other) : _data(other._data) { checkType(); retainAll(); }
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }
    ~Vector() { clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            std::vector<T> old = std::move(_data);
            _data = other._data;
            retainAll();
            releaseAll(old);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            std::vector<T> old = std::move(_data);
            _data = std::move(other._data);
            other._data.clear();
            releaseAll(old);
        }
        return *this;
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    void reserve(ssize_t capacity) { if (capacity > 0) _data.reserve(static_cast<size_t>(capacity)); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    // Index of the first occurrence, or -1.
    ssize_t getIndex(T object) const {
        auto it = std::find(_data.begin(), _data.end(), object);
        return it == _data.end() ? -1 : static_cast<ssize_t>(it - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    // Null for an index outside the vector.
    T at(ssize_t index) const { return inRange(index) ? _data[static_cast<size_t>(index)] : nullptr; }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }
    T getRandomObject() const {
        return _data.empty() ? nullptr : _data[static_cast<size_t>(std::rand()) % _data.size()];
    }
    // Same elements in the same order.
    bool equals(const Vector& other) const { return _data == other._data; }

    void pushBack(T object) {
        if (!object) return;
        _data.push_back(object);
        object->retain();
    }
    void pushBack(const Vector& other) {
        if (&other == this) {
            Vector copy(other);
            pushBack(copy);
            return;
        }
        for (T object : other._data) pushBack(object);
    }
    // An index past the end appends; a negative one does nothing.
    void insert(ssize_t index, T object) {
        if (!object || index < 0) return;
        size_t at = std::min(static_cast<size_t>(index), _data.size());
        _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(at), object);
        object->retain();
    }
    void popBack() {
        if (_data.empty()) return;
        T last = _data.back();
        _data.pop_back();
        last->release();
    }
    // Removes the first occurrence, or every occurrence when removeAll is set.
    void eraseObject(T object, bool removeAll = false) {
        if (!object) return;
        if (removeAll) {
            std::vector<T> removed;
            auto keep = std::remove_if(_data.begin(), _data.end(), [&](T o) {
                if (o != object) return false;
                removed.push_back(o);
                return true;
            });
            _data.erase(keep, _data.end());
            releaseAll(removed);
        } else {
            auto it = find(object);
            if (it != _data.end()) erase(it);
        }
    }
    // Returns the iterator after the removed element.
    iterator erase(iterator position) {
        T object = *position;
        ssize_t index = position - _data.begin();
        _data.erase(position);
        object->release();
        return _data.begin() + index;
    }
    iterator erase(iterator first, iterator last) {
        std::vector<T> removed(first, last);
        ssize_t index = first - _data.begin();
        _data.erase(first, last);
        releaseAll(removed);
        return _data.begin() + index;
    }
    // An index outside the vector does nothing (and returns end()).
    iterator erase(ssize_t index) {
        if (!inRange(index)) return _data.end();
        return erase(_data.begin() + index);
    }
    void clear() {
        std::vector<T> old = std::move(_data);
        _data.clear();
        releaseAll(old);
    }

    void swap(T object1, T object2) {
        ssize_t i = getIndex(object1), j = getIndex(object2);
        if (i >= 0 && j >= 0) std::swap(_data[static_cast<size_t>(i)], _data[static_cast<size_t>(j)]);
    }
    void swap(ssize_t index1, ssize_t index2) {
        if (inRange(index1) && inRange(index2))
            std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
    }
    // Puts object at index, releasing the element it replaces; a null object or an index outside
    // the vector does nothing.
    void replace(ssize_t index, T object) {
        if (!object || !inRange(index)) return;
        object->retain();
        T old = _data[static_cast<size_t>(index)];
        _data[static_cast<size_t>(index)] = object;
        old->release();
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }

    bool operator==(const Vector& other) const { return equals(other); }
    bool operator!=(const Vector& other) const { return !equals(other); }

private:
    static void checkType() {
        static_assert(std::is_convertible<T, const Ref*>::value,
                      "Vector holds pointers to Ref-derived classes");
    }
    bool inRange(ssize_t index) const { return index >= 0 && index < size(); }
    void retainAll() {
        for (T object : _data) object->retain();
    }
    static void releaseAll(const std::vector<T>& objects) {
        for (T object : objects) object->release();
    }

    std::vector<T> _data;
};

} // namespace tavik2d
