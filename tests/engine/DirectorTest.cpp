// The director: the scene stack across frames, the frame step, sizes, matrix stacks and ending.
#include "engine/2d/Scene.h"
#include "engine/actions/NodeActions.h"
#include "engine/actions/Transitions.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/Renderer.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavik2d;
using nodetest::EngineTest;

namespace {

// A scene that logs its life cycle into a shared journal.
class JournalScene : public Scene {
public:
    // The journal is set before the scene is handed out, because every life cycle call writes
    // through it. The scene returned belongs to the autorelease pool, so it has to reach the
    // director before the next frame drains the pool.
    static JournalScene* make(const std::string& name, std::vector<std::string>* journal) {
        auto* scene = new JournalScene();
        scene->init();
        scene->setName(name);
        scene->_journal = journal;
        scene->autorelease();
        return scene;
    }
    // Each override notes the event before calling the base, so anything the base sets off is
    // logged after it.
    void onEnter() override { note("enter"); Scene::onEnter(); }
    void onExit() override { note("exit"); Scene::onExit(); }
    void cleanup() override { note("cleanup"); Scene::cleanup(); }

private:
    void note(const char* what) { _journal->push_back(getName() + " " + what); }
    // Borrowed from the fixture. It is null until make() sets it.
    std::vector<std::string>* _journal = nullptr;
};

} // namespace

using DirectorState = EngineTest;

class DirectorScenes : public EngineTest {
protected:
    JournalScene* scene(const std::string& name) { return JournalScene::make(name, &journal); }
    // What happened since the last call.
    std::vector<std::string> events() {
        // Swapping with an empty list returns the events and clears the journal in one step, so
        // each check sees only what is new.
        std::vector<std::string> out;
        out.swap(journal);
        return out;
    }
    std::vector<std::string> journal;
};

TEST_F(DirectorScenes, ChangesTakeEffectAtTheNextFrame) {
    JournalScene* a = scene("a");
    // Only hands the scene over. Until the next frame there is no running scene and nothing has
    // been entered.
    director()->runWithScene(a);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_TRUE(events().empty());
    frame();
    EXPECT_EQ(director()->getRunningScene(), a);
    EXPECT_EQ(events(), std::vector<std::string>{"a enter"});

    LogCapture log;
    director()->runWithScene(scene("again"));  // refused: use replaceScene
    EXPECT_TRUE(log.contains("replaceScene"));
}

TEST_F(DirectorScenes, PushKeepsTheSceneBelowAndPopCleansUpTheTop) {
    JournalScene* a = scene("a");
    director()->runWithScene(a);
    frame();
    // Drops the events of the setup, so the next check starts from an empty journal.
    events();

    director()->pushScene(scene("b"));
    frame();
    // The covered scene exits but is not cleaned up, since it will be entered again after the pop.
    EXPECT_EQ(events(), (std::vector<std::string>{"a exit", "b enter"}));
    EXPECT_EQ(director()->getSceneStackSize(), 2);

    director()->popScene();
    frame();
    EXPECT_EQ(events(), (std::vector<std::string>{"b exit", "b cleanup", "a enter"}));
    EXPECT_EQ(director()->getRunningScene(), a);
}

TEST_F(DirectorScenes, ReplaceCleansUpTheOutgoingScene) {
    director()->runWithScene(scene("a"));
    frame();
    events();
    JournalScene* b = scene("b");
    director()->replaceScene(b);
    // The flag is set by the call itself, before the frame that carries out the change.
    EXPECT_TRUE(director()->isSendCleanupToScene());
    frame();
    // The old scene is exited and cleaned up before the new one enters, and it gives up its place,
    // so the stack size stays 1.
    EXPECT_EQ(events(), (std::vector<std::string>{"a exit", "a cleanup", "b enter"}));
    EXPECT_EQ(director()->getSceneStackSize(), 1);
    EXPECT_EQ(director()->getRunningScene(), b);
}

TEST_F(DirectorScenes, PopToRootExitsEveryUpperSceneOnce) {
    JournalScene* root = scene("root");
    director()->runWithScene(root);
    frame();
    director()->pushScene(scene("b"));
    frame();
    director()->pushScene(scene("c"));
    frame();
    events();

    director()->popToRootScene();
    frame();
    // b had already exited when c was pushed over it, so it only needs the cleanup. c is running
    // and gets both.
    EXPECT_EQ(events(), (std::vector<std::string>{"b cleanup", "c exit", "c cleanup", "root enter"}));
    EXPECT_EQ(director()->getRunningScene(), root);
    EXPECT_EQ(director()->getSceneStackSize(), 1);
}

TEST_F(DirectorScenes, PoppingTheLastSceneEndsTheDirector) {
    JournalScene* a = scene("a");
    director()->runWithScene(a);
    frame();
    events();
    director()->popScene();
    // Popping the only scene just requests the end. The scene is let go in the frame that follows.
    EXPECT_TRUE(director()->isEndRequested());
    frame();
    EXPECT_TRUE(director()->hasEnded());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(events(), (std::vector<std::string>{"a exit", "a cleanup"}));
    unsigned int frames = director()->getTotalFrames();
    frame();  // an ended director runs no more frames
    EXPECT_EQ(director()->getTotalFrames(), frames);
}

