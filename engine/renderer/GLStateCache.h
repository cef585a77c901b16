// The engine's GL state cache: enabled vertex attribute arrays, the program in use, bound 2D
// textures, blending and depth state.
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

// Every call needs a current context with its entry points loaded. The engine's own GL work goes
// through these; code that calls GL directly (scripts through the gl table, custom commands)
// leaves the cache stale, and the renderer forgets it after each such command.
namespace GL {

// Makes exactly the attribute arrays whose bits are set enabled (bit i is attribute i), calling
// GL only for the arrays whose state differs from what the cache last set. Bits at or above the
// context's attribute limit are ignored.
void enableVertexAttribs(uint32_t flags);

// What the cache believes is enabled.
uint32_t enabledVertexAttribs();

// glUseProgram unless the cache holds the program in use already. Code that may run while the
// cache is stale (anything outside the renderer's batches) forces the call; the force counts for
// nothing while the renderer vouches for the cache (see vouchForStateCache).
void useProgram(unsigned int program, bool force = false);
// Binds a 2D texture on a texture unit (0..31), leaving unit 0 active; force as for useProgram.
void bindTexture2D(unsigned int texture, bool force = false);
void bindTexture2DN(unsigned int unit, unsigned int texture, bool force = false);
// A blend function of ONE, ZERO turns blending off; any other turns it on with these factors
// (with a source factor of SRC_ALPHA, the alpha written takes the source alpha whole instead,
// so that alpha adds up to the coverage of what was drawn).
void blendFunc(unsigned int src, unsigned int dst);
void depthTest(bool on);
void depthMask(bool on);

// What the engine deletes: names that are in use or bound count as nothing from then on.
void deleteProgram(unsigned int program);
void deleteTexture(unsigned int texture);

// Forgets the cached state, for a new context or after GL calls that bypassed the cache: the
// next call of each setter makes its GL call (enableVertexAttribs sets every array), and the
// attribute limit is asked anew.
void invalidateStateCache();

// The renderer vouches for the cache while only its own batches make GL calls (between its
// invalidation at the start of a render and the next command that runs foreign GL code): forced
// program binds are then skipped when the program is in use already.
void vouchForStateCache(bool vouched);

} // namespace GL

} // namespace tavik2d
