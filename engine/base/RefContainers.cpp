// The older reference-counted containers Array and Dictionary.
#include "engine/base/RefContainers.h"

#include "engine/base/Log.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/Value.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Array

Array::~Array() {
    // Holds reference-counted objects in an array and in a dictionary with string or integer keys.
    // Storing an object retains it, and null objects are ignored on the way in. Removal takes an
    // object out of the container before releasing it, since the release can run a destructor that
    // reaches back in. The dictionary pairs each of its two maps with a list of keys in the order
    // they were first added, and a map and its list must change together. Property-list values are
    // turned into these containers and String boxes by recursion.
    removeAllObjects();
}

Array* Array::create() {
    return makeAutoreleased<Array>();
}

Array* Array::createWithObject(Ref* object) {
    Array* array = create();
    array->addObject(object);
    return array;
}

Array* Array::createWithArray(Array* other) {
    Array* array = create();
    array->addObjectsFromArray(other);
    return array;
}

Array* Array::createWithCapacity(ssize_t capacity) {
    Array* array = create();
    // The capacity is a hint: room beyond this is made as objects arrive, never for a number alone.
    constexpr ssize_t kMaxReserved = ssize_t(1) << 20;
    // A larger request is cut to 1048576 slots; zero or a negative one reserves nothing.
    if (capacity > kMaxReserved) {
        log("Array: a capacity of %lld is reserved as %lld; the array grows past it as objects are added",
            static_cast<long long>(capacity), static_cast<long long>(kMaxReserved));
        capacity = kMaxReserved;
    }
    if (capacity > 0) array->_data.reserve(static_cast<size_t>(capacity));
    return array;
}

namespace {

// Declared ahead because objectOfValue and the two builders call each other for nested values.
Array* arrayOfValues(const ValueVector& values);

Dictionary* dictionaryOfValues(const ValueMap& values);

// The object a property-list value stands for in the older containers; null for a null value.
Ref* objectOfValue(const Value& value) {
    switch (value.getType()) {
    case Value::Type::VECTOR: return arrayOfValues(value.asValueVector());
    case Value::Type::MAP: return dictionaryOfValues(value.asValueMap());
    case Value::Type::NONE: return nullptr;
    // The remaining types all become String boxes, so a number has to be read back through
    // intValue or its kin.
    default: return String::create(value.asString());
    }
}

Array* arrayOfValues(const ValueVector& values) {
    Array* array = Array::createWithCapacity(static_cast<ssize_t>(values.size()));
    // A null value gives a null object, which addObject ignores: three values with a null in the
    // middle make an array of two, and the last one moves to index 1.
    for (const Value& value : values) array->addObject(objectOfValue(value));
    return array;
}

Dictionary* dictionaryOfValues(const ValueMap& values) {
    Dictionary* dictionary = Dictionary::create();
    // A key whose value is null is left out, since setObject ignores null.
    for (const auto& entry : values) dictionary->setObject(objectOfValue(entry.second), entry.first);
    return dictionary;
}

} // namespace

Array* Array::createWithValues(const ValueVector& values) {
    return arrayOfValues(values);
}

// A shallow copy: it holds the same objects, retained once more for each slot. The cast is there
// because createWithArray takes a non-const pointer, though it only reads the source.
Array* Array::clone() const {
    return createWithArray(const_cast<Array*>(this));
}

// Compares addresses, not contents, and the first match wins. The -1 for an absent object can be
// passed on to the methods that take an index, which then do nothing.
ssize_t Array::getIndexOfObject(Ref* object) const {
    auto it = std::find(_data.begin(), _data.end(), object);
    return it == _data.end() ? -1 : static_cast<ssize_t>(it - _data.begin());
}

Ref* Array::getObjectAtIndex(ssize_t index) const {
    return inRange(index) ? _data[static_cast<size_t>(index)] : nullptr;
}

Ref* Array::getLastObject() const {
    return _data.empty() ? nullptr : _data.back();
}

Ref* Array::getRandomObject() const {
    // The empty check also keeps the remainder from dividing by zero.
    return _data.empty() ? nullptr : _data[static_cast<size_t>(std::rand()) % _data.size()];
}

bool Array::containsObject(Ref* object) const {
    return getIndexOfObject(object) >= 0;
}