TEST_F(DirectorScenes, TransitionHandsOverAfterItsDuration) {
    JournalScene* a = scene("a");
    a->retain();  // to look at it after the director let go
    director()->runWithScene(a);
    frame();
    events();
    JournalScene* b = scene("b");
    // The transition is itself a scene that holds b, and it becomes the running scene until it
    // hands over.
    director()->replaceScene(TransitionFade::create(0.5f, b));
    frame();  // the transition starts: b enters beside a
    EXPECT_EQ(events(), std::vector<std::string>{"b enter"});
    EXPECT_TRUE(a->isRunning());
    // Its first frame takes none of its time, as for the actions it runs (that frame's length is
    // mostly b's first drawing).
    for (int i = 0; i < 4; ++i) frame(0.125f);
    // The first of the four frames adds nothing and the other three add 3 x 0.125 = 0.375 s, still
    // short of 0.5.
    EXPECT_NE(director()->getRunningScene(), b);
    frame(0.125f);  // 0.5 s have passed: the director switches to b in this frame
    EXPECT_EQ(director()->getRunningScene(), b);
    // There is no second "b enter": b entered when the transition began and stays entered through
    // the handover.
    EXPECT_EQ(events(), (std::vector<std::string>{"a exit", "a cleanup"}));
    EXPECT_TRUE(b->isRunning());
    EXPECT_FALSE(a->isRunning());
    a->release();
}

TEST_F(DirectorScenes, FrameDrainsTheAutoreleasePoolAndCountsTime) {
    Node* loose = Node::create();
    // One reference belongs to the pool and one to the test. The drain at the end of the frame
    // takes the first.
    loose->retain();
    EXPECT_EQ(loose->getReferenceCount(), 2u);
    frame(0.25f);
    EXPECT_EQ(loose->getReferenceCount(), 1u);
    loose->release();
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.25f);
    // One frame in 0.25 s is a rate of 4 per second.
    EXPECT_FLOAT_EQ(director()->getFrameRate(), 4);
    EXPECT_EQ(director()->getTotalFrames(), 1u);

    // Makes the next frame count as taking no time, although 0.25 s is passed to it.
    director()->setNextDeltaTimeZero(true);
    frame(0.25f);
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0);
}

TEST_F(DirectorScenes, PausedDirectorStopsTimeButStillRunsHandedOverWork) {
    int ticks = 0, handed = 0;
    Scene* s = Scene::create();
    director()->runWithScene(s);
    frame();
    s->schedule([&](float) { ++ticks; }, "tick");
    director()->pause();
    // Work handed over this way does not depend on game time, so the paused frame still runs it
    // while the scheduled tick waits.
    director()->getScheduler()->performFunctionInTavikThread([&] { ++handed; });
    frame();
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(handed, 1);
    director()->resume();
    frame();
    EXPECT_EQ(ticks, 1);
}

// Nodes reach the director through the stage: the first node made starts the director, and its
// actions are the ones that director's frames move, also after a director was destroyed.
TEST_F(DirectorState, TheFirstNodeStartsTheDirectorThatMovesIt) {
    // The second round begins by destroying the director that the first round used, which covers
    // starting again.
    for (int round = 0; round < 2; ++round) {
        Director::destroyInstance();
        // getInstanceIfAny does not create a director, so it can show that none exists before the
        // scene is made.
        ASSERT_EQ(Director::getInstanceIfAny(), nullptr);
        Scene* scene = Scene::create();
        ASSERT_NE(Director::getInstanceIfAny(), nullptr);
        Node* node = Node::create();
        scene->addChild(node);
        director()->runWithScene(scene);
        node->runAction(MoveBy::create(1, Vec2(60, 0)));
        for (int i = 0; i < 3; ++i) frame(0.25f);
        // An action's first frame adds no time, so the test asks only for some movement and not
        // for an exact distance.
        EXPECT_GT(node->getPositionX(), 0.f) << "round " << round;
    }
}

TEST_F(DirectorState, MatrixStacksKeepTheirBase) {
    Director* d = director();
    Mat4 translation;
    Mat4::createTranslation(1, 2, 3, &translation);
    auto type = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;
    d->loadIdentityMatrix(type);
    // The push puts a copy on top, so the multiplication changes only that copy and the pop brings
    // the identity back.
    d->pushMatrix(type);
    d->multiplyMatrix(type, translation);
    EXPECT_EQ(d->getMatrix(type), translation);
    d->popMatrix(type);
    EXPECT_TRUE(d->getMatrix(type).isIdentity());
    LogCapture log;
    d->popMatrix(type);  // the base stays
    EXPECT_TRUE(d->getMatrix(type).isIdentity());
    // The refused pop is reported once. The earlier, matched pop came before the capture began.
    EXPECT_EQ(log.lines().size(), 1u);
    d->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE, translation);
    // Resets the texture stack too, although the steps above worked on the modelview stack.
    d->resetMatrixStack();
    EXPECT_TRUE(d->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE).isIdentity());
}

