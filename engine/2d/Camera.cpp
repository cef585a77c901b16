// Cameras: projections, the view from the node's world transform, projection of points both ways.
#include "engine/2d/Camera.h"

#include "engine/2d/CameraBackgroundBrush.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Skybox.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCube.h"

#include <cmath>
#include <limits>

namespace tavik2d {

// Turns a node's place in the tree into the matrices needed to draw and pick through it. The
// initialisers fill the projection; the view is the inverse of the node's world transform, worked
// out afresh at each request, and their product serves the projecting, unprojecting, plane-hit and
// box tests. Entering a scene registers the camera with it and exiting takes it off again, while a
// change of depth or frame buffer marks the scene's camera order dirty. An initialiser has to run
// before the matrices are used, because the constructor sets up only the clear brush.
Camera* Camera::_visitingCamera = nullptr;
bool Camera::_everyMask = false;
experimental::Viewport Camera::_defaultViewport;

// ---------------------------------------------------------------------------------------------
// Creation

Camera* Camera::create() {
    return createWith<Camera>([](Camera* camera) {
        // The depth field starts at -1, so cameras from the other two factories come before this
        // one until their depth is changed.
        camera->setDepth(0);
        return camera->initDefault();
    });
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    return createWith<Camera>([&](Camera* camera) {
        return camera->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane);
    });
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    return createWith<Camera>([&](Camera* camera) {
        return camera->initOrthographic(zoomX, zoomY, nearPlane, farPlane);
    });
}

Camera* Camera::getDefaultCamera() {
    Scene* scene = Stage::get()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

Camera::Camera() {
    // A camera clears depth to the far plane unless told otherwise.
    _clearBrush = CameraBackgroundBrush::createDepthBrush(1.f);
    safeRetain(_clearBrush);
}

Camera::~Camera() {
    // The scene must stop listing the camera before it is gone. The static pointer is cleared as
    // well, because drawsMask reads the camera flag through it.
    setScene(nullptr);
    if (_visitingCamera == this) _visitingCamera = nullptr;
    safeRelease(_clearBrush);
    safeRelease(_fbo);
}

bool Camera::initDefault() {
    Stage* stage = Stage::get();
    Size size = stage->getWinSize();
    if (stage->getProjection() == Stage::Projection::_2D) {
        initOrthographic(size.width, size.height, -1024, 1024);
        setPosition3D(Vec3(0, 0, 0));
        setRotation3D(Vec3(0, 0, 0));
        return true;
    }
    float zeye = stage->getZEye();
    // A height of 0 gives an aspect of 1 instead of a division by zero.
    float aspect = size.height > 0 ? size.width / size.height : 1.f;
    // The plane z = 0 lies zeye from the eye and the far plane height / 2 behind that: with a
    // height of 600 and a zeye of 500 it is at 800, so depths down to z = -300 are kept.
    initPerspective(60, aspect, 10, zeye + size.height / 2);
    Vec3 eye(size.width / 2, size.height / 2, zeye);
    setPosition3D(eye);
    lookAt(Vec3(eye.x, eye.y, 0), Vec3::UNIT_Y);
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &_projection);
    _type = Type::PERSPECTIVE;
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0, zoomX, 0, zoomY, nearPlane, farPlane, &_projection);
    _type = Type::ORTHOGRAPHIC;
    return true;
}

// ---------------------------------------------------------------------------------------------
// View and projection

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 zaxis = getPosition3D() - target;  // the camera looks down its -z axis
    // A target at the camera's own position gives no direction, so the rotation stays as it was.
    // The position is the local one, which means target is taken in the parent's space.
    if (zaxis.isZero()) return;
    zaxis.normalize();
    Vec3 upAxis = up.getNormalized();
    Vec3 xaxis;
    Vec3::cross(upAxis, zaxis, &xaxis);
    if (xaxis.isZero()) {
        // Looking along up: any axis across the view will do.
        Vec3::cross(std::fabs(zaxis.x) < 0.9f ? Vec3::UNIT_X : Vec3::UNIT_Y, zaxis, &xaxis);
    }
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // The rotation whose columns are the axes, as the node's angles: rotation = Rz(-z) Ry(y) Rx(x)
    // (z clockwise). Read from the matrix directly, so that looking straight along a side (where
    // the y angle is a right angle) keeps its roll.
    const float toDegrees = 180.f / 3.14159265358979323846f;
    float r00 = xaxis.x, r10 = xaxis.y, r20 = xaxis.z;
    float r01 = yaxis.x, r21 = yaxis.z;
    float r02 = zaxis.x, r22 = zaxis.z;
    float angleX, angleY, angleZ;
    // r20 is -sin(y). Near a right angle cos(y) goes to 0 and takes r21, r22, r10 and r00 with it,
    // leaving both atan2 calls nothing to measure; the other branch takes over at about 89.7
    // degrees.
    if (std::fabs(r20) < 0.99999f) {
        angleY = std::asin(-r20);
        angleX = std::atan2(r21, r22);
        angleZ = std::atan2(r10, r00);
    } else {
        // The x and z turns share one axis here, so z is fixed at 0 and x carries the whole roll.
        // Looking straight down with up = y gives xaxis (0, 0, 1) and yaxis (1, 0, 0): r20 is 1, y
        // becomes -90 and x, from atan2(-1, -0), is -90 too.
        angleZ = 0;
        angleY = r20 < 0 ? 3.14159265358979323846f / 2 : -3.14159265358979323846f / 2;
        angleX = r20 < 0 ? std::atan2(r01, r02) : std::atan2(-r01, -r02);
    }
    setRotation3D(Vec3(angleX * toDegrees, angleY * toDegrees, -angleZ * toDegrees));
}

