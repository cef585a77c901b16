// Mesh commands: 3D meshes drawn from their own buffers, textures and render state.
#include <GL/glew.h>

#include "engine/renderer/Renderer.h"

#include "engine/base/Stage.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/renderer/RendererShared.h"
#include "engine/renderer/TextureCube.h"

#include <algorithm>

namespace tavik2d {

using namespace rendering;

// ---------------------------------------------------------------------------------------------
// Mesh commands

void Renderer::bindMeshBuffer(unsigned int target, MeshBuffer& buffer) {
    const void* context = currentGLContext();
    // A buffer name belongs to the GL context it was made in. After a change of context the old
    // name is dropped without being deleted, since the same number may name something else in the
    // new one, and the upload is forced from the bytes kept in memory. Those bytes therefore have
    // to outlive the first upload.
    if (buffer._context != context || !buffer._name) {
        buffer._name = 0;
        glGenBuffers(1, &buffer._name);
        buffer._context = context;
        buffer._changed = true;
    }
    // The buffer stays bound on return; the attribute pointers and the indexed draws in drawMesh
    // rely on that.
    glBindBuffer(target, buffer._name);
    if (buffer._changed) {
        glBufferData(target, GLsizeiptr(buffer._bytes.size()), buffer._bytes.data(), GL_STATIC_DRAW);
        buffer._changed = false;
    }
}

void Renderer::drawMesh(MeshCommand* mesh) {
    // Done ahead of the early returns, so even a mesh that ends up drawing nothing drops what was
    // known of the depth buffer.
    forgetDepth();  // it may write depth
    GLProgram* program = mesh->_programState ? mesh->_programState->getGLProgram() : mesh->_program;
    MeshBuffer* vertices = mesh->_vertices;
    // The stride is a divisor further down, so zero must stop here. Missing indices are fine: the
    // vertices are then drawn in order.
    if (!program || !vertices || vertices->size() == 0 || mesh->_stride == 0) return;
    // The GL names of the textures, uploading them first (uploads bind on unit 0).
    unsigned int names[MeshCommand::kUnits] = {};
    bool cube[MeshCommand::kUnits] = {};
    for (unsigned int unit = 0; unit < MeshCommand::kUnits; ++unit) {
        const MeshCommand::Slot& slot = mesh->_slots[unit];
        if (!slot.used) continue;
        // Where a slot has several sources set, a target wins over a cube map and a cube map over
        // a plain texture.
        if (slot.target) {
            // A target not captured this frame has no picture to show.
            if (!slot.target->isCaptured() || !slot.target->getColorTexture()) return;
            names[unit] = slot.target->getColorTexture();
        } else if (slot.cube) {
            names[unit] = slot.cube->textureForDrawing();
            cube[unit] = true;
        } else {
            unsigned int name = 0;
            // White stands in when there is no texture, when preparing it fails or when it yields
            // the name 0.
            names[unit] = slot.texture && slot.texture->prepareForDrawing(&name) && name ? name : _whiteTexture;
        }
    }
    if (mesh->_programState) {
        mesh->_programState->applyGLProgram(Mat4::IDENTITY);
    } else {
        program->use();
    }
    // Nothing that the end of this method restores has been changed yet, so leaving here is
    // balanced.
    if (!program->isLinked()) return;
    for (const MeshCommand::Uniform& uniform : mesh->_uniforms) {
        const GLint location = program->getUniformLocation(uniform.name);
        // GL gives -1 for a uniform the linked program does not use; the mesh may still carry a
        // value for it.
        if (location < 0) continue;
        // All values share one float array, and the offset counts floats, not bytes. An INT is
        // stored as a float too and cast back.
        const float* v = mesh->_uniformData.data() + uniform.offset;
        // Through the program's record of its uniforms, so that a program state setting the
        // same uniform later (or another draw of the program) is not skipped as already sent.
        const auto n = unsigned(uniform.count);
        switch (uniform.kind) {
        case MeshCommand::Uniform::Kind::INT: program->setUniformLocationWith1i(location, GLint(v[0])); break;
        case MeshCommand::Uniform::Kind::FLOAT: program->setUniformLocationWith1fv(location, v, n); break;
        case MeshCommand::Uniform::Kind::VEC3: program->setUniformLocationWith3fv(location, v, n); break;
        case MeshCommand::Uniform::Kind::VEC4: program->setUniformLocationWith4fv(location, v, n); break;
        case MeshCommand::Uniform::Kind::MAT3: program->setUniformLocationWithMatrix3fv(location, v, n); break;
        case MeshCommand::Uniform::Kind::MAT4: program->setUniformLocationWithMatrix4fv(location, v, n); break;
        // Read when the mesh is drawn, not when it was queued: captures, views and renderInto push
        // their own projection, so the same command follows the pass it runs in.
        case MeshCommand::Uniform::Kind::PASS_VIEW_PROJECTION:
            program->setUniformLocationWithMatrix4fv(
                location, Stage::get()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION).m, 1);
            break;
        case MeshCommand::Uniform::Kind::CAPTURED_AREA: {
            // v: the area's origin and size; the picture spans the target's captured area.
            float place[4] = {1, 1, 0, 0};
            // Only slot 0 is looked at. Scale comes first, then offset: an area at (110, 50) sized
            // 100 x 40 in a picture spanning 200 x 80 from (100, 40) gives 0.5, 0.5, 0.05, 0.125.
            // Without a target or a captured area it stays 1, 1, 0, 0, the whole picture.
            const RenderTarget* target = mesh->_slots[0].target;
            const Rect spans = target ? target->getCapturedArea() : Rect();
            if (spans.size.width > 0 && spans.size.height > 0) {
                place[0] = v[2] / spans.size.width;
                place[1] = v[3] / spans.size.height;
                place[2] = (v[0] - spans.origin.x) / spans.size.width;
                place[3] = (v[1] - spans.origin.y) / spans.size.height;
            }
            program->setUniformLocationWith4fv(location, place, 1);
            break;
        }
        }
    }
    // What a script set on the program state wins over what the command fills in for it.
    if (mesh->_programState) mesh->_programState->applyUniforms();
    for (unsigned int unit = 0; unit < MeshCommand::kUnits; ++unit) {
        if (!mesh->_slots[unit].used) continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(cube[unit] ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, names[unit]);
    }
    glActiveTexture(GL_TEXTURE0);

