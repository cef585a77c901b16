// The skybox: a cube texture drawn around the camera, the far background of a 3D scene.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/MeshCommand.h"

#include <string>

namespace tavik2d {

class TextureCube;

// Six images on the inside of a cube around the camera: turned with the camera, never nearer
// than the far plane, so whatever else is drawn stands in front of it.
class Skybox : public Node {
public:
    TV_CREATE_FUNC(Skybox)
    // Null when a face image cannot be read.
    static Skybox* create(const std::string& positive_x, const std::string& negative_x,
                          const std::string& positive_y, const std::string& negative_y,
                          const std::string& positive_z, const std::string& negative_z);
    ~Skybox() override;

    bool init() override { return true; }
    // Makes and sets the cube texture of the six faces; false when one cannot be read.
    bool init(const std::string& positive_x, const std::string& negative_x,
              const std::string& positive_y, const std::string& negative_y,
              const std::string& positive_z, const std::string& negative_z);
    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return _texture; }
    // Reloads the cube texture's faces (after a lost GL context).
    void reload();

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    TextureCube* _texture = nullptr;  // retained

private:
    MeshCommand _command;
    MeshBuffer _vertexBuffer;
    MeshBuffer _indexBuffer;
};

} // namespace tavik2d
