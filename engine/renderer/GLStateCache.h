// The engine's small GL state cache: which vertex attribute arrays are enabled.
#pragma once

#include <cstdint>

namespace tavik2d {

// The engine's vertex attribute slots, as indices and as bits of an attribute mask.
enum {
    VERTEX_ATTRIB_POSITION = 0,
    VERTEX_ATTRIB_COLOR = 1,
    VERTEX_ATTRIB_TEX_COORD = 2,
    VERTEX_ATTRIB_NORMAL = 3,
    VERTEX_ATTRIB_BLEND_WEIGHT = 4,
    VERTEX_ATTRIB_BLEND_INDEX = 5,
};

enum : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1u << VERTEX_ATTRIB_POSITION,
    VERTEX_ATTRIB_FLAG_COLOR = 1u << VERTEX_ATTRIB_COLOR,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1u << VERTEX_ATTRIB_TEX_COORD,
    VERTEX_ATTRIB_FLAG_NORMAL = 1u << VERTEX_ATTRIB_NORMAL,
    VERTEX_ATTRIB_FLAG_BLEND_WEIGHT = 1u << VERTEX_ATTRIB_BLEND_WEIGHT,
    VERTEX_ATTRIB_FLAG_BLEND_INDEX = 1u << VERTEX_ATTRIB_BLEND_INDEX,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

namespace GL {

// Makes exactly the attribute arrays whose bits are set enabled (bit i is attribute i), calling
// GL only for the arrays whose state differs from what the cache last set. Bits at or above the
// context's attribute limit are ignored. Needs a current context with its entry points loaded.
void enableVertexAttribs(uint32_t flags);

// What the cache believes is enabled.
uint32_t enabledVertexAttribs();

// Forgets the cached state, for a new context or after GL calls that bypassed the cache: every
// array counts as disabled again, and the attribute limit is asked anew.
void invalidateStateCache();

} // namespace GL

} // namespace tavik2d