TEST_F(DirectorState, SizesComeFromTheViewAndItsPolicy) {
    struct Case {
        ResolutionPolicy policy;
        Size winSize;
        Size visibleSize;
        Vec2 visibleOrigin;
    } cases[] = {
        // A 960 x 480 frame for a 480 x 320 design.
        {ResolutionPolicy::EXACT_FIT, {480, 320}, {480, 320}, {0, 0}},
        {ResolutionPolicy::SHOW_ALL, {480, 320}, {480, 320}, {0, 0}},
        {ResolutionPolicy::NO_BORDER, {480, 320}, {480, 240}, {0, 40}},
        {ResolutionPolicy::FIXED_HEIGHT, {640, 320}, {640, 320}, {0, 0}},
        {ResolutionPolicy::FIXED_WIDTH, {480, 240}, {480, 240}, {0, 0}},
    };
    // The frame is 2 times the design width and 1.5 times its height. NO_BORDER takes the larger
    // scale, so 480 / 2 = 240 of the 320 rows show, starting at (320 - 240) / 2 = 40. FIXED_HEIGHT
    // takes 1.5 and widens the design to 960 / 1.5 = 640. FIXED_WIDTH takes 2 and lowers it to
    // 240.
    for (const Case& c : cases) {
        GLViewImpl* view = GLViewImpl::createWithRect("test", Rect(0, 0, 960, 480));
        director()->setOpenGLView(view);
        // Until a design size is set, the window size is that of the frame.
        EXPECT_EQ(director()->getWinSize(), Size(960, 480));
        view->setDesignResolutionSize(480, 320, c.policy);
        EXPECT_EQ(director()->getWinSize(), c.winSize) << static_cast<int>(c.policy);
        EXPECT_EQ(director()->getVisibleSize(), c.visibleSize) << static_cast<int>(c.policy);
        EXPECT_EQ(director()->getVisibleOrigin(), c.visibleOrigin) << static_cast<int>(c.policy);
    }
}

TEST_F(DirectorState, ViewAndGLCoordinatesFlipAroundTheWinHeight) {
    director()->setWinSize(Size(480, 320));
    // y becomes 320 - 20 = 300. The same subtraction leads back, so the two conversions undo each
    // other.
    EXPECT_EQ(director()->convertToGL(Vec2(10, 20)), Vec2(10, 300));
    EXPECT_EQ(director()->convertToUI(Vec2(10, 300)), Vec2(10, 20));
    EXPECT_EQ(director()->getWinSizeInPixels(), Size(480, 320));
    // The scale changes only the size in pixels, so this has to come after the check at scale 1.
    director()->setContentScaleFactor(2);
    EXPECT_EQ(director()->getWinSizeInPixels(), Size(960, 640));
}

TEST_F(DirectorState, EndClosesTheView) {
    GLViewImpl* view = GLViewImpl::create("test");
    // The director lets go of its view when it ends, so the test needs its own reference to look
    // at it afterwards.
    view->retain();
    director()->setOpenGLView(view);
    director()->end();
    // end() only makes a request, so the view stays open until the next frame.
    EXPECT_FALSE(view->windowShouldClose());
    frame();
    EXPECT_TRUE(view->windowShouldClose());
    EXPECT_EQ(director()->getOpenGLView(), nullptr);
    view->release();
}

namespace {

// A node that queues one custom command per draw, counting the runs.
class CommandNode : public Node {
public:
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        // A draw without a renderer has nowhere to queue the command.
        if (!renderer) return;
        _command.init(0);
        // The function uses this node when the renderer runs it later in the frame, so the node
        // must still be alive then.
        _command.func = [this] { ++runs; };
        renderer->addCommand(&_command);
    }
    int runs = 0;

private:
    // The renderer is given its address, so it is a member and not a local in draw, which would be
    // gone before the queue runs.
    CustomCommand _command;
};

} // namespace

TEST_F(DirectorState, AFrameRunsTheQueuedCommandsOnlyWithAView) {
    Scene* scene = Scene::create();
    auto* node = new CommandNode();
    scene->addChild(node);
    // The scene now holds the only reference, so the pointer stays valid for as long as the scene
    // keeps the node.
    node->release();
    director()->runWithScene(scene);

    frame();
    EXPECT_EQ(node->runs, 0) << "no view, no GL context: nothing runs";
    EXPECT_EQ(director()->getRenderer()->getQueuedCount(), 0u) << "and nothing stays queued";

    GLViewImpl* view = GLViewImpl::createWithRect("test", Rect(0, 0, 480, 320));
    director()->setOpenGLView(view);
    frame();
    frame();
    // Two frames with a view give one run each. The frame without a view added none, and its
    // command was not carried over.
    EXPECT_EQ(node->runs, 2);
}
