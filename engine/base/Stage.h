// The stage: what the running engine offers the layers under the director (sizes, the managers,
// the running scene, the matrix stacks) without naming the director itself.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"

#include <vector>

namespace tavik2d {

class ActionManager;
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

// The director derives from the stage and keeps its state here, so that a node, a texture or the
// GL view reads the win size or finds the scheduler with one load and an inline call, and the
// engine's folders below the director need not include it. There is one stage, the director; the
// first Stage::get() starts it when none runs yet.
class Stage : public Ref {
public:
    enum class Projection { _2D, _3D, CUSTOM, DEFAULT = _3D };

    // The director, started on first use.
    static Stage* get() { return _shared ? _shared : start(); }
    // The director if there is one (none is started).
    static Stage* getIfAny() { return _shared; }
    // What get() calls to start the director; the director sets it.
    static void setStarter(Stage* (*starter)()) { _starter = starter; }

    // --- Frames -----------------------------------------------------------------------------
    // Advances the engine by one frame of dt seconds.
    virtual void stepFrame(float dt) = 0;
    // One frame of the animation interval (nothing while the animation is stopped).
    void mainLoop();
    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getAnimationInterval() const { return _animationInterval; }
    // Seconds between frames, from a thousandth to a second; another value is refused with a
    // log line.
    void setAnimationInterval(float interval);
    static constexpr float kShortestAnimationInterval = 0.001f;
    static constexpr float kLongestAnimationInterval = 1.0f;
    bool isAnimationRunning() const { return !_invalid; }
    bool isPaused() const { return _paused; }
    // Marks the loop to stop: at the next frame the scenes exit and the view is closed.
    void end();
    bool isEndRequested() const { return _purgeDirectorInNextLoop; }
    // True once the frame after end() has run.
    bool hasEnded() const { return _ended; }

    // --- Scenes -----------------------------------------------------------------------------
    Scene* getRunningScene() const { return _runningScene; }
    virtual void replaceScene(Scene* scene) = 0;
    // Whether the scene that left the running scene's place was to be cleaned up: it had no place
    // left on the stack.
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    // Whether the scene has a place still (on the stack, next to run, in a change asked for): a
    // scene that leaves a transition is cleaned up only when it has none.
    virtual bool isSceneWanted(const Scene* scene) const = 0;
    // A transition that ends hands its place over to its incoming scene, which runs from the next
    // frame; the changes asked for while it ran follow that.
    virtual void finishTransition(Scene* transition, Scene* incoming) = 0;
    // A node visited after the running scene, outside the scene stack.
    Node* getNotificationNode() const { return _notificationNode; }

    // --- View and sizes ---------------------------------------------------------------------
    GLView* getOpenGLView() const { return _openGLView; }
    // Without a view, the win size reported (480 x 320 until set).
    virtual void setWinSize(const Size& size) = 0;
    const Size& getWinSize() const { return _winSizeInPoints; }
    // View coordinates (y down) to GL coordinates (y up) and back.
    Vec2 convertToGL(const Vec2& point) const;
    Vec2 convertToUI(const Vec2& point) const;
    // The eye distance at which a 60 degree field of view shows the whole win height.
    float getZEye() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    Projection getProjection() const { return _projection; }
    // Counts the projection changes (a new projection, a new win size): what the scenes' default
    // cameras follow.
    unsigned int getProjectionGeneration() const { return _projectionGeneration; }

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
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    // Made on first use.
    TextureCache* getTextureCache() { return _textureCache ? _textureCache : makeTextureCache(); }
    // The renderer that the frame's visits fill and, when a GL view is set, draws.
    Renderer* getRenderer() const { return _renderer; }

protected:
    Stage() = default;
    ~Stage() override = default;

    virtual TextureCache* makeTextureCache() = 0;
    std::vector<Mat4>& stackFor(MATRIX_STACK_TYPE type);

    static Stage* _shared;  // the stage get() gives

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    TextureCache* _textureCache = nullptr;
    GLView* _openGLView = nullptr;
    Renderer* _renderer = nullptr;

    float _deltaTime = 0;
    float _animationInterval = 1.f / 60;
    float _oldAnimationInterval = 1.f / 60;
    unsigned int _totalFrames = 0;
    bool _invalid = false;
    bool _paused = false;
    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;
    bool _ended = false;

    Scene* _runningScene = nullptr;
    bool _sendCleanupToScene = false;
    Node* _notificationNode = nullptr;

    Size _winSizeInPoints = Size(480, 320);
    float _contentScaleFactor = 1;
    Projection _projection = Projection::DEFAULT;
    unsigned int _projectionGeneration = 0;

    std::vector<Mat4> _modelViewStack;
    std::vector<Mat4> _projectionStack;
    std::vector<Mat4> _textureStack;

private:
    static Stage* start();
    static Stage* (*_starter)();
};

} // namespace tavik2d
