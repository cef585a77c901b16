// The program cache and the engine's default programs.
#include "engine/renderer/GLProgramCache.h"

#include "engine/renderer/GLProgram.h"
#include "engine/base/Log.h"
#include "engine/platform/GLContext.h"

#include <iterator>

namespace tavik2d {

// These keys lead to the built-in shader programs: a table pairs each with its sources and
// defines, and the cache marks the entries as pending, then builds one when its key is first asked
// for. A built program is refilled in place when the defaults are loaded again, so pointers to it
// stay good. Beside the keyed programs the cache holds variants of the sprites' program, one
// without the vertex colour and two that give quads their own depth, made on demand. Even the
// const lookups change this state, through mutable members and without a lock, so calls must stay
// on one thread.
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "PositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "PositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "PositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_CAPTURED = "PositionTextureColor_captured";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_CAPTURED = "PositionTextureColorAlphaTest_captured";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "PositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "PositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE = "PositionTexture";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "PositionTexture_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "PositionUColor";
const char* const GLProgram::SHADER_NAME_POSITION_GRAYSCALE = "PositionTextureColorGray";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "LabelOutline";
const char* const GLProgram::SHADER_NAME_LABEL_GLOW = "LabelGlow";
const char* const GLProgram::SHADER_NAME_LABEL_SHADOW = "LabelShadow";

namespace {

// Null until getInstance makes the cache and again after destroyInstance, so a later getInstance
// starts a fresh cache.
GLProgramCache* sharedCache = nullptr;

// The vertex shaders take positions through the model-view-projection, or with NO_MVP defined
// through the projection alone (positions already in view space). With CAPTURED defined the
// texture coordinates run over an area captured into a picture that may span more than it
// (MeshCommand::setCapturedArea gives u_capturedArea).
const char* const kTextureColorVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#ifdef CAPTURED
uniform vec4 u_capturedArea;
#endif
void main() {
#ifdef NO_MVP
    gl_Position = TV_PMatrix * a_position;
#else
    gl_Position = TV_MVPMatrix * a_position;
#endif
    v_fragmentColor = a_color;
#ifdef CAPTURED
    v_texCoord = a_texCoord * u_capturedArea.xy + u_capturedArea.zw;
#else
    v_texCoord = a_texCoord;
#endif
}
)";

// TV_Texture0 is not declared here or in the other fragment sources: the prelude that GLProgram
// puts before each source declares it.
const char* const kTextureColorFragment = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(TV_Texture0, v_texCoord);
}
)";

// The test reads the texture's alpha before the vertex colour is applied, so fading a node does
// not change which pixels are cut. The limit itself is cut too: with u_alphaValue at 0.5, a texel
// of alpha 0.5 is discarded and one of 0.6 is drawn.
const char* const kAlphaTestFragment = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_alphaValue;
void main() {
    vec4 texColor = texture2D(TV_Texture0, v_texCoord);
    if (texColor.a <= u_alphaValue) discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// The weights add up to 1, so white stays white, while pure red becomes a grey of 0.299. The
// texture's alpha is kept, and the vertex colour still tints the grey result.
const char* const kGrayscaleFragment = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    vec4 c = texture2D(TV_Texture0, v_texCoord);
    float gray = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = v_fragmentColor * vec4(gray, gray, gray, c.a);
}
)";

// Label glyphs with an effect: the glyph's coverage in red, the outline or glow ring in green. The
// ring shows in u_effectColor (premultiplied) beneath the glyph in the vertex colour.
const char* const kLabelEffectFragment = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
void main() {
    vec4 s = texture2D(TV_Texture0, v_texCoord);
    gl_FragColor = v_fragmentColor * s.r + u_effectColor * s.g * (1.0 - v_fragmentColor.a * s.r);
}
)";

// A label's shadow: the glyphs' silhouette (their alpha) in the vertex colour, averaged over a
// 3 x 3 neighbourhood u_blurStep apart (zero for a sharp shadow).
const char* const kLabelShadowFragment = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec2 u_blurStep;
void main() {
    float a = 0.0;
    for (int y = -1; y <= 1; y++)
        for (int x = -1; x <= 1; x++)
            a += texture2D(TV_Texture0, v_texCoord + vec2(float(x), float(y)) * u_blurStep).a;
    gl_FragColor = v_fragmentColor * (a / 9.0);
}
)";

