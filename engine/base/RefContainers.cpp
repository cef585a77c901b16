// The older reference-counted containers __Array and __Dictionary.
#include "engine/base/RefContainers.h"

#include "engine/base/RefBoxes.h"
#include "engine/platform/PropertyList.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// __Array

__Array::~__Array() {
    removeAllObjects();
}

__Array* __Array::create() {
    return makeAutoreleased<__Array>();
}

__Array* __Array::createWithObject(Ref* object) {
    __Array* array = create();
    array->addObject(object);
    return array;
}

__Array* __Array::createWithArray(__Array* other) {
    __Array* array = create();
    array->addObjectsFromArray(other);
    return array;
}

__Array* __Array::createWithCapacity(ssize_t capacity) {
    __Array* array = create();
    if (capacity > 0) array->_data.reserve(static_cast<size_t>(capacity));
    return array;
}

namespace {

__Array* arrayOfValues(const ValueVector& values);

__Dictionary* dictionaryOfValues(const ValueMap& values);

// The object a property-list value stands for in the older containers; null for a null value.
Ref* objectOfValue(const Value& value) {
    switch (value.getType()) {
    case Value::Type::VECTOR: return arrayOfValues(value.asValueVector());
    case Value::Type::MAP: return dictionaryOfValues(value.asValueMap());
    case Value::Type::NONE: return nullptr;
    default: return __String::create(value.asString());
    }
}

__Array* arrayOfValues(const ValueVector& values) {
    __Array* array = __Array::createWithCapacity(static_cast<ssize_t>(values.size()));
    for (const Value& value : values) array->addObject(objectOfValue(value));
    return array;
}

__Dictionary* dictionaryOfValues(const ValueMap& values) {
    __Dictionary* dictionary = __Dictionary::create();
    for (const auto& entry : values) dictionary->setObject(objectOfValue(entry.second), entry.first);
    return dictionary;
}

} // namespace

__Array* __Array::createWithContentsOfFile(const std::string& filename) {
    return arrayOfValues(readPropertyListArray(filename));
}

__Array* __Array::clone() const {
    return createWithArray(const_cast<__Array*>(this));
}

ssize_t __Array::getIndexOfObject(Ref* object) const {
    auto it = std::find(_data.begin(), _data.end(), object);
    return it == _data.end() ? -1 : static_cast<ssize_t>(it - _data.begin());
}

Ref* __Array::getObjectAtIndex(ssize_t index) const {
    return inRange(index) ? _data[static_cast<size_t>(index)] : nullptr;
}

Ref* __Array::getLastObject() const {
    return _data.empty() ? nullptr : _data.back();
}

Ref* __Array::getRandomObject() const {
    return _data.empty() ? nullptr : _data[static_cast<size_t>(std::rand()) % _data.size()];
}

bool __Array::containsObject(Ref* object) const {
    return getIndexOfObject(object) >= 0;
}

bool __Array::isEqualToArray(__Array* other) const {
    return other && other->_data == _data;
}

void __Array::addObject(Ref* object) {
    if (!object) return;
    object->retain();
    _data.push_back(object);
}

void __Array::addObjectsFromArray(__Array* other) {
    if (!other) return;
    std::vector<Ref*> objects = other->_data;  // other may be this array
    for (Ref* object : objects) addObject(object);
}

void __Array::insertObject(Ref* object, ssize_t index) {
    if (!object || index < 0) return;
    size_t at = std::min(static_cast<size_t>(index), _data.size());
    object->retain();
    _data.insert(_data.begin() + static_cast<std::ptrdiff_t>(at), object);
}

void __Array::setObject(Ref* object, ssize_t index) {
    if (!object || !inRange(index)) return;
    object->retain();
    _data[static_cast<size_t>(index)] = object;
}

void __Array::removeLastObject(bool releaseObject) {
    removeObjectAtIndex(count() - 1, releaseObject);
}

void __Array::removeObject(Ref* object, bool releaseObject) {
    removeObjectAtIndex(getIndexOfObject(object), releaseObject);
}

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObject) {
    if (!inRange(index)) return;
    Ref* object = _data[static_cast<size_t>(index)];
    _data.erase(_data.begin() + index);
    if (releaseObject) object->release();
}

void __Array::removeObjectsInArray(__Array* other) {
    if (!other) return;
    std::vector<Ref*> objects = other->_data;
    for (Ref* object : objects) removeObject(object);
}

void __Array::removeAllObjects() {
    std::vector<Ref*> old;
    old.swap(_data);
    for (Ref* object : old) object->release();
}