bool Array::isEqualToArray(Array* other) const {
    // Equal means the same pointers in the same order: two String boxes with the same text still
    // make the arrays differ.
    return other && other->_data == _data;
}

void Array::addObject(Ref* object) {
    if (!object) return;
    object->retain();
    _data.push_back(object);
}

void Array::addObjectsFromArray(Array* other) {
    if (!other) return;
    // Adding can reallocate _data, which would break a loop running over it directly. With the
    // copy, [A, B] added to itself becomes [A, B, A, B].
    std::vector<Ref*> objects = other->_data;  // other may be this array
    for (Ref* object : objects) addObject(object);
}

void Array::insertObject(Ref* object, ssize_t index) {
    if (!object || index < 0) return;
    // An index past the end appends: index 10 in an array of 3 becomes 3.
    size_t at = std::min(static_cast<size_t>(index), _data.size());
    object->retain();
    _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(at), object);
}

void Array::setObject(Ref* object, ssize_t index) {
    if (!object || !inRange(index)) return;
    object->retain();
    _data[static_cast<size_t>(index)] = object;
}

void Array::removeLastObject(bool releaseObject) {
    // An empty array gives index -1, which the range check in removeObjectAtIndex turns into no
    // action.
    removeObjectAtIndex(count() - 1, releaseObject);
}

void Array::removeObject(Ref* object, bool releaseObject) {
    removeObjectAtIndex(getIndexOfObject(object), releaseObject);
}

void Array::removeObjectAtIndex(ssize_t index, bool releaseObject) {
    if (!inRange(index)) return;
    Ref* object = _data[static_cast<size_t>(index)];
    _data.erase(_data.begin() + index);
    // With releaseObject false, the reference the slot held passes to the caller, who must release
    // it later.
    if (releaseObject) object->release();
}

void Array::removeObjectsInArray(Array* other) {
    if (!other) return;
    // The copy keeps the loop steady when other is this array. One occurrence goes for each entry
    // in other: [A, A, B] minus [A] leaves [A, B].
    std::vector<Ref*> objects = other->_data;
    for (Ref* object : objects) removeObject(object);
}

void Array::removeAllObjects() {
    // Swapped out first, so that destructors run by the releases find this array already empty.
    std::vector<Ref*> old;
    old.swap(_data);
    for (Ref* object : old) object->release();
}

void Array::fastRemoveObject(Ref* object) {
    fastRemoveObjectAtIndex(getIndexOfObject(object));
}

void Array::fastRemoveObjectAtIndex(ssize_t index) {
    if (!inRange(index)) return;
    Ref* object = _data[static_cast<size_t>(index)];
    // Filling the gap with the last object avoids shifting the rest but gives up the order: taking
    // index 1 from [A, B, C, D] leaves [A, D, C].
    _data[static_cast<size_t>(index)] = _data.back();
    _data.pop_back();
    object->release();
}

void Array::exchangeObject(Ref* object1, Ref* object2) {
    exchangeObjectAtIndex(getIndexOfObject(object1), getIndexOfObject(object2));
}

// Nothing moves unless both indices are valid. No counts change, since both objects stay in the
// array.
void Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2) {
    if (inRange(index1) && inRange(index2))
        std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
}

void Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject) {
    if (!object || !inRange(index)) return;
    // Retained before the old object is released, so replacing an object with itself cannot delete
    // it.
    object->retain();
    Ref* old = _data[static_cast<size_t>(index)];
    _data[static_cast<size_t>(index)] = object;
    if (releaseObject) old->release();
}

void Array::reverseObjects() {
    std::reverse(_data.begin(), _data.end());
}

// ---------------------------------------------------------------------------------------------
// Dictionary

