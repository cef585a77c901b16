// XML property lists: reading them into engine values and writing values back as XML.
#pragma once

#include "engine/base/Value.h"

#include <cstddef>
#include <string>

namespace tavik2d {

// The XML form of property lists: a <plist> element (or a bare root) holding one <dict> or
// <array>. Elements map to values as
//   dict -> ValueMap (each <key> names the element after it), array -> ValueVector,
//   string, date, data -> string (date and data keep their text), integer -> int (a number out
//   of the int range becomes a double), real -> double, true/false -> bool.
// Unknown elements are skipped with their content. Reading never raises; an error gives false.
namespace PropertyList {

// Parses size bytes of XML. On success the root value is stored in out.
bool parse(const char* data, size_t size, Value* out, std::string* error = nullptr);

// The root of the file's property list as a map or vector; empty when the root is of the other
// kind or the text does not parse (the reason is logged with the name given).
ValueMap valueMapFromData(const char* data, size_t size, const char* origin = "data");
ValueVector valueVectorFromData(const char* data, size_t size, const char* origin = "data");

// The whole XML document (declaration and <plist version="1.0">) for a value. Map
// keys are written in sorted order so equal values give equal files; an int-keyed map becomes
// a dict keyed by the decimal texts; values of no type are left out.
std::string write(const Value& root);

} // namespace PropertyList

} // namespace tavik2d