// For untextured shapes. Two entries of the table use this source, with and without NO_MVP.
const char* const kColorVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
void main() {
#ifdef NO_MVP
    gl_Position = TV_PMatrix * a_position;
#else
    gl_Position = TV_MVPMatrix * a_position;
#endif
    v_fragmentColor = a_color;
}
)";

// Pairs with both kColorVertex and kUColorVertex, since each writes v_fragmentColor; renaming that
// varying means changing the three together.
const char* const kColorFragment = R"(
varying vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";

// Has no colour attribute, so a draw need not supply one. Besides the two texture entries of the
// table, the sprites' untinted variant is built from it with NO_MVP.
const char* const kTextureVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
#ifdef NO_MVP
    gl_Position = TV_PMatrix * a_position;
#else
    gl_Position = TV_MVPMatrix * a_position;
#endif
    v_texCoord = a_texCoord;
}
)";

// Also the fragment half of the untinted sprite variant, so a change here shows in white sprites
// too.
const char* const kTextureFragment = R"(
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(TV_Texture0, v_texCoord);
}
)";

// The sprites' programs with each quad at a depth of its own (getDepthOrderedVariant); TINTED
// takes the vertex colour as the default sprite program does. The drawing enables clip distances
// 0 and 1, so that what the projection's near and far planes cut off stays cut off.
const char* const kDepthOrderedVertex = R"(
#version 130
attribute vec4 a_position;
attribute vec2 a_texCoord;
#ifdef TINTED
attribute vec4 a_color;
varying vec4 v_fragmentColor;
#endif
varying vec2 v_texCoord;
uniform float u_quadBase;
void main() {
    gl_Position = TV_PMatrix * a_position;
    // Clipped at the near and far planes where the projection's z puts them.
    gl_ClipDistance[0] = gl_Position.w + gl_Position.z;
    gl_ClipDistance[1] = gl_Position.w - gl_Position.z;
    float k = float(gl_VertexID / 4) + u_quadBase;
    gl_Position.z = (1.0 - (k + 1.0) * (1.0 / 262144.0)) * gl_Position.w;
#ifdef TINTED
    v_fragmentColor = a_color;
#endif
    v_texCoord = a_texCoord;
}
)";

// The varying v_fragmentColor exists in both stages or in neither, because one defines string is
// given to the vertex and the fragment source alike.
const char* const kDepthOrderedFragment = R"(
#version 130
#ifdef TINTED
varying vec4 v_fragmentColor;
#endif
varying vec2 v_texCoord;
void main() {
#ifdef TINTED
    gl_FragColor = v_fragmentColor * texture2D(TV_Texture0, v_texCoord);
#else
    gl_FragColor = texture2D(TV_Texture0, v_texCoord);
#endif
}
)";

// GL starts uniforms at zero, so until u_color is set this draws transparent black.
const char* const kTextureUColorFragment = R"(
uniform vec4 u_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(TV_Texture0, v_texCoord) * u_color;
}
)";

// The colour comes from a uniform but travels in the same varying as a vertex colour, which lets
// kColorFragment serve here. There is no NO_MVP branch, so positions go through the full
// model-view-projection. On desktop GL, gl_PointSize counts only while program point size is
// enabled.
const char* const kUColorVertex = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
varying vec4 v_fragmentColor;
void main() {
    gl_Position = TV_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// One row of the default table. The strings are literals that live as long as the process, so the
// rows own nothing.
struct DefaultProgram {
    // Must be the SHADER_NAME_* constant itself and not an equal literal: buildDefault compares it
    // by address to recognise the sprites' program.
    const char* key;
    const char* vertex;
    const char* fragment;
    // Separated by semicolons as GLProgram expects; an empty string selects the plain form of the
    // sources.
    const char* defines;
};

// A row's position is its bit in _pendingDefaults: the NO_MVP sprite program is row 1, so its bit
// is 2. The outline and glow rows share their sources but become separate programs, each
// remembering its own uniform values.
const DefaultProgram kDefaults[] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, kTextureColorVertex, kTextureColorFragment, ""},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, kTextureColorVertex, kTextureColorFragment, "NO_MVP"},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, kTextureColorVertex, kAlphaTestFragment, ""},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_CAPTURED, kTextureColorVertex, kTextureColorFragment, "NO_MVP;CAPTURED"},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_CAPTURED, kTextureColorVertex, kAlphaTestFragment, "NO_MVP;CAPTURED"},
    {GLProgram::SHADER_NAME_POSITION_COLOR, kColorVertex, kColorFragment, ""},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, kColorVertex, kColorFragment, "NO_MVP"},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, kTextureVertex, kTextureFragment, ""},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, kTextureVertex, kTextureUColorFragment, ""},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, kUColorVertex, kColorFragment, ""},
    {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, kTextureColorVertex, kGrayscaleFragment, ""},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, kTextureColorVertex, kLabelEffectFragment, "NO_MVP"},
    {GLProgram::SHADER_NAME_LABEL_GLOW, kTextureColorVertex, kLabelEffectFragment, "NO_MVP"},
    {GLProgram::SHADER_NAME_LABEL_SHADOW, kTextureColorVertex, kLabelShadowFragment, "NO_MVP"},
};

