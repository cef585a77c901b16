// The director: the scene stack, the frame loop and the engine's managers.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Stage.h"
#include "engine/base/Vector.h"

#include <memory>
#include <stack>
#include <vector>

namespace tavik2d {

class Console;
class EventCustom;

// The one director of the process. Scene changes asked for during a frame (run, push, pop,
// replace) take effect at the start of the next frame's drawing, after the scheduler ran: the
// outgoing scene exits (and is cleaned up when it has no place left on the stack nor in a change
// asked for), then the incoming one enters. A change asked for while a transition runs, or while
// a change is being made (by the handlers of the scenes it moves), waits until that is done, and
// the changes asked for meanwhile then follow in the order they were asked for; so every scene
// hears enter and exit in turn and its cleanup once, last. Time only moves when stepFrame (or
// mainLoop) is called: no clock is read.
class Director : public Stage {
public:
    // Custom events the director dispatches each frame and on changes.
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_BEFORE_UPDATE;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_BEFORE_SET_NEXT_SCENE;
    static const char* EVENT_AFTER_SET_NEXT_SCENE;

    // Created on first use.
    static Director* getInstance() { return _shared ? static_cast<Director*>(_shared) : createInstance(); }
    // The director if there is one (none is created).
    static Director* getInstanceIfAny() { return static_cast<Director*>(_shared); }
    // Ends everything (scenes exit and are cleaned up) and deletes the director; the next
    // getInstance() starts afresh. For shutdown and for tests.
    static void destroyInstance();

    bool init();

    // --- Frames -----------------------------------------------------------------------------
    // Advances the engine by one frame of dt seconds: a pending end or restart, else the
    // scheduler (actions included) unless paused, the pending scene change, the visit of the
    // running scene and the notification node; then the main-thread queue and the autorelease
    // pool. Deterministic: dt is the only time the frame sees.
    void stepFrame(float dt) override;
    // One frame of drawing with the current delta time (no pool drain): the scheduler, the
    // pending scene change, then with a view the frame buffer cleared to the clear colour, the
    // running scene's camera passes and the notification node (in the director's projection).
    void drawScene();

    // The next frame counts 0 seconds (after a long pause, say).
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    // 1 / the last frame's dt (0 before the first frame).
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    void startAnimation();
    void stopAnimation();

    void pause();
    void resume();

    // Resets the director at the next frame and runs the application's launch hook again.
    void restart();

    // --- Scenes -----------------------------------------------------------------------------
    // Only when no scene runs yet; use replaceScene otherwise.
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    // Pops the top scene; popping the last one ends the director.
    void popScene();
    void popToRootScene();
    // Pops down to level scenes on the stack (0 ends the director).
    void popToSceneStackLevel(int level);
    void replaceScene(Scene* scene) override;
    ssize_t getSceneStackSize() const { return _scenesStack.size(); }
    // Whether the scene has a place still: on the stack, next to run, in a change asked for, or
    // what a transition there leads to.
    bool isSceneWanted(const Scene* scene) const override;
    void finishTransition(Scene* transition, Scene* incoming) override;

    // The node visited after the running scene is retained.
    void setNotificationNode(Node* node);

    // --- View and sizes ---------------------------------------------------------------------
    // Retained; the win size becomes the view's design resolution.
    void setOpenGLView(GLView* openGLView);
    // Without a view, the win size the director reports (480 x 320 until set).
    void setWinSize(const Size& size) override;
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // The pixels of pictures and texts per point, for what is made from now on (what was made
    // before keeps its size in points and its pixels): within kSmallestContentScale and
    // kLargestContentScale; anything else is refused with a log line. Below a quarter a label of
    // 24 points has its letters drawn 6 pixels high or less and stretched: digits and small
    // letters run together into grey blocks.
    void setContentScaleFactor(float scaleFactor);
    static constexpr float kSmallestContentScale = 1.f / 4;
    static constexpr float kLargestContentScale = 16;
    void setProjection(Projection projection);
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

    // --- Managers ---------------------------------------------------------------------------
    // Retained; the action manager's update moves to the new scheduler.
    void setScheduler(Scheduler* scheduler);
    void setActionManager(ActionManager* actionManager);
    void setEventDispatcher(EventDispatcher* dispatcher);
    Console* getConsole();

private:
    static Director* createInstance();

protected:
    Director();
    ~Director() override;

    void setNextScene();
    // The switch itself: the running scene leaves, the next one enters.
    void switchToNextScene();

    // A change asked for while changes wait (see the class comment); the scene is retained.
    struct SceneRequest {
        enum class Kind { Replace, Push, Pop, PopToLevel };
        Kind kind;
        Scene* scene;
        int level;
    };
    bool sceneChangesWait() const;
    // Makes the change now, or keeps it for later when changes wait.
    void changeScenes(const SceneRequest& request);
    void makeSceneChange(const SceneRequest& request);
    // Makes the changes that waited, in order, with those their handlers ask for after them.
    void applySceneRequests();
    void replaceTop(Scene* scene);
    void pushTop(Scene* scene);
    void popTop();
    void popToLevel(int level);
    // The scene at the top of the stack runs from the next frame (nothing changes when it runs).
    void runTopNext();
    // A scene that lost its place (and the scenes it leads to, for a transition) exits if it
    // entered and is cleaned up, unless it runs or has a place still.
    void letGoOfScene(Scene* scene);
    // Every scene exits and is cleaned up; none is left anywhere.
    void endScenes();
    // Ends every scene and drops every schedule, action and listener.
    void reset();
    void purgeDirector();
    void restartDirector();
    void dispatchDirectorEvent(EventCustom* event);
    TextureCache* makeTextureCache() override;
    void scheduleActionManager();

    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    Console* _console = nullptr;

    bool _nextDeltaTimeZero = false;
    float _frameRate = 0;
    float _secondsPerFrame = 0;

    Scene* _nextScene = nullptr;
    std::vector<SceneRequest> _sceneRequests;
    bool _changingScenes = false;  // a change is being made: its handlers' requests wait
    Vector<Scene*> _scenesStack;

    Color4F _clearColor = Color4F(0, 0, 0, 0);
    bool _displayStats = false;
    Node* _statsNode = nullptr;  // retained while the stats show
    float _statsAge = 0;         // seconds since the stats' texts were last written
    unsigned int _lastDrawCalls = 0;
    void showStats();
};

} // namespace tavik2d