    // glVertexAttribPointer records the array buffer bound at the call, so this must come before
    // the loop, where each offset is then a byte position in the buffer.
    bindMeshBuffer(GL_ARRAY_BUFFER, *vertices);
    uint32_t attributes = VERTEX_ATTRIB_FLAG_NONE;
    for (size_t i = 0; i < mesh->_attributeCount; ++i) {
        const MeshCommand::Attribute& a = mesh->_attributes[i];
        // One bit per slot: slots 0 and 2 give 5.
        attributes |= 1u << a.slot;
        glVertexAttribPointer(a.slot, a.components, a.normalizedBytes ? GL_UNSIGNED_BYTE : GL_FLOAT,
                              a.normalizedBytes ? GL_TRUE : GL_FALSE, GLsizei(mesh->_stride),
                              reinterpret_cast<const void*>(a.offset));
    }
    GL::enableVertexAttribs(attributes);
    const size_t indexSize = mesh->_indexType == MeshCommand::IndexType::U16 ? 2 : 4;
    // Whole vertices only: 100 bytes at a stride of 24 make 4. With indices, the count is of
    // indices instead, and the ranges are measured in them.
    size_t count = vertices->size() / mesh->_stride;
    if (mesh->_indices) {
        bindMeshBuffer(GL_ELEMENT_ARRAY_BUFFER, *mesh->_indices);
        count = mesh->_indices->size() / indexSize;
    }

    const MeshCommand::State& state = mesh->_state;
    GL::depthTest(state.depthTest);
    GL::depthMask(state.depthWrite);
    glDepthFunc(state.depthFunc);
    glDepthRange(state.depthNear, state.depthFar);
    // Culling, the colour mask and wireframe are touched only when the mesh departs from the
    // defaults, and the restoring below tests the same conditions. Keep the two in step.
    if (state.cullFace) {
        glEnable(GL_CULL_FACE);
        glCullFace(state.cullFaceMode);
    }
    GL::blendFunc(state.blend.src, state.blend.dst);
    if (!state.colorWrite) glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    if (state.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);

    const GLenum mode = mesh->_primitive == MeshCommand::Primitive::LINES ? GL_LINES : GL_TRIANGLES;
    auto draw = [&](size_t first, size_t n) {
        // This test also keeps the unsigned subtraction below from wrapping. With 36 indices, a
        // range of 12 from 30 is cut to 6, and one starting at 36 draws nothing and is not counted
        // as a draw call.
        if (first >= count) return;
        n = std::min(n, count - first);
        if (n == 0) return;
        ++_drawCalls;
        if (!mesh->_indices) {
            glDrawArrays(mode, GLint(first), GLsizei(n));
            return;
        }
        // The last argument is a byte offset into the bound index buffer: index 30 of 16-bit
        // indices starts at byte 60.
        glDrawElements(mode, GLsizei(n), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * indexSize));
    };
    // No ranges means the whole mesh; otherwise each range is a draw call of its own.
    if (mesh->_ranges.empty()) draw(0, count);
    for (const auto& range : mesh->_ranges) draw(range.first, range.second);

    // What the next draws find: the renderer's defaults.
    if (state.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // While a stencil shape is open its colours must stay masked; closeShape or endScope turns
    // them on again.
    if (!state.colorWrite && _shapesOpen == 0) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (state.cullFace) glDisable(GL_CULL_FACE);
    // With the depth test on for all, what is drawn later at the same depth still covers.
    glDepthFunc(_depthTestForAll ? GL_LEQUAL : GL_LESS);
    glDepthRange(0, 1);
    for (unsigned int unit = 0; unit < MeshCommand::kUnits; ++unit) {
        if (!cube[unit]) continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // With an array buffer left bound, a later glVertexAttribPointer given a memory address would
    // take it as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_NONE);
    // The texture units were bound around the cache.
    GL::invalidateStateCache();
}

} // namespace tavik2d
