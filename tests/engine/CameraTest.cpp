// Cameras: projections, view, projecting points both ways, depth, frustum, and background brushes.
#include "engine/2d/Camera.h"
#include "engine/2d/CameraBackgroundBrush.h"
#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "engine/renderer/TextureCube.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace tavik2d;

namespace {

// Checks a camera's arithmetic against a window of fixed size, and its part in drawing a frame.
// The projection tests send world points to the screen and back, with the depth worked out
// separately from the view-projection matrix. The scene tests run whole frames through the
// director and read which camera was visiting while a node drew. The fixture sets the window to
// 480 x 320 before each test, and the expected coordinates rest on those numbers.
class CameraTest : public nodetest::EngineTest {
protected:
    void SetUp() override { director()->setWinSize(Size(480, 320)); }
};

// Compares each axis by itself, so the tolerance bounds every component and not the distance
// between the points.
void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The screen depth (0 near .. 1 far) at which a world point lies for this camera.
float screenDepth(const Camera* camera, const Vec3& point) {
    // The fourth component is 1 so that the matrix's translation applies to the point.
    Vec4 clip = camera->getViewProjectionMatrix() * Vec4(point.x, point.y, point.z, 1);
    // Dividing by w gives a depth from -1 to 1, which is then mapped to 0 to 1: -1 becomes 0, 0
    // becomes 0.5 and 1 stays 1.
    return (clip.z / clip.w + 1) / 2;
}

} // namespace

// A projected point has lost its distance from the camera, so each round trip hands the depth from
// screenDepth back to the unproject call.
TEST_F(CameraTest, ProjectAndUnprojectAreInverse) {
    struct Case {
        const char* name;
        Camera* camera;
    };
    // The aspect 1.5 matches the window, 480 / 320. The position is set before lookAt because the
    // direction to the target depends on it.
    Camera* turned = Camera::createPerspective(45, 1.5f, 1, 500);
    turned->setPosition3D(Vec3(30, -20, 200));
    turned->lookAt(Vec3(10, 15, 0));
    // The near and far planes at -100 and 100 enclose the z values tried below, -30 to 12.
    Camera* flat = Camera::createOrthographic(480, 320, -100, 100);
    for (const Case& c : {Case{"default", Camera::create()}, Case{"turned", turned}, Case{"flat", flat}}) {
        for (const Vec3& world : {Vec3(240, 160, 0), Vec3(100, 50, -30), Vec3(20, 300, 12)}) {
            Vec2 screen = c.camera->project(world);
            Vec2 gl = c.camera->projectGL(world);
            // Both projections use the same height measured from opposite edges: a GL y of 100 is
            // a screen y of 220.
            EXPECT_NEAR(screen.y, 320 - gl.y, 1e-3) << c.name << ": screen y runs top down";
            float depth = screenDepth(c.camera, world);
            expectNear(c.camera->unproject(Vec3(screen.x, screen.y, depth)), world, 0.05f, c.name);
            expectNear(c.camera->unprojectGL(Vec3(gl.x, gl.y, depth)), world, 0.05f, c.name);
        }
    }
}

// A new camera takes its type from the director's projection at the time it is created, so the
// test makes one before and one after switching to 2D.
TEST_F(CameraTest, DefaultCameraLooksDownOnTheMiddleOfTheWindow) {
    Camera* camera = Camera::create();
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_EQ(camera->getDepth(), 0);
    Vec2 middle = camera->project(Vec3(240, 160, 0));
    EXPECT_NEAR(middle.x, 240, 1e-3);
    EXPECT_NEAR(middle.y, 160, 1e-3);
    // The eye distance shows the whole window height at z = 0.
    EXPECT_NEAR(camera->projectGL(Vec3(0, 0, 0)).x, 0, 1e-2);
    EXPECT_NEAR(camera->projectGL(Vec3(480, 320, 0)).y, 320, 1e-2);
    EXPECT_NEAR(camera->getNearPlane(), 10, 1e-4);
    // The eye stands getZEye() in front of the z = 0 plane, so the far plane lies 160 units behind
    // that plane.
    EXPECT_NEAR(camera->getFarPlane(), director()->getZEye() + 160, 1e-3);
    // The identity matrix stands for an object at the world origin, whose depth in view is
    // therefore the eye distance itself.
    EXPECT_NEAR(camera->getDepthInView(Mat4()), director()->getZEye(), 1e-2);

    director()->setProjection(Director::Projection::_2D);
    Camera* flat = Camera::create();
    EXPECT_EQ(flat->getType(), Camera::Type::ORTHOGRAPHIC);
    Vec2 corner = flat->projectGL(Vec3(480, 320, 0));
    EXPECT_NEAR(corner.x, 480, 1e-3);
    EXPECT_NEAR(corner.y, 320, 1e-3);
}

