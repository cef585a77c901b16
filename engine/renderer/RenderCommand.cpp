// Render commands.
#include "engine/renderer/RenderCommand.h"

#include "engine/base/RetainedSlot.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

namespace tavik2d {

// By the time this runs the derived parts are already destroyed, so the renderer may use no more
// than the address and the base members.
RenderCommand::~RenderCommand() {
    Renderer::commandGone(this);
}

void CustomCommand::execute() {
    // Calling an empty std::function throws, so a command without a function does nothing.
    if (!func) return;
    // A copy runs: the function may destroy this command's owner, and with it func itself.
    const std::function<void()> run = func;
    run();
}

// ---------------------------------------------------------------------------------------------
// Batched commands

BatchCommand::~BatchCommand() {
    safeRelease(_material.texture);
    safeRelease(_material.state);
}

// Both kinds of material end here, with either a texture or a GL name set and the other null or 0.
// The depth flags are copied as they stand now, so they have to be set before init to count.
// Texture and state are retained, and the ones they replace let go.
void BatchCommand::setMaterial(float globalOrder, Texture2D* texture, unsigned int textureName, GLProgramState* state,
                               const BlendFunc& blend) {
    RenderCommand::init(globalOrder);
    if (!state) state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    setRetained(_material.state, state);
    setRetained(_material.texture, texture);
    _material.textureName = textureName;
    _material.blend = blend;
    _material.depthTest = _depthTest;
    _material.depthWrite = _depthWrite;
}

// Made on first need and then kept, so later frames reuse it without allocating.
BatchCommand::Source& BatchCommand::source() {
    if (!_source) _source = std::make_unique<Source>();
    return *_source;
}

// Keeps the rule getModelView relies on: whenever _identity is false, _source exists. An identity
// transform allocates nothing, and an older matrix left in _source goes unread.
void BatchCommand::setModelView(const Mat4& modelView) {
    _identity = modelView == Mat4::IDENTITY;
    if (!_identity) source().modelView = modelView;
    // Undoes what a material-only init may have set before.
    _hasVertices = true;
}

// A bare GL name has no texture object to ask about a refusal, so this form cannot fail.
void BatchCommand::initMaterial(float globalOrder, unsigned int textureName, GLProgramState* state,
                                const BlendFunc& blend, const Mat4& modelView) {
    setMaterial(globalOrder, nullptr, textureName, state, blend);
    setModelView(modelView);
}

bool BatchCommand::initMaterial(float globalOrder, Texture2D* texture, GLProgramState* state, const BlendFunc& blend,
                                const Mat4& modelView) {
    // The upload waits for the draw: a visit makes no GL calls per node.
    if (texture && texture->isRefused()) return false;
    setMaterial(globalOrder, texture, 0, state, blend);
    setModelView(modelView);
    return true;
}

// The quads are kept by pointer, so they have to stay valid until the command is queued. When the
// texture is refused the earlier quads stay set.
bool QuadCommand::init(float globalOrder, Texture2D* texture, GLProgramState* state, const BlendFunc& blend,
                       const V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView) {
    if (!initMaterial(globalOrder, texture, state, blend, modelView)) return false;
    setQuads(quads, quadCount);
    return true;
}

void QuadCommand::init(float globalOrder, unsigned int textureName, GLProgramState* state, const BlendFunc& blend,
                       const V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView) {
    initMaterial(globalOrder, textureName, state, blend, modelView);
    setQuads(quads, quadCount);
}

void QuadCommand::setQuads(const V3F_C4B_T2F_Quad* quads, ssize_t quadCount) {
    if (!_source && !quads && quadCount == 0) return;  // nothing to copy, nothing to keep
    // Once _source exists, null and 0 are written too, so quads of an earlier init do not linger.
    source().quads = quads;
    source().quadCount = quadCount;
}

// The slower half of the material-only init, reached when the order, texture, state, blending or
// depth flags no longer match the stored material.
bool QuadCommand::initMaterialOnly(float globalOrder, Texture2D* texture, GLProgramState* state,
                                   const BlendFunc& blend) {
    if (texture && texture->isRefused()) return false;
    setMaterial(globalOrder, texture, 0, state, blend);
    // The quads and the model-view stay as they were, unread (and untouched: a sprite draws
    // with this every frame).
    _hasVertices = false;
    return true;
}

bool TrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgramState* state, const BlendFunc& blend,
                            const Triangles& triangles, const Mat4& modelView) {
    if (!initMaterial(globalOrder, texture, state, blend, modelView)) return false;
    // This copies the pointers and counts, not the vertices and indices behind them, which have to
    // outlive the call until the command is queued.
    _triangles = triangles;
    return true;
}

void TrianglesCommand::init(float globalOrder, unsigned int textureName, GLProgramState* state,
                            const BlendFunc& blend, const Triangles& triangles, const Mat4& modelView) {
    initMaterial(globalOrder, textureName, state, blend, modelView);
    _triangles = triangles;
}

} // namespace tavik2d
