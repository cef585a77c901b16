// The sampling parameters of a texture (GL filter and wrap enumerations).
#pragma once

namespace tavik2d {

// Texture2D takes this record as its nested _TexParams (using _TexParams = TexParams).
struct TexParams {
    // The GL values nodes ask for, so that they need no GL header.
    static constexpr unsigned int LINEAR = 0x2601;
    static constexpr unsigned int REPEAT = 0x2901;

    unsigned int minFilter = 0;
    unsigned int magFilter = 0;
    unsigned int wrapS = 0;
    unsigned int wrapT = 0;
};

} // namespace tavik2d
