// The object group of a map: named objects and the group's properties.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/base/Vec.h"

#include <string>

namespace tavik2d {

// An object group: named objects (each a ValueMap of its attributes and properties) and the
// group's own properties.
class TMXObjectGroup : public Ref {
public:
    TV_CREATE_PLAIN(TMXObjectGroup)

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& name) { _groupName = name; }
    // The null Value when the group has no such property.
    Value getProperty(const std::string& propertyName) const;
    // The first object whose "name" is objectName; an empty map when there is none.
    ValueMap getObject(const std::string& objectName) const;
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const ValueVector& getObjects() const { return _objects; }
    ValueVector& getObjects() { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

protected:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

} // namespace tavik2d