namespace {

// Sets one entry in a map and keeps the key list in step. A new key goes to the end of the list;
// an existing key keeps its place and only its object changes. A null object leaves any existing
// entry as it was.
template <class Key>
void storeObject(std::unordered_map<Key, Ref*>& elements, std::vector<Key>& order, Ref* object,
                 const Key& key) {
    if (!object) return;
    object->retain();
    auto it = elements.find(key);
    if (it == elements.end()) {
        elements.emplace(key, object);
        order.push_back(key);
        return;
    }
    Ref* old = it->second;
    it->second = object;
    // Released last, when the entry already points to the new object, so a destructor that looks
    // up this key does not find the dying one.
    old->release();
}

template <class Key>
void removeObject(std::unordered_map<Key, Ref*>& elements, std::vector<Key>& order, const Key& key) {
    auto it = elements.find(key);
    if (it == elements.end()) return;
    Ref* object = it->second;
    elements.erase(it);
    // The search needs no check for a miss, because storeObject lists a key whenever it adds one
    // to the map. It makes removal linear in the number of keys.
    order.erase(std::find(order.begin(), order.end(), key));
    object->release();
}

template <class Key>
Ref* findObject(const std::unordered_map<Key, Ref*>& elements, const Key& key) {
    auto it = elements.find(key);
    return it == elements.end() ? nullptr : it->second;
}

} // namespace

Dictionary::~Dictionary() {
    removeAllObjects();
}

Dictionary* Dictionary::create() {
    return makeAutoreleased<Dictionary>();
}

Dictionary* Dictionary::createWithDictionary(Dictionary* other) {
    Dictionary* dictionary = create();
    if (!other) return dictionary;
    for (const DictElement& element : other->elements()) {
        // The flag picks the overload, so the integer key 7 and the string key "7" stay two
        // separate entries in the copy.
        if (element.isIntKey) dictionary->setObject(element.object, element.intKey);
        else dictionary->setObject(element.object, element.strKey);
    }
    return dictionary;
}

Dictionary* Dictionary::clone() const {
    return createWithDictionary(const_cast<Dictionary*>(this));
}

Array* Dictionary::allKeys() const {
    Array* keys = Array::createWithCapacity(static_cast<ssize_t>(count()));
    // String keys come first, then integer keys, each group in the order its keys were first
    // added.
    for (const std::string& key : _strOrder) keys->addObject(String::create(key));
    for (intptr_t key : _intOrder) keys->addObject(Integer::create(static_cast<int>(key)));
    return keys;
}

// Matches by address, and lists every key that holds the object.
Array* Dictionary::allKeysForObject(Ref* object) const {
    Array* keys = Array::create();
    for (const std::string& key : _strOrder)
        if (_strElements.at(key) == object) keys->addObject(String::create(key));
    for (intptr_t key : _intOrder)
        if (_intElements.at(key) == object) keys->addObject(Integer::create(static_cast<int>(key)));
    return keys;
}

Ref* Dictionary::objectForKey(const std::string& key) const {
    return findObject(_strElements, key);
}

Ref* Dictionary::objectForKey(intptr_t key) const {
    return findObject(_intElements, key);
}

const String* Dictionary::valueForKey(const std::string& key) const {
    // A missing key and an object of another type both end in a new empty String, so the caller
    // gets no null.
    if (auto* text = dynamic_cast<const String*>(objectForKey(key))) return text;
    return String::create("");
}

void Dictionary::setObject(Ref* object, const std::string& key) {
    storeObject(_strElements, _strOrder, object, key);
}

void Dictionary::setObject(Ref* object, intptr_t key) {
    storeObject(_intElements, _intOrder, object, key);
}

void Dictionary::removeObjectForKey(const std::string& key) {
    removeObject(_strElements, _strOrder, key);
}

void Dictionary::removeObjectForKey(intptr_t key) {
    removeObject(_intElements, _intOrder, key);
}

void Dictionary::removeAllObjects() {
    auto strElements = std::move(_strElements);
    auto intElements = std::move(_intElements);
    // A moved-from map has unspecified contents, hence the clear calls. Maps and lists are all
    // emptied before the first release, so a destructor that reaches this dictionary finds it
    // empty and consistent.
    _strElements.clear();
    _intElements.clear();
    _strOrder.clear();
    _intOrder.clear();
    for (auto& entry : strElements) entry.second->release();
    for (auto& entry : intElements) entry.second->release();
}

std::vector<DictElement> Dictionary::elements() const {
    std::vector<DictElement> result;
    result.reserve(count());
    for (const std::string& key : _strOrder) result.push_back({key, 0, false, _strElements.at(key)});
    // An integer key also carries its text form: key 7 is listed with both "7" and 7, and the flag
    // tells it from the string key "7".
    for (intptr_t key : _intOrder)
        result.push_back({std::to_string(key), key, true, _intElements.at(key)});
    return result;
}

} // namespace tavik2d
