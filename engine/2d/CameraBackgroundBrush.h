// The camera background brush family: the plain brush and the depth, colour and sky-box brushes
// that clear what lies behind a camera's scene.
#pragma once

#include "engine/2d/Camera.h"
#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/Ref.h"

#include <string>

namespace tavik2d {

class TextureCube;

// Clears what lies behind a camera's scene before the camera draws. The plain brush clears
// nothing; the kinds below clear depth, colour and depth, or draw a sky box.
class CameraBackgroundBrush : public Ref {
public:
    enum class BrushType {
        NONE,
        DEPTH,
        COLOR,
        SKYBOX,
    };

    static CameraBackgroundBrush* createNoneBrush();
    static CameraBackgroundDepthBrush* createDepthBrush(float depth = 1.f);
    static CameraBackgroundColorBrush* createColorBrush(const Color4F& color, float depth);
    // Null when a face image is not found.
    static CameraBackgroundSkyBoxBrush* createSkyboxBrush(
        const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
        const std::string& negative_y, const std::string& positive_z, const std::string& negative_z);

    virtual BrushType getBrushType() const { return BrushType::NONE; }
    // Counts the draws; a null camera draws nothing. The plain brush clears nothing.
    virtual void drawBackground(Camera* camera);
    virtual bool init() { return true; }

    // How many times the brush drew a background.
    unsigned int getDrawCount() const { return _drawCount; }

protected:
    unsigned int _drawCount = 0;
};

class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    // depth: the value the depth buffer is cleared to.
    static CameraBackgroundDepthBrush* create(float depth);

    BrushType getBrushType() const override { return BrushType::DEPTH; }
    // Clears the depth buffer within the camera's viewport.
    void drawBackground(Camera* camera) override;
    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }

protected:
    float _depth = 0;
};

class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush {
public:
    static CameraBackgroundColorBrush* create(const Color4F& color, float depth);

    BrushType getBrushType() const override { return BrushType::COLOR; }
    // Clears colour and depth within the camera's viewport.
    void drawBackground(Camera* camera) override;
    void setColor(const Color4F& color) { _color = color; }
    const Color4F& getColor() const { return _color; }

protected:
    Color4F _color;
};

class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {
public:
    // A brush without a texture (nothing is drawn until one is set).
    static CameraBackgroundSkyBoxBrush* create();
    // Null when a face image is not found.
    static CameraBackgroundSkyBoxBrush* create(const std::string& positive_x, const std::string& negative_x,
                                               const std::string& positive_y, const std::string& negative_y,
                                               const std::string& positive_z, const std::string& negative_z);
    ~CameraBackgroundSkyBoxBrush() override;

    BrushType getBrushType() const override { return BrushType::SKYBOX; }
    // Retained.
    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return _texture; }
    // Clears the depth within the camera's viewport and draws the cube around the camera's eye,
    // turned with the camera, behind everything the camera draws. A sky box without a texture
    // has nothing to draw.
    void drawBackground(Camera* camera) override;

protected:
    TextureCube* _texture = nullptr;
    CameraBackgroundDepthBrush* _depthClear = nullptr;  // retained, made on first use
    Node* _sky = nullptr;                               // retained, made on first use
};

} // namespace tavik2d
