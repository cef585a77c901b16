// The director: the scene stack, the frame loop and the engine's managers.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"

#include <memory>
#include <stack>
#include <vector>

namespace tavik2d {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

// The one director of the process. Scene changes asked for during a frame (run, push, pop,
// replace) take effect at the start of the next frame's drawing, after the scheduler ran: the
// outgoing scene exits (and is cleaned up when it leaves the stack), then the incoming one
// enters. Time only moves when stepFrame (or mainLoop) is called: no clock is read.
class Director : public Ref {
public:
    // Custom events the director dispatches each frame and on changes.
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_BEFORE_UPDATE;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_BEFORE_SET_NEXT_SCENE;
    static const char* EVENT_AFTER_SET_NEXT_SCENE;

    enum class Projection { _2D, _3D, CUSTOM, DEFAULT = _3D };

    // Created on first use.
    static Director* getInstance() { return _shared ? _shared : createInstance(); }
    // The director if there is one (none is created).
    static Director* getInstanceIfAny() { return _shared; }
    // Ends everything (scenes exit and are cleaned up) and deletes the director; the next
    // getInstance() starts afresh. For shutdown and for tests.
    static void destroyInstance();

    bool init();

    // --- Frames -----------------------------------------------------------------------------
    // Advances the engine by one frame of dt seconds: a pending end or restart, else the
    // scheduler (actions included) unless paused, the pending scene change, the visit of the
    // running scene and the notification node; then the main-thread queue and the autorelease
    // pool. Deterministic: dt is the only time the frame sees.
    void stepFrame(float dt);
    // One frame of the animation interval (nothing while the animation is stopped).
    void mainLoop();
    // One frame of drawing with the current delta time (no pool drain): the scheduler, the
    // pending scene change, then with a view the frame buffer cleared to the clear colour, the
    // running scene's camera passes and the notification node (in the director's projection).
    void drawScene();

    float getDeltaTime() const { return _deltaTime; }
    // The next frame counts 0 seconds (after a long pause, say).
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    // 1 / the last frame's dt (0 before the first frame).
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    float getAnimationInterval() const { return _animationInterval; }
    void setAnimationInterval(float interval);
    void startAnimation();
    void stopAnimation();
    bool isAnimationRunning() const { return !_invalid; }

    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // Marks the loop to stop: at the next frame the scenes exit and the view is closed.
    void end();
    // Resets the director at the next frame and runs the application's launch hook again.
    void restart();
    bool isEndRequested() const { return _purgeDirectorInNextLoop; }
    // True once the frame after end() has run.
    bool hasEnded() const { return _ended; }

    // --- Scenes -----------------------------------------------------------------------------
    Scene* getRunningScene() const { return _runningScene; }
    // Only when no scene runs yet; use replaceScene otherwise.
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    // Pops the top scene; popping the last one ends the director.
    void popScene();
    void popToRootScene();
    // Pops down to level scenes on the stack (0 ends the director).
    void popToSceneStackLevel(int level);
    void replaceScene(Scene* scene);
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    ssize_t getSceneStackSize() const { return _scenesStack.size(); }

    // A node visited after the running scene, outside the scene stack (retained).
    Node* getNotificationNode() const { return _notificationNode; }
    void setNotificationNode(Node* node);

    // --- View and sizes ---------------------------------------------------------------------
    GLView* getOpenGLView() const { return _openGLView; }
    // Retained; the win size becomes the view's design resolution.
    void setOpenGLView(GLView* openGLView);
    // Without a view, the win size the director reports (480 x 320 until set).
    void setWinSize(const Size& size);
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // View coordinates (y down) to GL coordinates (y up) and back.
    Vec2 convertToGL(const Vec2& point) const;
    Vec2 convertToUI(const Vec2& point) const;
    float getZEye() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    // Counts the projection changes (setProjection, a new win size): what the scenes' default
    // cameras follow.
    unsigned int getProjectionGeneration() const { return _projectionGeneration; }
    void setViewport();
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }
    // Shows the frame rate, the seconds per frame and the draw calls of the last frame in the
    // bottom left corner, over everything else.
    void setDisplayStats(bool displayStats);
    bool isDisplayStats() const { return _displayStats; }
    // Blending of every draw, on by default.
    void setAlphaBlending(bool on);
    // Depth testing of every draw, 2D ones included; off by default.
    void setDepthTest(bool on);
    void setDefaultValues();
    void setGLDefaultValues();
    void purgeCachedData();

    // --- Matrix stacks ------------------------------------------------------------------------
    // Each stack always holds at least one matrix; popping the last one is refused (logged).
    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;
    // Every stack back to one identity matrix.
    void resetMatrixStack();

    // --- Managers ---------------------------------------------------------------------------
    Scheduler* getScheduler() const { return _scheduler; }
    // Retained; the action manager's update moves to the new scheduler.
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    TextureCache* getTextureCache();
    Console* getConsole();
    // The renderer that the frame's visits fill and, when a GL view is set, draws.
    Renderer* getRenderer() const { return _renderer.get(); }

private:
    static Director* createInstance();
    static Director* _shared;  // the director getInstance gives

protected:
    Director();
    ~Director() override;

    void setNextScene();
    // Starts the pending scene once no transition runs any more.
    void takePendingScene();
    // A scene asked for and superseded before it ran is cleaned up (its actions and schedules
    // stop, letting go of what they hold), with the scenes a dropped transition leads to, except
    // the running scene and what wanted still runs.
    void dropUnstarted(Scene* dropped, Scene* wanted);
    // Ends every scene and drops every schedule, action and listener.
    void reset();
    void purgeDirector();
    void restartDirector();
    void dispatchDirectorEvent(EventCustom* event);
    std::vector<Mat4>& stackFor(MATRIX_STACK_TYPE type);
    void scheduleActionManager();

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    TextureCache* _textureCache = nullptr;
    Console* _console = nullptr;
    GLView* _openGLView = nullptr;

    float _deltaTime = 0;
    bool _nextDeltaTimeZero = false;
    float _animationInterval = 1.f / 60;
    float _oldAnimationInterval = 1.f / 60;
    float _frameRate = 0;
    float _secondsPerFrame = 0;
    unsigned int _totalFrames = 0;
    bool _invalid = false;
    bool _paused = false;
    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;
    bool _ended = false;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    // The last scene a replaceScene asked for while a transition ran (retained): it replaces the
    // scene the transition leads to once the transition is done.
    Scene* _pendingScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;
    Node* _notificationNode = nullptr;
    std::unique_ptr<Renderer> _renderer;

    Size _winSizeInPoints = Size(480, 320);
    float _contentScaleFactor = 1;
    Projection _projection = Projection::DEFAULT;
    unsigned int _projectionGeneration = 0;
    Color4F _clearColor = Color4F(0, 0, 0, 0);
    bool _displayStats = false;
    Node* _statsNode = nullptr;  // retained while the stats show
    float _statsAge = 0;         // seconds since the stats' texts were last written
    unsigned int _lastDrawCalls = 0;
    void showStats();

    std::vector<Mat4> _modelViewStack;
    std::vector<Mat4> _projectionStack;
    std::vector<Mat4> _textureStack;
};

} // namespace tavik2d
