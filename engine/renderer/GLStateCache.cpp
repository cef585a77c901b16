// The GL state cache.
#include <GL/glew.h>

#include "engine/renderer/GLStateCache.h"

namespace tavik2d {
namespace GL {

namespace {

constexpr int kTextureUnits = 32;
constexpr GLuint kUnknown = ~0u;  // a name no GL call hands out: "not known", so set it next time

struct Cache {
    uint32_t enabledAttribs = 0;
    bool attribsKnown = false;
    GLint attribLimit = -1;  // unknown until the first call in a context
    GLuint program = kUnknown;
    GLuint textures[kTextureUnits];
    GLenum blendSrc = kUnknown;
    GLenum blendDst = kUnknown;
    int depthTest = -1;  // -1 unknown, else 0 or 1
    int depthMask = -1;
    bool vouched = false;

    Cache() { forget(); }
    void forget() {
        attribsKnown = false;
        attribLimit = -1;
        program = kUnknown;
        for (GLuint& texture : textures) texture = kUnknown;
        blendSrc = blendDst = kUnknown;
        depthTest = depthMask = -1;
    }
};

Cache cache;

} // namespace

void enableVertexAttribs(uint32_t flags) {
    if (cache.attribLimit < 0) {
        cache.attribLimit = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &cache.attribLimit);
        if (cache.attribLimit > 32) cache.attribLimit = 32;
    }
    for (GLint i = 0; i < cache.attribLimit; ++i) {
        const uint32_t bit = 1u << i;
        const bool wanted = (flags & bit) != 0;
        if (cache.attribsKnown && wanted == ((cache.enabledAttribs & bit) != 0)) continue;
        if (wanted) {
            glEnableVertexAttribArray(static_cast<GLuint>(i));
            cache.enabledAttribs |= bit;
        } else {
            glDisableVertexAttribArray(static_cast<GLuint>(i));
            cache.enabledAttribs &= ~bit;
        }
    }
    cache.attribsKnown = true;
}

uint32_t enabledVertexAttribs() {
    return cache.attribsKnown ? cache.enabledAttribs : 0;
}

void useProgram(unsigned int program, bool force) {
    if (cache.program == program && (!force || cache.vouched)) return;
    cache.program = program;
    glUseProgram(program);
}

void bindTexture2D(unsigned int texture, bool force) {
    bindTexture2DN(0, texture, force);
}

void bindTexture2DN(unsigned int unit, unsigned int texture, bool force) {
    if (unit >= kTextureUnits) return;
    if (cache.textures[unit] == texture && !force) return;
    cache.textures[unit] = texture;
    if (unit != 0) glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (unit != 0) glActiveTexture(GL_TEXTURE0);
}

void blendFunc(unsigned int src, unsigned int dst) {
    if (cache.blendSrc == src && cache.blendDst == dst) return;
    const bool wasOff = cache.blendSrc == GL_ONE && cache.blendDst == GL_ZERO;
    const bool known = cache.blendSrc != kUnknown;
    cache.blendSrc = src;
    cache.blendDst = dst;
    if (src == GL_ONE && dst == GL_ZERO) {
        glDisable(GL_BLEND);
        return;
    }
    if (!known || wasOff) glEnable(GL_BLEND);
    // A source weighed by its alpha covers what lies under it by that alpha: the alpha written
    // is the coverage of both (as + ad (1 - as) under the usual function), not the source's
    // alpha weighed by itself, so a target keeps the opacity of the picture it shows.
    if (src == GL_SRC_ALPHA) glBlendFuncSeparate(src, dst, GL_ONE, dst);
    else glBlendFunc(src, dst);
}

void depthTest(bool on) {
    if (cache.depthTest == int(on)) return;
    cache.depthTest = int(on);
    if (on) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
}

void depthMask(bool on) {
    if (cache.depthMask == int(on)) return;
    cache.depthMask = int(on);
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void deleteProgram(unsigned int program) {
    if (program && cache.program == program) cache.program = kUnknown;
}

void deleteTexture(unsigned int texture) {
    if (!texture) return;
    for (GLuint& bound : cache.textures)
        if (bound == texture) bound = kUnknown;
}

void invalidateStateCache() {
    cache.forget();
}

void vouchForStateCache(bool vouched) {
    cache.vouched = vouched;
}

} // namespace GL
} // namespace tavik2d
