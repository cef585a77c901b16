// The older reference-counted containers Array and Dictionary of retained Ref objects.
#pragma once

#include "engine/base/Ref.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class String;
class Value;

// An ordered array of retained objects; indices are from 0. Null objects are never stored,
// and indices outside the array are ignored (reads give null).
class Array : public Ref, public Clonable {
public:
    Array() = default;
    ~Array() override;

    // All return autoreleased arrays.
    static Array* create();
    static Array* createWithObject(Ref* object);
    static Array* createWithArray(Array* other);
    static Array* createWithCapacity(ssize_t capacity);
    // Property-list values as the older containers hold them: strings, numbers and booleans as
    // String (their text), arrays as Array, dictionaries as Dictionary; null values are left out.
    static Array* createWithValues(const std::vector<Value>& values);

    ssize_t count() const { return static_cast<ssize_t>(_data.size()); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    // -1 when absent.
    ssize_t getIndexOfObject(Ref* object) const;
    Ref* getObjectAtIndex(ssize_t index) const;
    Ref* getLastObject() const;
    Ref* getRandomObject() const;
    bool containsObject(Ref* object) const;
    // Same objects in the same order.
    bool isEqualToArray(Array* other) const;

    void addObject(Ref* object);
    void addObjectsFromArray(Array* other);
    // An index past the end appends.
    void insertObject(Ref* object, ssize_t index);
    // Puts object at index without releasing what was there (the caller's reference moves).
    void setObject(Ref* object, ssize_t index);

    // releaseObject false hands the array's reference to the caller instead of releasing it.
    void removeLastObject(bool releaseObject = true);
    void removeObject(Ref* object, bool releaseObject = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObject = true);
    void removeObjectsInArray(Array* other);
    void removeAllObjects();
    // Removal that moves the last element into the hole (order not kept).
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(ssize_t index);

    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(ssize_t index1, ssize_t index2);
    void replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint() { _data.shrink_to_fit(); }

    const std::vector<Ref*>& objects() const { return _data; }
    std::vector<Ref*>::const_iterator begin() const { return _data.begin(); }
    std::vector<Ref*>::const_iterator end() const { return _data.end(); }

    // A new array holding the same objects (shallow), autoreleased.
    Array* clone() const override;

private:
    bool inRange(ssize_t index) const { return index >= 0 && index < count(); }

    std::vector<Ref*> _data;
};

// One entry of a dictionary. strKey is the key's text for both kinds of key (an int key as its
// decimal text); isIntKey tells which kind it is.
struct DictElement {
    std::string strKey;
    intptr_t intKey;
    bool isIntKey;
    Ref* object;
};

// A map from string keys and from int keys to retained objects. Setting a key replaces (and
// releases) its earlier object; null objects are never stored.
class Dictionary : public Ref, public Clonable {
public:
    Dictionary() = default;
    ~Dictionary() override;

    // Autoreleased.
    static Dictionary* create();
    static Dictionary* createWithDictionary(Dictionary* other);

    size_t count() const { return _strElements.size() + _intElements.size(); }
    // An autoreleased array of the keys: String for string keys, then Integer for int keys.
    Array* allKeys() const;
    Array* allKeysForObject(Ref* object) const;

    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(intptr_t key) const;
    // The String stored under key, or an empty autoreleased one.
    const String* valueForKey(const std::string& key) const;

    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, intptr_t key);
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeAllObjects();

    // A snapshot of the entries: string keys in insertion order, then int keys in insertion
    // order. Safe to use while the dictionary changes (the objects may then be gone).
    std::vector<DictElement> elements() const;

    Dictionary* clone() const override;

private:
    std::unordered_map<std::string, Ref*> _strElements;
    std::unordered_map<intptr_t, Ref*> _intElements;
    std::vector<std::string> _strOrder;
    std::vector<intptr_t> _intOrder;
};

} // namespace tavik2d