void __Array::fastRemoveObject(Ref* object) {
    fastRemoveObjectAtIndex(getIndexOfObject(object));
}

void __Array::fastRemoveObjectAtIndex(ssize_t index) {
    if (!inRange(index)) return;
    Ref* object = _data[static_cast<size_t>(index)];
    _data[static_cast<size_t>(index)] = _data.back();
    _data.pop_back();
    object->release();
}

void __Array::exchangeObject(Ref* object1, Ref* object2) {
    exchangeObjectAtIndex(getIndexOfObject(object1), getIndexOfObject(object2));
}

void __Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2) {
    if (inRange(index1) && inRange(index2))
        std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
}

void __Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject) {
    if (!object || !inRange(index)) return;
    object->retain();
    Ref* old = _data[static_cast<size_t>(index)];
    _data[static_cast<size_t>(index)] = object;
    if (releaseObject) old->release();
}

void __Array::reverseObjects() {
    std::reverse(_data.begin(), _data.end());
}

// ---------------------------------------------------------------------------------------------
// __Dictionary

namespace {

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
    old->release();
}

template <class Key>
void removeObject(std::unordered_map<Key, Ref*>& elements, std::vector<Key>& order, const Key& key) {
    auto it = elements.find(key);
    if (it == elements.end()) return;
    Ref* object = it->second;
    elements.erase(it);
    order.erase(std::find(order.begin(), order.end(), key));
    object->release();
}

template <class Key>
Ref* findObject(const std::unordered_map<Key, Ref*>& elements, const Key& key) {
    auto it = elements.find(key);
    return it == elements.end() ? nullptr : it->second;
}

} // namespace

__Dictionary::~__Dictionary() {
    removeAllObjects();
}

__Dictionary* __Dictionary::create() {
    return makeAutoreleased<__Dictionary>();
}

__Dictionary* __Dictionary::createWithDictionary(__Dictionary* other) {
    __Dictionary* dictionary = create();
    if (!other) return dictionary;
    for (const DictElement& element : other->elements()) {
        if (element.isIntKey) dictionary->setObject(element.object, element.intKey);
        else dictionary->setObject(element.object, element.strKey);
    }
    return dictionary;
}

__Dictionary* __Dictionary::clone() const {
    return createWithDictionary(const_cast<__Dictionary*>(this));
}

__Array* __Dictionary::allKeys() const {
    __Array* keys = __Array::createWithCapacity(static_cast<ssize_t>(count()));
    for (const std::string& key : _strOrder) keys->addObject(__String::create(key));
    for (intptr_t key : _intOrder) keys->addObject(__Integer::create(static_cast<int>(key)));
    return keys;
}

__Array* __Dictionary::allKeysForObject(Ref* object) const {
    __Array* keys = __Array::create();
    for (const std::string& key : _strOrder)
        if (_strElements.at(key) == object) keys->addObject(__String::create(key));
    for (intptr_t key : _intOrder)
        if (_intElements.at(key) == object) keys->addObject(__Integer::create(static_cast<int>(key)));
    return keys;
}

Ref* __Dictionary::objectForKey(const std::string& key) const {
    return findObject(_strElements, key);
}

Ref* __Dictionary::objectForKey(intptr_t key) const {
    return findObject(_intElements, key);
}

const __String* __Dictionary::valueForKey(const std::string& key) const {
    if (auto* text = dynamic_cast<const __String*>(objectForKey(key))) return text;
    return __String::create("");
}

void __Dictionary::setObject(Ref* object, const std::string& key) {
    storeObject(_strElements, _strOrder, object, key);
}

void __Dictionary::setObject(Ref* object, intptr_t key) {
    storeObject(_intElements, _intOrder, object, key);
}

void __Dictionary::removeObjectForKey(const std::string& key) {
    removeObject(_strElements, _strOrder, key);
}

void __Dictionary::removeObjectForKey(intptr_t key) {
    removeObject(_intElements, _intOrder, key);
}

void __Dictionary::removeAllObjects() {
    auto strElements = std::move(_strElements);
    auto intElements = std::move(_intElements);
    _strElements.clear();
    _intElements.clear();
    _strOrder.clear();
    _intOrder.clear();
    for (auto& entry : strElements) entry.second->release();
    for (auto& entry : intElements) entry.second->release();
}

std::vector<DictElement> __Dictionary::elements() const {
    std::vector<DictElement> result;
    result.reserve(count());
    for (const std::string& key : _strOrder) result.push_back({key, 0, false, _strElements.at(key)});
    for (intptr_t key : _intOrder)
        result.push_back({std::to_string(key), key, true, _intElements.at(key)});
    return result;
}

} // namespace tavik2d