TEST_F(CameraTest, ViewFollowsTheNodeTransformAndAdditionalProjection) {
    Camera* camera = Camera::createOrthographic(100, 100, -10, 10);
    Node* rig = Node::create();
    rig->addChild(camera);
    rig->setPosition(Vec2(30, 40));
    // The camera has no offset inside the rig, so the world point (30, 40, 0) is where the eye is
    // and must become the origin of view space. This fails if the view uses only the camera's own
    // transform.
    Vec3 origin = camera->getViewMatrix() * Vec3(30, 40, 0);
    expectNear(origin, Vec3(0, 0, 0), 1e-4f, "the parent's move moves the eye");

    Mat4 shift;
    Mat4::createTranslation(0.5f, 0, 0, &shift);
    // The same point is projected before and after the extra matrix is set, so that only the
    // difference counts and the camera's placement drops out.
    Vec2 before = camera->projectGL(Vec3(30, 40, 0));
    camera->setAdditionalProjection(shift);
    Vec2 after = camera->projectGL(Vec3(30, 40, 0));
    EXPECT_NEAR(after.x - before.x, 0.5f * 480 / 2, 1e-3) << "a quarter of the half width";
}

// In view space the camera looks along negative z. A target that has been looked at must have x
// and y of 0 and a z of minus its distance.
TEST_F(CameraTest, LookAtTurnsTheViewAxisOntoTheTarget) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 1000);
    camera->setPosition3D(Vec3(100, 50, 80));
    for (const Vec3& target : {Vec3(0, 0, 0), Vec3(100, 50, -500), Vec3(300, -20, 80)}) {
        // One camera is turned three times, so each call has to replace the earlier rotation and
        // not add to it.
        camera->lookAt(target);
        Vec3 inView = camera->getViewMatrix() * target;
        float distance = (target - Vec3(100, 50, 80)).length();
        // For the second target the offset is (0, 0, -580), so the expected point in view space is
        // (0, 0, -580).
        expectNear(inView, Vec3(0, 0, -distance), 0.05f, "the target lies straight ahead");
    }
}

TEST_F(CameraTest, FrustumKeepsBoxesThatReachIntoTheView) {
    Camera* camera = Camera::create();
    AABB inside(Vec3(200, 100, -10), Vec3(260, 200, 10));
    // At z = 0 the view shows x from 0 to 480. This box runs from -50 to 10, so only its right end
    // is inside, and that is enough to keep it.
    AABB straddling(Vec3(-50, 100, 0), Vec3(10, 120, 1));
    AABB beside(Vec3(-900, 100, 0), Vec3(-800, 120, 1));
    AABB behind(Vec3(200, 100, 2000), Vec3(260, 200, 2100));
    EXPECT_TRUE(camera->isVisibleInFrustum(&inside));
    EXPECT_TRUE(camera->isVisibleInFrustum(&straddling));
    EXPECT_FALSE(camera->isVisibleInFrustum(&beside));
    EXPECT_FALSE(camera->isVisibleInFrustum(&behind));
    // A null box counts as not visible.
    EXPECT_FALSE(camera->isVisibleInFrustum(nullptr));
}

TEST_F(CameraTest, DepthOrdersCameras) {
    Camera* camera = Camera::create();
    // 300 does not fit in eight signed bits. The cast keeps the low eight, 300 - 256 = 44.
    camera->setDepth(static_cast<int8_t>(300));
    EXPECT_EQ(camera->getDepth(), 44);
    Camera* behind = Camera::create();
    behind->setDepth(-3);
    // The lower depth gives the lower render order, even when it is negative.
    EXPECT_LT(behind->getRenderOrder(), camera->getRenderOrder());
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

TEST_F(CameraTest, CameraJoinsTheSceneItEnters) {
    Scene* scene = Scene::create();
    Camera* camera = Camera::create();
    // The test's own reference keeps the camera alive after removeFromParent drops the parent's,
    // so its scene can still be read.
    camera->retain();
    scene->addChild(camera);
    EXPECT_EQ(Camera::getDefaultCamera(), nullptr) << "no running scene";
    // The scene only starts running in the next frame, so frame() has to come before the checks.
    director()->runWithScene(scene);
    frame();
    EXPECT_TRUE(camera->isRunning());
    EXPECT_EQ(camera->getScene(), scene);
    camera->removeFromParent();
    EXPECT_EQ(camera->getScene(), nullptr);
    camera->release();
}

namespace {

// A node that notes the visiting camera each time it is drawn.
class CameraWatcher : public Node {
public:
    static CameraWatcher* create() { return createInitialized<CameraWatcher>(); }
    // The visiting camera is set only while a pass is under way, so it has to be read here, inside
    // the draw call.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        seen.push_back(Camera::getVisitingCamera());
        Node::draw(renderer, transform, flags);
    }
    // One entry per pass, in drawing order. The pointers are not retained, and the test clears the
    // list before each later frame it examines.
    std::vector<Camera*> seen;
};

} // namespace