// A row at index 32 would shift 1u past the width of _pendingDefaults, which is undefined; more
// rows need a wider word and wider shifts.
static_assert(std::size(kDefaults) <= 32, "the pending defaults are bits of one word");

// Links the program only with a context to link it in.
void compile(GLProgram* program, const char* vertex, const char* fragment, const char* defines) {
    // Without a context the program has kept its sources and links when it is used with one, so
    // stopping here loses nothing.
    if (!program->initWithByteArrays(vertex, fragment, defines) || !hasGLContext()) return;
    // The samplers can be pointed at their units only once the link has given them locations,
    // hence this order.
    program->link();
    program->updateUniforms();
}

} // namespace

// Cheap even at start-up and without a context: for a new cache the load only sets the pending
// bits, 14 rows giving 0x3FFF, and compiles nothing.
GLProgramCache* GLProgramCache::getInstance() {
    if (!sharedCache) {
        sharedCache = new GLProgramCache();
        sharedCache->loadDefaultGLPrograms();
    }
    return sharedCache;
}

// The pointer is cleared before the release, so code reached from the destructor does not find a
// half-destroyed cache. If someone else retains the cache it lives on, but is no longer the shared
// one.
void GLProgramCache::destroyInstance() {
    GLProgramCache* cache = sharedCache;
    sharedCache = nullptr;
    safeRelease(cache);
}

// Loads no defaults: a cache made directly answers null for their keys until loadDefaultGLPrograms
// is called.
GLProgramCache::GLProgramCache() = default;

GLProgramCache::~GLProgramCache() {
    // Covers a shared cache whose last reference is dropped by another path than destroyInstance,
    // which would leave sharedCache dangling.
    if (sharedCache == this) sharedCache = nullptr;
    // Gives back the cache's own reference; programs that states still retain outlive it. _tinted
    // needs no release, as it merely points at an entry of this map.
    for (auto& entry : _programs) entry.second->release();
    safeRelease(_untinted);
    safeRelease(_depthOrdered[0]);
    safeRelease(_depthOrdered[1]);
}

void GLProgramCache::loadDefaultGLPrograms() {
    for (size_t index = 0; index < std::size(kDefaults); ++index) {
        // A program already in the map is rebuilt at once, in the same object, because others may
        // hold pointers to it. A row not in the map just becomes pending, which also brings back a
        // default removed earlier.
        if (_programs.count(kDefaults[index].key)) buildDefault(index);
        else _pendingDefaults |= 1u << index;
    }
    if (_untinted) {
        // The reset drops the old GL objects and sources; the variant then waits for its next use
        // again, as when it was first made.
        _untinted->reset();
        _untinted->initWithByteArraysWhenUsed(kTextureVertex, kTextureFragment, "NO_MVP");
    }
    for (int i = 0; i < 2; ++i) {
        // Clearing the flag allows one new attempt, even after an earlier failure. The emptied
        // object is kept and filled again by getDepthOrderedVariant.
        _depthOrderedTried[i] = false;
        if (_depthOrdered[i]) _depthOrdered[i]->reset();
    }
}

GLProgram* GLProgramCache::buildDefault(size_t index) const {
    const DefaultProgram& entry = kDefaults[index];
    // Cleared first, so the row is built once whether or not its compile succeeds; a program that
    // failed stays in the map and is returned as it is.
    _pendingDefaults &= ~(1u << index);
    // A reference into the map: a new key starts as null and is filled below, and the cache keeps
    // the reference that new gives.
    GLProgram*& program = _programs[entry.key];
    if (program) program->reset();
    else program = new GLProgram();
    if (entry.key == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP) {
        // Every sprite's program, though white sprites draw with its variants instead
        // (getUntintedVariant): linked when something draws with it.
        program->initWithByteArraysWhenUsed(entry.vertex, entry.fragment, entry.defines);
        _tinted = program;
    } else {
        compile(program, entry.vertex, entry.fragment, entry.defines);
    }
    return program;
}