const Mat4& Camera::getProjectionMatrix() const {
    return _projection;
}

// The result lives in one mutable member, so the matrix behind the returned reference is rewritten
// by the next call, including one made through getViewProjectionMatrix. Copy it to keep it.
const Mat4& Camera::getViewMatrix() const {
    // The world transform can change through any ancestor, so it is read each time.
    _view = getNodeToWorldTransform().getInversed();
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    Mat4::multiply(_projection, getViewMatrix(), &_viewProjection);
    return _viewProjection;
}

// Calls add up: A and then B leave B * A * projection. The stored near and far values and the type
// are not touched.
void Camera::setAdditionalProjection(const Mat4& mat) {
    _projection = mat * _projection;
}

namespace {

// The normalised device coordinates of a world point (x, y in -1..1 inside the view).
Vec3 toDeviceCoordinates(const Mat4& viewProjection, const Vec3& point) {
    Vec4 clip = viewProjection * Vec4(point.x, point.y, point.z, 1.f);
    // Under a perspective projection w is 0 in the plane through the eye, where no division is
    // possible; the clip values are then returned undivided.
    if (clip.w != 0) return Vec3(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
    return Vec3(clip.x, clip.y, clip.z);
}

} // namespace

// Device y runs upwards and screen y downwards, hence the subtraction from 1. With a win size of
// 800 x 600, device (0.5, 0.5) becomes (600, 150) here and (600, 450) in projectGL.
Vec2 Camera::project(const Vec3& src) const {
    Size size = Stage::get()->getWinSize();
    Vec3 ndc = toDeviceCoordinates(getViewProjectionMatrix(), src);
    return Vec2((ndc.x + 1.f) * 0.5f * size.width, (1.f - (ndc.y + 1.f) * 0.5f) * size.height);
}

Vec2 Camera::projectGL(const Vec3& src) const {
    Size size = Stage::get()->getWinSize();
    Vec3 ndc = toDeviceCoordinates(getViewProjectionMatrix(), src);
    return Vec2((ndc.x + 1.f) * 0.5f * size.width, (ndc.y + 1.f) * 0.5f * size.height);
}

Vec3 Camera::unproject(const Vec3& src) const {
    Vec3 dst;
    unproject(Stage::get()->getWinSize(), &src, &dst);
    return dst;
}

Vec3 Camera::unprojectGL(const Vec3& src) const {
    Vec3 dst;
    unprojectGL(Stage::get()->getWinSize(), &src, &dst);
    return dst;
}

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const {
    if (!src || !dst || viewport.height <= 0) return;
    // The flipped point goes into a local, so src stays unchanged and may even be the same vector
    // as dst.
    Vec3 gl(src->x, viewport.height - src->y, src->z);
    unprojectGL(viewport, &gl, dst);
}

void Camera::unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const {
    if (!src || !dst || viewport.width <= 0 || viewport.height <= 0) return;
    // This undoes projectGL and stretches depth from 0..1 to -1..1: x = 600 of 800 gives 0.5, and
    // z = 0 gives -1, the near plane.
    Vec4 device(src->x / viewport.width * 2.f - 1.f, src->y / viewport.height * 2.f - 1.f,
                src->z * 2.f - 1.f, 1.f);
    Vec4 world = getViewProjectionMatrix().getInversed() * device;
    // The inverse of a perspective projection leaves w different from 1, and only the divided
    // values are a world point.
    if (world.w != 0) {
        world.x /= world.w;
        world.y /= world.w;
        world.z /= world.w;
    }
    dst->set(world.x, world.y, world.z);
}

bool Camera::hitPlaneOf(const Node* node, const Vec2& glPoint, Vec2* local) const {
    if (!node) return false;
    const Mat4 toNode = node->getWorldToNodeTransform();
    // The line of sight is taken as a segment from the near to the far plane. Both ends are moved
    // into the node's space, where the plane to meet is simply z = 0.
    Vec3 nearPoint = unprojectGL(Vec3(glPoint.x, glPoint.y, 0.f));
    Vec3 farPoint = unprojectGL(Vec3(glPoint.x, glPoint.y, 1.f));
    toNode.transformPoint(&nearPoint);
    toNode.transformPoint(&farPoint);
    const float rise = farPoint.z - nearPoint.z;
    // A tiny rise means the segment runs along the plane, and dividing by it would throw the hit
    // far off; a rise that is not finite comes from ends that could not be computed.
    if (!std::isfinite(rise) || std::fabs(rise) < 1e-6f) return false;
    // The fraction of the way from near to far at which z reaches 0: ends at z = 30 and z = -10
    // give a rise of -40 and 0.75. Below 0 or above 1 the plane is met outside the view volume.
    const float along = -nearPoint.z / rise;
    if (!(along >= 0.f && along <= 1.f)) return false;
    if (local) *local = Vec2(nearPoint.x + (farPoint.x - nearPoint.x) * along, nearPoint.y + (farPoint.y - nearPoint.y) * along);
    return true;
}

bool Camera::isVisibleInFrustum(const AABB* aabb) const {
    if (!aabb || aabb->isEmpty()) return false;
    Vec3 corners[8];
    aabb->getCorners(corners);
    const Mat4& viewProjection = getViewProjectionMatrix();
    // Outside when every corner lies beyond one and the same clip plane.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (const Vec3& corner : corners) {
        Vec4 clip = viewProjection * Vec4(corner.x, corner.y, corner.z, 1.f);
        // Comparing with w instead of dividing by it keeps corners behind the eye, where w is
        // negative, on the correct side. One corner can count for several planes.
        if (clip.x < -clip.w) ++outside[0];
        if (clip.x > clip.w) ++outside[1];
        if (clip.y < -clip.w) ++outside[2];
        if (clip.y > clip.w) ++outside[3];
        if (clip.z < -clip.w) ++outside[4];
        if (clip.z > clip.w) ++outside[5];
    }
    // A box with 4 corners beyond the left plane and 4 beyond the right reaches 8 for neither and
    // counts as visible. The test leans towards visible: a box just past an edge of the volume can
    // pass too.
    for (int count : outside)
        if (count == 8) return false;
    return true;
}

