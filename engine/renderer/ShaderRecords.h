// What a linked shader program reports about its active uniforms and vertex attributes.
#pragma once

#include <string>

namespace tavik2d {

// type is the GL type enumeration; size the array length (1 for a plain uniform).
struct Uniform {
    int location = -1;
    int size = 0;
    unsigned int type = 0;
    std::string name;
};

struct VertexAttrib {
    unsigned int index = 0;
    int size = 0;
    unsigned int type = 0;
    std::string name;
};

} // namespace tavik2d
