// The node properties a builder file's key frames animate: their names, the values they take and
// how a value reaches a node.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Value.h"

#include <rapidjson/document.h>

#include <string>

namespace tavikbuilder {

using tavik2d::Node;

enum class TVBProperty : int {
    Position,  // [x, y], points (times the resolution scale)
    Size,      // [width, height], points (times the resolution scale)
    Anchor,    // [x, y], shares of the size
    Scale,     // a number, or [x, y]
    Rotation,  // degrees, clockwise
    Skew,      // [x, y], degrees
    Color,     // [r, g, b], 0 to 255
    Opacity,   // 0 to 255
    Visible,   // true or false
    Frame,     // a sprite frame's name
    Texture,   // an image file
};

// One value of a property: its numbers (a scale or a position takes two, a colour three; a flag
// is 0 or 1), or its text for frames and textures.
struct TVBValue {
    float v[3] = {0, 0, 0};
    std::string text;
};

// The property of that name; false for a name that is none.
bool propertyNamed(const std::string& name, TVBProperty& property);
const char* propertyName(TVBProperty property);
// Properties that hold their value until the next key frame instead of going over to it.
bool propertyHolds(TVBProperty property);
// Whether the resolution scale multiplies the property's numbers.
bool propertyScales(TVBProperty property);

// The value a file gives in the property's form (see above; numbers must be finite for a float);
// false, leaving the value alone, for one of another form.
bool readValue(TVBProperty property, const rapidjson::Value& json, TVBValue& value);
// The value a script gives: a number, a flag, a text, an array of numbers or a table with the
// fields x, y / width, height / r, g, b.
bool readValue(TVBProperty property, const tavik2d::Value& given, TVBValue& value);

// What the node shows now.
TVBValue currentValue(Node* node, TVBProperty property);
// Shows the value on the node. A frame or texture that cannot be found changes nothing.
void applyValue(Node* node, TVBProperty property, const TVBValue& value);
// The value at the share (0 to 1) of the way from one to the other; a holding property keeps
// the first until the share reaches 1.
TVBValue mixValues(TVBProperty property, const TVBValue& from, const TVBValue& to, float share);

} // namespace tavikbuilder
