// The skybox.
#include "engine/2d/Skybox.h"

#include "engine/2d/Draw3D.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCube.h"

#include <cmath>

namespace tavik2d {

// Draws a cube texture as a sky around the current camera. Creation loads the six faces and keeps
// the cube texture; each draw then takes the camera's view and projection, fills the shared cube
// geometry if it is still empty, and queues one mesh command. The node's own transform plays no
// part, so moving or turning the node does not change the sky, while its displayed colour and
// opacity do tint it.
Skybox* Skybox::create(const std::string& positive_x, const std::string& negative_x,
                       const std::string& positive_y, const std::string& negative_y,
                       const std::string& positive_z, const std::string& negative_z) {
    return createWith<Skybox>([&](Skybox* box) {
        return box->init(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
    });
}

Skybox::~Skybox() { safeRelease(_texture); }

bool Skybox::init(const std::string& positive_x, const std::string& negative_x,
                  const std::string& positive_y, const std::string& negative_y,
                  const std::string& positive_z, const std::string& negative_z) {
    TextureCube* cube = TextureCube::create(positive_x, negative_x, positive_y, negative_y,
                                            positive_z, negative_z);
    // Leaves before setTexture, so a failed load keeps the texture the node already had.
    if (!cube) return false;
    setTexture(cube);
    return true;
}

void Skybox::setTexture(TextureCube* texture) { setRetained(_texture, texture); }

void Skybox::reload() {
    if (_texture) _texture->reloadTexture();
}

void Skybox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)transform;
    (void)flags;
    const draw3d::View view = draw3d::currentView();
    if (!renderer || !_texture || !view.hasCamera) return;
    GLProgram* program = draw3d::program(draw3d::Program::SKYBOX);
    if (!program) return;
    // Filled on the first draw that gets this far and reused afterwards.
    if (_vertexBuffer.size() == 0) {
        // The cube's eight corners and its twelve triangles, facing inwards.
        const std::vector<float> corners = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                                            -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};
        const std::vector<unsigned short> faces = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                                   3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
        _vertexBuffer.set(corners);
        _indexBuffer.set(faces);
    }
    Mat4 turn = view.view;
    // Dropping the translation keeps the eye at the cube's centre, so the camera's rotation turns
    // the sky but its position never shifts it.
    turn.m[12] = turn.m[13] = turn.m[14] = 0;
    // An orthographic camera's rays all run along its view: the sky it shows is what lies straight
    // ahead, over the whole view (its projection would shrink the cube round the eye to a dot).
    Mat4 projection = view.projection;
    // The nonzero checks on m[0] and m[5] guard the division. Their ratio is the view's aspect: an
    // orthographic view 960 by 640 has 2/960 and 2/640, giving 1.5. The range 0.5 to 2 holds the
    // cube's surface, which lies between 1 and about 1.73 from the eye.
    if (projection.m[11] == 0 && projection.m[15] != 0 && projection.m[0] != 0 && projection.m[5] != 0)
        Mat4::createPerspective(1.f, std::fabs(projection.m[5] / projection.m[0]), 0.5f, 2.f, &projection);
    const Color3B& c = getDisplayedColor();
    const Vec4 color(c.r / 255.f, c.g / 255.f, c.b / 255.f, getDisplayedOpacity() / 255.f);
    MeshCommand::State state = draw3d::stateFor(color);
    // The sky leaves the depth buffer as it was, so it cannot hide what is drawn after it.
    state.depthWrite = false;
    state.depthFunc = 0x0203;  // LEQUAL: at the far plane, where the background brush cleared to
    _command.init(_globalZOrder, program, state, &_vertexBuffer, 3 * sizeof(float),
                  {{VERTEX_ATTRIB_POSITION, 3, 0}}, MeshCommand::Primitive::TRIANGLES, &_indexBuffer,
                  MeshCommand::IndexType::U16);
    _command.setTexture(0, _texture, "u_cube");
    _command.setUniform("u_viewProjection", projection * turn);
    _command.setUniform("u_color", color);
    renderer->addCommand(&_command);
}

} // namespace tavik2d
