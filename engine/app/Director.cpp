// The director: the scene stack, the frame loop and the engine's managers.
#include "engine/app/Director.h"
#include "engine/app/Utils.h"

#include "engine/2d/ActionManager.h"
#include "engine/2d/AnimationCache.h"
#include "engine/2d/Label.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/actions/Transitions.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Console.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"

#include <cmath>
#include <cstdio>

namespace tavik2d {

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_BEFORE_SET_NEXT_SCENE = "director_before_set_next_scene";
const char* Director::EVENT_AFTER_SET_NEXT_SCENE = "director_after_set_next_scene";

namespace {

// Asking the stage for anything before a director exists starts the director.
[[maybe_unused]] const bool starterSet = (Stage::setStarter([]() -> Stage* { return Director::getInstance(); }), true);

} // namespace

// The libraries' users link this object, and with it the starter above, through this symbol (see
// engine/app/CMakeLists.txt) even when nothing they call names the director.
extern "C" void tavik2d_director_linked() {}

Director* Director::createInstance() {
    if (!_shared) {
        Director* director = new Director();
        _shared = director;
        director->init();
    }
    return static_cast<Director*>(_shared);
}

void Director::destroyInstance() {
    if (!_shared) return;
    Director* director = static_cast<Director*>(_shared);
    director->reset();
    _shared = nullptr;
    director->release();
}

Director::Director() {
    _renderer = new Renderer();
}

Director::~Director() {
    for (SceneRequest& request : _sceneRequests) safeRelease(request.scene);
    safeRelease(_notificationNode);
    safeRelease(_statsNode);
    safeRelease(_openGLView);
    safeRelease(_console);
    safeRelease(_textureCache);
    for (EventCustom** event : {&_eventProjectionChanged, &_eventBeforeUpdate, &_eventAfterUpdate,
                                &_eventAfterVisit, &_eventAfterDraw})
        safeRelease(*event);
    if (_scheduler) _scheduler->unscheduleUpdate(_actionManager);
    safeRelease(_actionManager);
    safeRelease(_scheduler);
    safeRelease(_eventDispatcher);
    delete _renderer;
}

bool Director::init() {
    // A second call (a script's) would orphan the managers every node holds.
    if (_scheduler) return true;
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    scheduleActionManager();
    _eventDispatcher = new EventDispatcher();
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventBeforeUpdate = new EventCustom(EVENT_BEFORE_UPDATE);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    resetMatrixStack();
    return true;
}

void Director::scheduleActionManager() {
    if (_scheduler && _actionManager)
        _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
}

void Director::dispatchDirectorEvent(EventCustom* event) {
    if (!_eventDispatcher || !event) return;
    event->resetStopped();
    _eventDispatcher->dispatchEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Frames

void Director::stepFrame(float dt) {
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
    } else if (!_ended) {
        _deltaTime = _nextDeltaTimeZero ? 0 : std::max(0.f, dt);
        _nextDeltaTimeZero = false;
        drawScene();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void Director::drawScene() {
    if (!_paused) {
        dispatchDirectorEvent(_eventBeforeUpdate);
        _scheduler->update(_deltaTime);
        dispatchDirectorEvent(_eventAfterUpdate);
    } else {
        // Work handed over from other threads still runs while the game is paused.
        _scheduler->runFunctionsInCodeThread();
    }

    if (auto* transition = dynamic_cast<TransitionScene*>(_runningScene)) transition->endIfStalled();
    applySceneRequests();
    if (_nextScene) setNextScene();

    _renderer->resetStats();
    if (_openGLView) {
        Renderer::startFromOwnState();
        setViewport();
        _renderer->clear(_clearColor);
    }
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    if (_runningScene) _runningScene->render(_renderer);
    dispatchDirectorEvent(_eventAfterVisit);
    if (_notificationNode) {
        if (_openGLView) setViewport();  // a camera may have drawn to a part of the window
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    }
    if (_displayStats) showStats();
    // Queued commands draw with GL: only a frame with a GL view (and so a context) runs them.
    if (_openGLView) {
        _renderer->render();
    } else {
        _renderer->clean();
    }
    _lastDrawCalls = _renderer->getDrawCalls();
    dispatchDirectorEvent(_eventAfterDraw);
    utils::takeCaptures();  // without a view each is reported as not written
    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    ++_totalFrames;
    _secondsPerFrame = _deltaTime;
    _frameRate = _deltaTime > 0 ? 1.f / _deltaTime : 0.f;
    if (_openGLView) _openGLView->swapBuffers();
}

void Director::startAnimation() {
    _invalid = false;
    // The time spent stopped is not game time.
    _nextDeltaTimeZero = true;
}

void Director::stopAnimation() {
    _invalid = true;
}

void Director::pause() {
    if (_paused) return;
    _oldAnimationInterval = _animationInterval;
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    _animationInterval = _oldAnimationInterval;
    _paused = false;
    _deltaTime = 0;
    _nextDeltaTimeZero = true;
}

void Director::restart() {
    _restartDirectorInNextLoop = true;
}

void Director::reset() {
    endScenes();
    if (_notificationNode) {
        if (_notificationNode->isRunning()) _notificationNode->onExit();
        _notificationNode->cleanup();
        safeRelease(_notificationNode);
    }
    safeRelease(_statsNode);
    _scheduler->unscheduleAll();
    ActionManager::removeAllActionsEverywhere();
    _eventDispatcher->removeAllEventListeners();
    _eventDispatcher->setEnabled(true);
    _paused = false;
    _totalFrames = 0;
    _deltaTime = 0;
    resetMatrixStack();
}

void Director::purgeDirector() {
    reset();
    stopAnimation();
    if (_openGLView) _openGLView->end();
    safeRelease(_openGLView);
    _ended = true;
}

void Director::restartDirector() {
    reset();
    startAnimation();
    if (Application* application = Application::getInstance()) application->onLaunchFinished();
}

// ---------------------------------------------------------------------------------------------
// The notification node

void Director::setNotificationNode(Node* node) {
    if (node == _notificationNode) return;
    // The new node takes the place first: the handlers of either may set another notification
    // node, or none (which lets go of the node whose handler runs; it is held through its
    // events), and a node that is no longer the one hears no more.
    Node* old = _notificationNode;
    _notificationNode = node;
    safeRetain(node);
    if (old) {
        const KeepAlive kept(old);
        old->release();
        if (old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }
        old->cleanup();
    }
    if (node && node == _notificationNode) {
        const KeepAlive kept(node);
        node->onEnter();
        if (node == _notificationNode) node->onEnterTransitionDidFinish();
    }
}

// ---------------------------------------------------------------------------------------------
// View and sizes

void Director::setOpenGLView(GLView* openGLView) {
    if (openGLView == _openGLView) return;
    // The frames draw into the view: without one every frame would be lost, and the view the
    // game had would be gone for good. The director lets go of its view only when it ends.
    if (!openGLView) {
        log("Director::setOpenGLView: the view cannot be taken away; the director keeps its view");
        return;
    }
    // The window the player shows is its view's: frames drawn into another view's window would
    // leave it blank for good, while captures read what it never shows.
    if (_openGLView && _openGLView->hasWindow() && !_openGLView->windowShouldClose()) {
        log("Director::setOpenGLView: the director draws into its window's view; another view is refused");
        return;
    }
    setRetained(_openGLView, openGLView);
    if (_openGLView) {
        _winSizeInPoints = _openGLView->getDesignResolutionSize();
        setProjection(_projection);
    }
}

void Director::setWinSize(const Size& size) {
    _winSizeInPoints = size;
    setProjection(_projection);
}

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const {
    return _openGLView ? _openGLView->getVisibleSize() : _winSizeInPoints;
}

Vec2 Director::getVisibleOrigin() const {
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor) {
    // Every picture and text made meanwhile keeps the factor for good. Far from 1 nothing can be
    // drawn legibly with it: a text's letters are rasterised at a few pixels and stretched into
    // a smear, or past the largest size a font is drawn at, and a picture's pixels cover
    // thousands of points or a speck.
    if (!(scaleFactor >= kSmallestContentScale && scaleFactor <= kLargestContentScale)) {
        log("Director::setContentScaleFactor: the factor must lie within %g and %g; %g is refused",
            static_cast<double>(kSmallestContentScale), static_cast<double>(kLargestContentScale),
            static_cast<double>(scaleFactor));
        return;
    }
    _contentScaleFactor = scaleFactor;
}

void Director::setProjection(Projection projection) {
    Size size = _winSizeInPoints;
    _projection = projection;
    ++_projectionGeneration;
    if (size.width > 0 && size.height > 0) {
        Mat4 matrix;
        switch (projection) {
        case Projection::_2D:
            Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &matrix);
            loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrix);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            break;
        case Projection::_3D: {
            float zeye = getZEye();
            Mat4 perspective, look;
            Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &perspective);
            Vec3 eye(size.width / 2, size.height / 2, zeye), center(size.width / 2, size.height / 2, 0);
            Mat4::createLookAt(eye, center, Vec3(0, 1, 0), &look);
            loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, perspective * look);
            loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            break;
        }
        case Projection::CUSTOM:
            break;
        }
    }
    dispatchDirectorEvent(_eventProjectionChanged);
}