TEST_F(CameraTest, SceneDrawsOncePerCameraWithItVisiting) {
    Scene* scene = Scene::create();
    auto* watcher = CameraWatcher::create();
    scene->addChild(watcher);
    director()->runWithScene(scene);
    frame();
    Camera* standard = scene->getDefaultCamera();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(Camera::getDefaultCamera(), standard) << "the running scene's";
    EXPECT_EQ(watcher->seen, std::vector<Camera*>{standard}) << "the default camera's pass";

    // The cameras are added out of order on purpose: depth 5 first, then -2 inside a holder. The
    // expected order comes from the depths and not from the tree.
    Camera* front = Camera::create();
    front->setDepth(5);
    Camera* back = Camera::create();
    back->setDepth(-2);
    Camera* hidden = Camera::create();
    hidden->setVisible(false);
    Node* holder = Node::create();  // cameras deeper in the tree count too
    holder->addChild(back);
    scene->addChild(front);
    scene->addChild(holder);
    scene->addChild(hidden);
    watcher->seen.clear();
    frame();
    EXPECT_EQ(watcher->seen, (std::vector<Camera*>{back, standard, front}))
        << "in render order; a hidden camera draws nothing";
    // The watcher now answers only to USER1, and front is the one camera given that flag. The
    // passes of back and standard still have a camera but skip this node.
    watcher->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    front->setCameraFlag(CameraFlag::USER1);
    watcher->seen.clear();
    frame();
    EXPECT_EQ(watcher->seen, std::vector<Camera*>{front}) << "only the cameras of the node's mask draw it";
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr) << "none after the frame";
}

TEST_F(CameraTest, BrushesClearTheBackgroundOfTheirCamera) {
    Camera* camera = Camera::create();
    auto* depth = dynamic_cast<CameraBackgroundDepthBrush*>(camera->getBackgroundBrush());
    ASSERT_NE(depth, nullptr) << "a camera clears depth by default";
    EXPECT_EQ(depth->getDepth(), 1.f);

    CameraBackgroundColorBrush* color = CameraBackgroundBrush::createColorBrush(Color4F(1, 0, 0, 1), 0.5f);
    camera->setBackgroundBrush(color);
    EXPECT_EQ(color->getBrushType(), CameraBackgroundBrush::BrushType::COLOR);
    EXPECT_EQ(color->getDepth(), 0.5f);
    camera->clearBackground();
    camera->clearBackground();
    EXPECT_EQ(color->getDrawCount(), 2u);
    // Without a camera the brush draws nothing, so the count stays at 2.
    color->drawBackground(nullptr);
    EXPECT_EQ(color->getDrawCount(), 2u);
    camera->setBackgroundBrush(nullptr);
    // Nothing is asserted here: the call only has to return with the brush set to null.
    camera->clearBackground();

    EXPECT_EQ(CameraBackgroundBrush::createNoneBrush()->getBrushType(), CameraBackgroundBrush::BrushType::NONE);
    EXPECT_EQ(CameraBackgroundBrush::createDepthBrush()->getDepth(), 1.f);
}

TEST_F(CameraTest, SkyBoxNeedsAllSixFaces) {
    std::string face = ::testing::TempDir() + "sky_face.png";
    // Four opaque red pixels of four bytes each, which fill the 2 x 2 image exactly.
    const unsigned char pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    Image* image = Image::create();
    ASSERT_TRUE(image->initWithRawData(pixels, sizeof pixels, 2, 2, 8) && image->saveToFile(face, false));
    // The capture must exist before the failing create call, or the message naming the missing
    // file would not be in it.
    LogCapture log;
    // Five good faces do not help: one file that cannot be loaded makes the whole brush null.
    EXPECT_EQ(CameraBackgroundBrush::createSkyboxBrush(face, face, face, face, face, "missing.png"), nullptr);
    EXPECT_NE(log.text().find("'missing.png'"), std::string::npos);
    CameraBackgroundSkyBoxBrush* sky = CameraBackgroundSkyBoxBrush::create(face, face, face, face, face, face);
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(sky->getTexture(), nullptr);
    // The same path given six times still counts as six faces.
    EXPECT_EQ(sky->getTexture()->getImagePaths().size(), 6u);
    Camera* camera = Camera::create();
    sky->drawBackground(camera);
    EXPECT_EQ(sky->getDrawCount(), 1u);
    CameraBackgroundSkyBoxBrush* bare = CameraBackgroundSkyBoxBrush::create();
    bare->drawBackground(camera);
    EXPECT_EQ(bare->getDrawCount(), 0u) << "nothing to draw without a texture";
    std::remove(face.c_str());
}
