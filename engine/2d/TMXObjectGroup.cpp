// Object groups: their properties and objects by name.
#include "engine/2d/TMXObjectGroup.h"


#include <string>

namespace tavik2d {

// Looks up a group's properties and objects by name; a miss gives an empty result, not an error.
Value TMXObjectGroup::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const {
    for (const Value& v : _objects) {
        if (v.getType() != Value::Type::MAP) continue;
        const ValueMap& o = v.asValueMap();
        auto name = o.find("name");
        // An object without a "name" entry never matches, not even when objectName is empty.
        if (name != o.end() && name->second.asString() == objectName) return o;
    }
    return ValueMap();
}

} // namespace tavik2d