void Director::setViewport() {
    if (_openGLView)
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
}

void Director::setDefaultValues() {
    setAnimationInterval(1.f / 60);
    setDisplayStats(false);
    _projection = Projection::DEFAULT;
}

void Director::setDisplayStats(bool displayStats) {
    _displayStats = displayStats;
    if (!displayStats) safeRelease(_statsNode);
}

void Director::setAlphaBlending(bool on) {
    _renderer->setAlphaBlending(on);
}

void Director::setDepthTest(bool on) {
    _renderer->setDepthTestForAll(on);
}

void Director::showStats() {
    // Three lines from the bottom left: draw calls, seconds per frame, frames per second. The
    // texts change twice a second at most, so that they can be read (and cost little).
    static const int kLines = 3;
    if (!_statsNode) {
        _statsNode = Node::create();
        if (!_statsNode) return;
        _statsNode->retain();
        for (int i = 0; i < kLines; ++i) {
            Label* line = Label::createWithSystemFont("", "monospace", 12);
            if (!line) continue;
            line->setAnchorPoint(Vec2(0, 0));
            line->setPosition(Vec2(2, 2 + 14.0f * i));
            line->setTag(i);
            _statsNode->addChild(line);
        }
        _statsAge = 1;
    }
    _statsAge += _deltaTime;
    if (_statsAge >= 0.5f) {
        _statsAge = 0;
        char text[64];
        const char* formats[kLines] = {"GL calls: %.0f", "SPF: %.3f", "FPS: %.1f"};
        const float values[kLines] = {float(_lastDrawCalls), _secondsPerFrame, _frameRate};
        for (int i = 0; i < kLines; ++i) {
            if (auto* line = dynamic_cast<Label*>(_statsNode->getChildByTag(i))) {
                snprintf(text, sizeof text, formats[i], double(values[i]));
                line->setString(text);
            }
        }
    }
    if (_openGLView) setViewport();
    _statsNode->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::setGLDefaultValues() {
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
}

void Director::purgeCachedData() {
    // Holders first: an animation holds its sprite frames, a sprite frame its texture. Font
    // atlases are held by their labels alone, so none stays unused.
    AnimationCache::getInstance()->removeUnusedAnimations();
    SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    if (_textureCache) _textureCache->removeUnusedTextures();
}

// ---------------------------------------------------------------------------------------------
// Managers

void Director::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler || !scheduler) return;
    if (_scheduler) _scheduler->unscheduleUpdate(_actionManager);
    scheduler->retain();
    safeRelease(_scheduler);
    _scheduler = scheduler;
    scheduleActionManager();
}

void Director::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager || !actionManager) return;
    if (_scheduler) _scheduler->unscheduleUpdate(_actionManager);
    actionManager->retain();
    safeRelease(_actionManager);
    _actionManager = actionManager;
    scheduleActionManager();
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher || !dispatcher) return;
    dispatcher->retain();
    safeRelease(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

TextureCache* Director::makeTextureCache() {
    if (!_textureCache) _textureCache = new TextureCache();
    return _textureCache;
}

Console* Director::getConsole() {
    if (!_console) _console = new Console();
    return _console;
}

} // namespace tavik2d
