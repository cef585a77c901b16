// Reading XML property lists into the engine's values, and writing values as property lists.
#pragma once

#include "engine/base/Value.h"

#include <cstddef>
#include <string>

namespace tavik2d {

// An XML property list (<plist> holding one <dict>, <array>, <string>, <integer>, <real>,
// <true/>, <false/>, <date> or <data>) read into a Value: a dictionary becomes a ValueMap, an
// array a ValueVector, an integer an INTEGER value (a value past the int range a DOUBLE), a real a
// DOUBLE, a date or data element the string of its text (data stays base64). A document that is
// not well-formed, or whose structure is not a property list, gives a null Value and, when error
// is given, the reason.
Value parsePropertyList(const char* xml, size_t length, std::string* error = nullptr);
Value parsePropertyList(const std::string& xml, std::string* error = nullptr);

// The top-level dictionary of the file (resolved through FileUtils); empty when the file cannot
// be read or its top level is not a dictionary (logged).
ValueMap readPropertyListDictionary(const std::string& filename);
// The top-level array of the file; empty when it cannot be read or is not an array (logged).
ValueVector readPropertyListArray(const std::string& filename);

// The whole XML document (declaration, <plist version="1.0">) of a value, which parses back to an
// equal value. Map keys are written in sorted order, so equal values give equal documents; an
// int-keyed map becomes a dictionary keyed by the decimal texts; values of no type are left out.
std::string writePropertyList(const Value& root);

} // namespace tavik2d