// Applies only the z row of the view to the translation, negated because the camera looks down -z.
// An unturned camera at z = 500 and a transform at z = 100 give -(100 - 500) = 400; behind the
// camera the result is negative.
float Camera::getDepthInView(const Mat4& transform) const {
    const Mat4& view = getViewMatrix();
    return -(view.m[2] * transform.m[12] + view.m[6] * transform.m[13] +
             view.m[10] * transform.m[14] + view.m[14]);
}

// ---------------------------------------------------------------------------------------------
// Order, scene and render target

void Camera::setScene(Scene* scene) {
    if (_scene == scene) return;
    // The old scene is told while _scene still names it, the new one only once _scene names it.
    if (_scene) _scene->forgetCamera(this);
    _scene = scene;
    if (_scene) _scene->rememberCamera(this);
}

void Camera::setDepth(int8_t depth) {
    if (_depth == depth) return;
    _depth = depth;
    if (_scene) _scene->setCameraOrderDirty();
}

// The two groups cannot overlap, since depth spans -128 to 127: with a frame buffer the order is
// -128 to 127, without one it is 32512 plus the depth, so 32384 to 32639.
int Camera::getRenderOrder() const {
    // Cameras that fill frame buffers draw before those that draw to the screen.
    return (_fbo ? 0 : 127 << 8) + _depth;
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush) {
    setRetained(_clearBrush, brush);
}

void Camera::clearBackground() {
    if (_clearBrush) _clearBrush->drawBackground(this);
}

void Camera::setFrameBufferObject(experimental::FrameBuffer* fbo) {
    setRetained(_fbo, fbo);
    // The render order depends on whether a frame buffer is set, so the scene has to sort again.
    if (_scene) _scene->setCameraOrderDirty();
}

void Camera::applyFrameBufferObject() {}

void Camera::applyViewport() {
    // The camera's share of the design area, through the view's resolution policy.
    Stage* stage = Stage::get();
    GLView* view = stage->getOpenGLView();
    if (!view) return;
    const Size win = stage->getWinSize();
    // The viewport holds fractions of the win size: a left of 0.5 and a width of 0.5 on a width of
    // 800 cover 400 to 800.
    view->setViewPortInPoints(win.width * _viewport._left, win.height * _viewport._bottom,
                              win.width * _viewport._width, win.height * _viewport._height);
}

void Camera::apply() {
    applyFrameBufferObject();
    applyViewport();
}

void Camera::onEnter() {
    // A scene set beforehand is kept. Otherwise it is found before Node::onEnter runs, so code
    // called from there already sees it.
    if (!_scene) setScene(Node::getScene());
    Node::onEnter();
}

void Camera::onExit() {
    // Handlers run during the exit may drop the last other reference to the camera.
    const KeepAlive self(this);
    // This also drops a scene that was set by hand, so the next onEnter looks the scene up anew.
    setScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Copied before Node::visit, so the flag tells how the transform stood on arrival, whatever
    // the visit does to it.
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace tavik2d