// The null check matters because _tinted is null until the sprites' program has been built, and a
// null argument would then match it. Asking whether the variant waits comes before isLinked, which
// would link it.
bool GLProgramCache::hasUntintedVariant(const GLProgram* program) const {
    // The variant, linked when first drawn with (quads drawn depth-ordered draw with a variant of
    // it), counts as good until its link failed.
    return program && program == _tinted && hasGLContext() &&
           (!_untinted || _untinted->isWaitingForUse() || _untinted->isLinked());
}

// The variant belongs to the cache, so a caller that keeps it must retain it.
GLProgram* GLProgramCache::getUntintedVariant(const GLProgram* program, bool make) const {
    if (!hasUntintedVariant(program)) return nullptr;
    if (!_untinted) {
        if (!make) return nullptr;
        _untinted = new GLProgram();
        _untinted->initWithByteArraysWhenUsed(kTextureVertex, kTextureFragment, "NO_MVP");
    }
    return _untinted;
}

// The first call for each of the two programs compiles the variant; later calls just report
// whether it linked.
GLProgram* GLProgramCache::getDepthOrderedVariant(const GLProgram* program) const {
    int which = -1;
    if (program && program == _tinted) which = 0;
    else if (program && program == _untinted) which = 1;
    // Returning before the flag is set keeps the single attempt for a call made with a context.
    if (which < 0 || !hasGLContext()) return nullptr;
    GLProgram*& variant = _depthOrdered[which];
    if (!_depthOrderedTried[which]) {
        // Set before compiling, so a driver that refuses the shader costs one attempt and not one
        // per draw.
        _depthOrderedTried[which] = true;
        if (!variant) variant = new GLProgram();
        // Where GLSL 1.30 is missing the compile fails (logged once): sprites draw as usual.
        if (variant->initWithByteArrays(kDepthOrderedVertex, kDepthOrderedFragment, which == 0 ? "TINTED" : "")) {
            variant->link();
            variant->updateUniforms();
        }
    }
    return variant && variant->isLinked() ? variant : nullptr;
}

// Answers true while no attempt was made, so a caller must still be ready for
// getDepthOrderedVariant to return null.
bool GLProgramCache::mayDepthOrder(const GLProgram* program) const {
    int which = -1;
    if (program && program == _tinted) which = 0;
    else if (program && program == _untinted) which = 1;
    if (which < 0 || !hasGLContext()) return false;
    return !_depthOrderedTried[which] || (_depthOrdered[which] && _depthOrdered[which]->isLinked());
}

// Programs already built keep their addresses, so states that refer to them need not be told.
void GLProgramCache::reloadDefaultGLPrograms() { loadDefaultGLPrograms(); }

void GLProgramCache::reloadDefaultGLProgramsRelativeToLights() { loadDefaultGLPrograms(); }

// The map comes first, so a program added under a default's key wins. A pending default is
// compiled inside this call, which can make the first request slow; once nothing is pending, an
// unknown key skips the scan.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    const auto found = _programs.find(key);
    if (found != _programs.end()) return found->second;
    for (size_t index = 0; _pendingDefaults && index < std::size(kDefaults); ++index)
        if ((_pendingDefaults & (1u << index)) && key == kDefaults[index].key) return buildDefault(index);
    return nullptr;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    // A program set under a default's key replaces the default, and removing it removes both.
    for (size_t index = 0; index < std::size(kDefaults); ++index)
        if (key == kDefaults[index].key) _pendingDefaults &= ~(1u << index);
    const auto found = _programs.find(key);
    // Adding the same program under its key again changes nothing, in particular not its reference
    // count.
    if (found != _programs.end() && found->second == program) return;
    // With _tinted cleared, the variants are no longer offered, so a replacement under the
    // sprites' key is drawn with its own shaders.
    if (found != _programs.end() && found->second == _tinted) _tinted = nullptr;
    // Retained before the old entry is released, in case the old program holds the last reference
    // that keeps the new one alive.
    if (program) program->retain();
    if (found != _programs.end()) {
        found->second->release();
        _programs.erase(found);
    }
    if (program) _programs[key] = program;
}

} // namespace tavik2d
