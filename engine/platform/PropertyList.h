// The engine's property-list files (XML): sprite sheets, animations, atlas-label fonts.
#pragma once

#include "engine/base/Value.h"

#include <cstddef>
#include <string>

namespace tavik2d {

// Parses XML property-list text into *out: <dict> as a ValueMap, <array> as a ValueVector,
// <string>, <key>, <date> and <data> as strings, <integer> as an int, <real> as a double,
// <true/> and <false/> as booleans. The <plist> wrapper is optional. False, with *out null, for
// malformed XML or a document without a value.
bool parsePropertyList(const char* text, size_t size, Value* out);

// The top-level dictionary of a property-list file found through the file utilities; an empty
// map (logged) when the file is missing, malformed or holds no dictionary.
ValueMap readPropertyListMap(const std::string& filename);
// The same for text already in memory.
ValueMap readPropertyListMapFromText(const std::string& text);

} // namespace tavik2d
