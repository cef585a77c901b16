// Cameras: the nodes a scene is seen through.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/AABB.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/FrameBuffer.h"

#include <cstdint>
#include <string>

namespace tavik2d {

class CameraBackgroundBrush;
class CameraBackgroundColorBrush;
class CameraBackgroundDepthBrush;
class CameraBackgroundSkyBoxBrush;
class Scene;
class TextureCube;

// Which cameras draw a node: a node is drawn by the cameras whose flag is set in its camera mask.
enum class CameraFlag {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

// A camera is a node: its world transform places the eye, looking down its local -z axis with its
// local y axis up. The view matrix is the inverse of that transform; the projection is set by
// initPerspective or initOrthographic (then multiplied by any additional projection).
//
// Screen coordinates (project, unproject) have their origin at the top left of the win size, GL
// coordinates (projectGL, unprojectGL) at the bottom left. A screen z of 0 is the near plane, 1
// the far plane.
class Camera : public Node {
public:
    enum class Type {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // A camera like the director's own projection, at depth 0.
    static Camera* create();
    // fieldOfView in degrees, vertical.
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    // Shows (0, 0) to (zoomX, zoomY).
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);
    // The camera that draws the running scene by default: its default camera, null without one.
    static Camera* getDefaultCamera();
    // The camera whose pass is being drawn, null between passes.
    static Camera* getVisitingCamera() { return _visitingCamera; }
    // While one lives, the camera of the pass draws the nodes visited whatever their masks: how
    // a node visits what it owns and draws for itself, once that camera draws the node (see
    // Node::visitPart). A scene drawn inside such a visit is drawn by its own cameras, by their
    // flags.
    class EveryMaskScope {
    public:
        EveryMaskScope() : _saved(_everyMask) { _everyMask = true; }
        ~EveryMaskScope() { _everyMask = _saved; }

    private:
        EveryMaskScope(const EveryMaskScope&) = delete;
        EveryMaskScope& operator=(const EveryMaskScope&) = delete;
        bool _saved;
    };
    // Whether the visiting camera draws nodes of this mask: true when no camera is visiting.
    static bool drawsMask(unsigned short mask) {
        return !_visitingCamera || _everyMask || (static_cast<unsigned short>(_visitingCamera->_cameraFlag) & mask) != 0;
    }
    static const experimental::Viewport& getDefaultViewport() { return _defaultViewport; }
    static void setDefaultViewport(const experimental::Viewport& viewport) { _defaultViewport = viewport; }

    Camera();
    ~Camera() override;

    // Follows the director's projection: perspective for 3D (eye at the zEye distance above the
    // middle of the win size), orthographic over the win size for 2D.
    virtual bool initDefault();
    virtual bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    virtual bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    Type getType() const { return _type; }
    CameraFlag getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = flag; }

    // Turns the camera so that it looks at target from where it stands, with up as near its y
    // axis as the direction allows.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3::UNIT_Y);

    const Mat4& getProjectionMatrix() const;
    const Mat4& getViewMatrix() const;
    // projection x view.
    const Mat4& getViewProjectionMatrix() const;
    // Multiplied in front of the projection (a later projection change drops it).
    void setAdditionalProjection(const Mat4& mat);

    // World point -> screen point (origin top left).
    Vec2 project(const Vec3& src) const;
    // World point -> GL point (origin bottom left).
    Vec2 projectGL(const Vec3& src) const;
    // Screen point with depth -> world point, over the win size.
    Vec3 unproject(const Vec3& src) const;
    Vec3 unprojectGL(const Vec3& src) const;
    // The same over a viewport of the given size; dst unchanged when either pointer is null.
    void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;
    void unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const;

    // Where the line of sight through the GL point (origin bottom left, over the win size) meets
    // the plane z = 0 of node's space, in that space; false when it runs along the plane or meets
    // it outside the view volume. How a tap finds what the camera shows under it (see
    // engine/events/InputSpace.h).
    bool hitPlaneOf(const Node* node, const Vec2& glPoint, Vec2* local) const;

    // Whether any part of the box lies in the view volume; false for a null box.
    bool isVisibleInFrustum(const AABB* aabb) const;
    // The distance in front of the camera of the translation of a world transform.
    float getDepthInView(const Mat4& transform) const;

    // Cameras draw in the order of their depth, lowest first.
    void setDepth(int8_t depth);
    int8_t getDepth() const { return _depth; }
    int getRenderOrder() const;

    float getFarPlane() const { return _farPlane; }
    float getNearPlane() const { return _nearPlane; }

    // The scene whose camera this is; set when the camera enters a scene. The scene knows the
    // cameras that name it and clears them when it dies first (a scene can be let go of without
    // its nodes leaving it, as the outgoing scene of a transition cut short is).
    void setScene(Scene* scene);
    Scene* getScene() const override { return _scene ? _scene : Node::getScene(); }

    // Retained; null draws nothing behind the scene.
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    CameraBackgroundBrush* getBackgroundBrush() const { return _clearBrush; }
    // Has the brush draw the background for this camera.
    void clearBackground();

    // Retained; null renders to the screen.
    void setFrameBufferObject(experimental::FrameBuffer* fbo);
    experimental::FrameBuffer* getFrameBufferObject() const { return _fbo; }
    void setViewport(const experimental::Viewport& viewport) { _viewport = viewport; }
    const experimental::Viewport& getViewport() const { return _viewport; }
    // Render-target set-up before the camera's pass: the viewport is the camera's share of the
    // design area (frame buffers are not drawn to yet: no script can make one).
    void applyFrameBufferObject();
    void applyViewport();
    void apply();

    // Whether the last visit found the camera moved since the one before.
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    friend class Scene;

    static Camera* _visitingCamera;
    static bool _everyMask;  // see EveryMaskScope
    static experimental::Viewport _defaultViewport;

    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewProjection;
    bool _viewProjectionUpdated = false;
    Type _type = Type::PERSPECTIVE;
    CameraFlag _cameraFlag = CameraFlag::DEFAULT;
    float _nearPlane = 0;
    float _farPlane = 0;
    int8_t _depth = -1;
    Scene* _scene = nullptr;
    CameraBackgroundBrush* _clearBrush = nullptr;
    experimental::FrameBuffer* _fbo = nullptr;
    experimental::Viewport _viewport;
};

} // namespace tavik2d
