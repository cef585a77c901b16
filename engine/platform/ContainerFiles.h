// The older reference-counted boxes read from files through the file utilities.
#pragma once

#include <string>

namespace tavik2d {

class Array;
class String;

// The whole file as text (autoreleased); null when the file cannot be read.
String* createStringWithContentsOfFile(const std::string& path);
// The top-level array of a property-list file (autoreleased), its values as Array::createWithValues
// holds them. Empty when the file cannot be read or holds no array.
Array* createArrayWithContentsOfFile(const std::string& filename);

} // namespace tavik2d
