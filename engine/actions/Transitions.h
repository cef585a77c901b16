// Scene transitions.
#pragma once

#include "engine/2d/Scene.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ActionInterval;
class LayerColor;
class NodeGrid;
class ProgressTimer;

// The easing hook of the transitions that move or fade whole scenes. Not reference-counted: it
// is an interface mixed into those transitions.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    // The action the transition runs, wrapped in the transition's easing (the action itself
    // when the transition adds none).
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) { return action; }
};

// A scene that stands between the running scene and the next one for a duration, then makes
// the director run the next one (the outgoing scene's exit transition starts as the transition
// enters; the incoming scene enters with it and its enter transition finishes when the
// transition is done). The plain transition draws both scenes as they are; the others move,
// turn, scale, fade, clip or break them up on the way, and every scene is back in its plain
// place, shape and visibility when the transition finishes.
class TransitionScene : public Scene {
public:
    enum class Orientation { LEFT_OVER = 0, RIGHT_OVER = 1, UP_OVER = 0, DOWN_OVER = 1 };

    TV_CREATE_FUNC(TransitionScene)
    static TransitionScene* create(float t, Scene* scene);
    TransitionScene();
    ~TransitionScene() override;

    // False for a null scene or the running scene itself, and (logged) when the incoming or the
    // running scene is the transition or holds it: the transition counts as an ancestor of the
    // scenes it shows (Node::isSelfOrAncestorOf), so nor can it or an ancestor of it be added
    // under them later.
    virtual bool initWithDuration(float t, Scene* scene);
    float getDuration() const { return _duration; }
    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    // Ends the transition: the director runs the incoming scene from the next frame.
    void finish();
    // A script may clean the transition up, or unschedule its callbacks, while it shows: its end
    // would never come, and input would wait for it for good. The director calls this once a
    // frame; a transition whose end is no longer scheduled (paused is still scheduled) ends now.
    void endIfStalled();
    bool isFinished() const { return _finished; }
    // Leaves scene instead of the one that ran when the transition was made: a transition asked
    // for while another one ran starts from the scene that one led to. Not once it runs, nor a
    // scene that holds the transition.
    void leaveFrom(Scene* scene);
    // Hides the outgoing scene and shows the incoming one.
    void hideOutShowIn();

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    // What entering does for every transition: the scene enters, the outgoing scene starts to
    // leave and the incoming one enters, and the transition's end is timed. False when the
    // transition has no scenes (made with "new", or its set-up failed): then it only enters as
    // a plain scene, and the look a subclass would start has nothing to work on.
    bool enterScenes();
    // Frame-stepped looks: once startSteps was called, step gets the elapsed part of the duration
    // (0 to 1) each frame until the transition finishes.
    void startSteps();
    virtual void step(float progress) { (void)progress; }
    // Draws a scene through a node grid instead of drawing it directly: the grid, or a node that
    // draws it (a clip around it), takes the scene's place in the drawing order while its target
    // is that scene. Both run with the transition and are dropped when it finishes.
    void setSceneProxy(Node* drawn, NodeGrid* holder);
    // A node grid over the whole view with the scene as its target.
    static NodeGrid* gridOver(Scene* scene);
    NodeGrid* getProxyHolder() const { return _proxyHolder; }

    template <class T>
    static T* createTransition(float t, Scene* scene) {
        T* transition = new (std::nothrow) T();
        if (transition && transition->initWithDuration(t, scene)) {
            transition->autorelease();
            return transition;
        }
        delete transition;
        return nullptr;
    }
    // Puts scene (or none) in _inScene's or _outScene's place.
    void showScene(Scene*& slot, Scene* scene);
    // Orders the scenes for drawing: the incoming one on top unless overridden.
    virtual void sceneOrder() { _isInSceneOnTop = true; }

    // Retained, and the transition is among each one's showing transitions (showScene).
    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0;
    bool _isInSceneOnTop = true;
    bool _isSendCleanupToScene = false;
    bool _finished = false;

private:
    void dropSceneProxy();
    // Each frame from the start: the steps, and the end once the duration has run.
    void tick(float dt);

    Node* _proxy = nullptr;             // retained
    NodeGrid* _proxyHolder = nullptr;   // retained
    float _elapsed = 0;                 // below 0 until the first frame after the start
    bool _stepping = false;
};

// The outgoing scene spins away to nothing in the first half; the incoming one spins back in.
class TransitionRotoZoom : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionRotoZoom)
    static TransitionRotoZoom* create(float t, Scene* scene) { return createTransition<TransitionRotoZoom>(t, scene); }
    void onEnter() override;

protected:
    void step(float progress) override;
};

// The outgoing scene shrinks to half and jumps out to the left; the incoming one jumps in from the
// right at half size and grows.
class TransitionJumpZoom : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionJumpZoom)
    static TransitionJumpZoom* create(float t, Scene* scene) { return createTransition<TransitionJumpZoom>(t, scene); }
    void onEnter() override;

protected:
    void step(float progress) override;
};

class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionMoveInL)
    static TransitionMoveInL* create(float t, Scene* scene) { return createTransition<TransitionMoveInL>(t, scene); }
    // The move of the incoming scene to the origin over the duration.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    // Places the incoming scene where it moves in from: the left.
    virtual void initScenes();
};

class TransitionMoveInR : public TransitionMoveInL {
public:
    TV_CREATE_FUNC(TransitionMoveInR)
    static TransitionMoveInR* create(float t, Scene* scene) { return createTransition<TransitionMoveInR>(t, scene); }

protected:
    // From the right.
    void initScenes() override;
};

class TransitionMoveInT : public TransitionMoveInL {
public:
    TV_CREATE_FUNC(TransitionMoveInT)
    static TransitionMoveInT* create(float t, Scene* scene) { return createTransition<TransitionMoveInT>(t, scene); }

protected:
    // From the top.
    void initScenes() override;
};

class TransitionMoveInB : public TransitionMoveInL {
public:
    TV_CREATE_FUNC(TransitionMoveInB)
    static TransitionMoveInB* create(float t, Scene* scene) { return createTransition<TransitionMoveInB>(t, scene); }

protected:
    // From the bottom.
    void initScenes() override;
};

class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionSlideInL)
    static TransitionSlideInL* create(float t, Scene* scene) { return createTransition<TransitionSlideInL>(t, scene); }
    // The move that both scenes make: one view's width (or height) towards where the outgoing
    // scene leaves.
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;

protected:
    // Places the incoming scene beside the view: on the left.
    virtual void initScenes();
    // The outgoing scene is drawn over the incoming one.
    void sceneOrder() override { _isInSceneOnTop = false; }
};

class TransitionSlideInR : public TransitionSlideInL {
public:
    TV_CREATE_FUNC(TransitionSlideInR)
    static TransitionSlideInR* create(float t, Scene* scene) { return createTransition<TransitionSlideInR>(t, scene); }
    ActionInterval* action() override;

protected:
    // On the right.
    void initScenes() override;
    void sceneOrder() override { _isInSceneOnTop = true; }
};

class TransitionSlideInB : public TransitionSlideInL {
public:
    TV_CREATE_FUNC(TransitionSlideInB)
    static TransitionSlideInB* create(float t, Scene* scene) { return createTransition<TransitionSlideInB>(t, scene); }
    ActionInterval* action() override;

protected:
    // On the bottom.
    void initScenes() override;
    void sceneOrder() override { _isInSceneOnTop = true; }
};

class TransitionSlideInT : public TransitionSlideInL {
public:
    TV_CREATE_FUNC(TransitionSlideInT)
    static TransitionSlideInT* create(float t, Scene* scene) { return createTransition<TransitionSlideInT>(t, scene); }
    ActionInterval* action() override;

protected:
    // On the top.
    void initScenes() override;
    void sceneOrder() override { _isInSceneOnTop = true; }
};

// The outgoing scene shrinks away while the incoming one grows.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionShrinkGrow)
    static TransitionShrinkGrow* create(float t, Scene* scene) { return createTransition<TransitionShrinkGrow>(t, scene); }
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
};

class TransitionSceneOriented : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionSceneOriented)
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);
    using TransitionScene::initWithDuration;
    bool initWithDuration(float t, Scene* scene, Orientation orientation);
    Orientation getOrientation() const { return _orientation; }

protected:
    // The flips: the outgoing scene turns edge-on in the first half, the incoming one turns in
    // from edge-on in the second; around the vertical axis, the horizontal one or both, and
    // zooming out and back in on the way when zoom is set.
    void flip(float progress, bool aroundVertical, bool aroundHorizontal, bool zoom);
    Orientation _orientation = Orientation::LEFT_OVER;
};

class TransitionFlipX : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionFlipX)
    static TransitionFlipX* create(float t, Scene* scene) { return createTransition<TransitionFlipX>(t, scene); }
    static TransitionFlipX* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionFlipX>([&](TransitionFlipX* s) { return s->initWithDuration(t, scene, orientation); });
    }
    void onEnter() override {
        if (enterScenes()) startSteps();
    }

protected:
    void step(float progress) override { flip(progress, true, false, false); }
};

class TransitionFlipY : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionFlipY)
    static TransitionFlipY* create(float t, Scene* scene) { return createTransition<TransitionFlipY>(t, scene); }
    static TransitionFlipY* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionFlipY>([&](TransitionFlipY* s) { return s->initWithDuration(t, scene, orientation); });
    }
    void onEnter() override {
        if (enterScenes()) startSteps();
    }

protected:
    void step(float progress) override { flip(progress, false, true, false); }
};

class TransitionFlipAngular : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionFlipAngular)
    static TransitionFlipAngular* create(float t, Scene* scene) { return createTransition<TransitionFlipAngular>(t, scene); }
    static TransitionFlipAngular* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionFlipAngular>([&](TransitionFlipAngular* s) { return s->initWithDuration(t, scene, orientation); });
    }
    void onEnter() override {
        if (enterScenes()) startSteps();
    }

protected:
    void step(float progress) override { flip(progress, true, true, false); }
};

class TransitionZoomFlipX : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionZoomFlipX)
    static TransitionZoomFlipX* create(float t, Scene* scene) { return createTransition<TransitionZoomFlipX>(t, scene); }
    static TransitionZoomFlipX* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionZoomFlipX>([&](TransitionZoomFlipX* s) { return s->initWithDuration(t, scene, orientation); });
    }
    void onEnter() override {
        if (enterScenes()) startSteps();
    }

protected:
    void step(float progress) override { flip(progress, true, false, true); }
};

class TransitionZoomFlipY : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionZoomFlipY)
    static TransitionZoomFlipY* create(float t, Scene* scene) { return createTransition<TransitionZoomFlipY>(t, scene); }
    static TransitionZoomFlipY* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionZoomFlipY>([&](TransitionZoomFlipY* s) { return s->initWithDuration(t, scene, orientation); });
    }
    void onEnter() override {
        if (enterScenes()) startSteps();
    }

protected:
    void step(float progress) override { flip(progress, false, true, true); }
};

class TransitionZoomFlipAngular : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionZoomFlipAngular)
    static TransitionZoomFlipAngular* create(float t, Scene* scene) { return createTransition<TransitionZoomFlipAngular>(t, scene); }
    static TransitionZoomFlipAngular* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionZoomFlipAngular>([&](TransitionZoomFlipAngular* s) { return s->initWithDuration(t, scene, orientation); });
    }
    void onEnter() override {
        if (enterScenes()) startSteps();
    }

protected:
    void step(float progress) override { flip(progress, true, true, true); }
};

class TransitionFade : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionFade)
    static TransitionFade* create(float t, Scene* scene) { return createTransition<TransitionFade>(t, scene); }
    static TransitionFade* create(float t, Scene* scene, const Color3B& color);
    using TransitionScene::initWithDuration;
    bool initWithDuration(float t, Scene* scene, const Color3B& color);
    const Color3B& getFadeColor() const { return _fadeColor; }
    // The fade colour covers the outgoing scene in the first half and uncovers the incoming one
    // in the second.
    void onEnter() override;
    void onExit() override;
    ~TransitionFade() override;

protected:
    void step(float progress) override;
    Color3B _fadeColor = Color3B::BLACK;
    LayerColor* _layer = nullptr;  // retained
};

class TransitionCrossFade : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionCrossFade)
    static TransitionCrossFade* create(float t, Scene* scene) { return createTransition<TransitionCrossFade>(t, scene); }
    // The outgoing scene, drawn on top, fades out over the incoming one.
    void onEnter() override;

protected:
    void sceneOrder() override { _isInSceneOnTop = false; }
    void step(float progress) override;
};

class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionTurnOffTiles)
    static TransitionTurnOffTiles* create(float t, Scene* scene) { return createTransition<TransitionTurnOffTiles>(t, scene); }
    // The outgoing scene's tiles turn off in random order over the incoming one.
    void onEnter() override;

protected:
    void sceneOrder() override { _isInSceneOnTop = false; }
};

class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionSplitCols)
    static TransitionSplitCols* create(float t, Scene* scene) { return createTransition<TransitionSplitCols>(t, scene); }
    // The split of the picture into three columns, over half the duration: the outgoing scene
    // splits away, then the incoming one comes together (the split played backwards).
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void onEnter() override;
};

class TransitionSplitRows : public TransitionSplitCols {
public:
    TV_CREATE_FUNC(TransitionSplitRows)
    static TransitionSplitRows* create(float t, Scene* scene) { return createTransition<TransitionSplitRows>(t, scene); }
    // In rows.
    ActionInterval* action() override;
};

class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionFadeTR)
    static TransitionFadeTR* create(float t, Scene* scene) { return createTransition<TransitionFadeTR>(t, scene); }
    // The tiles of the outgoing scene fade out over the duration, from the bottom left corner
    // to the top right (the others: from the top right, from the bottom up, from the top down),
    // uncovering the incoming scene.
    virtual ActionInterval* actionWithSize(const Size& size);
    void onEnter() override;

protected:
    void sceneOrder() override { _isInSceneOnTop = false; }
};

class TransitionFadeBL : public TransitionFadeTR {
public:
    TV_CREATE_FUNC(TransitionFadeBL)
    static TransitionFadeBL* create(float t, Scene* scene) { return createTransition<TransitionFadeBL>(t, scene); }
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeUp : public TransitionFadeTR {
public:
    TV_CREATE_FUNC(TransitionFadeUp)
    static TransitionFadeUp* create(float t, Scene* scene) { return createTransition<TransitionFadeUp>(t, scene); }
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeDown : public TransitionFadeTR {
public:
    TV_CREATE_FUNC(TransitionFadeDown)
    static TransitionFadeDown* create(float t, Scene* scene) { return createTransition<TransitionFadeDown>(t, scene); }
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionPageTurn : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionPageTurn)
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);
    using TransitionScene::initWithDuration;
    bool initWithDuration(float t, Scene* scene, bool backwards);
    bool isBackwards() const { return _back; }
    // The page turn over the duration for a grid of the given size: the outgoing scene turns
    // away like a page; backwards, the incoming one turns back in over the outgoing one.
    ActionInterval* actionWithSize(const Size& vector);
    void onEnter() override;

protected:
    void sceneOrder() override { _isInSceneOnTop = _back; }
    bool _back = true;
};

// The progress transitions: one scene is shown through a progress timer's shape over the whole
// view, the outgoing one as it shrinks away (radially, to one side, to the centre) or the
// incoming one as it grows. The plain one hands over without a shape.
class TransitionProgress : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionProgress)
    static TransitionProgress* create(float t, Scene* scene) { return createTransition<TransitionProgress>(t, scene); }
    ~TransitionProgress() override;
    void onEnter() override;

protected:
    // Shapes the timer; false for no shape.
    virtual bool setUpTimer(ProgressTimer* timer) { (void)timer; return false; }
    // The incoming scene grows through the shape instead of the outgoing one shrinking.
    virtual bool growsIn() const { return false; }
    void step(float progress) override;
    ProgressTimer* _timer = nullptr;  // retained
};

class TransitionProgressRadialCCW : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressRadialCCW)
    static TransitionProgressRadialCCW* create(float t, Scene* scene) { return createTransition<TransitionProgressRadialCCW>(t, scene); }

protected:
    bool setUpTimer(ProgressTimer* timer) override;
    void sceneOrder() override { _isInSceneOnTop = false; }
};

class TransitionProgressRadialCW : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressRadialCW)
    static TransitionProgressRadialCW* create(float t, Scene* scene) { return createTransition<TransitionProgressRadialCW>(t, scene); }

protected:
    bool setUpTimer(ProgressTimer* timer) override;
    void sceneOrder() override { _isInSceneOnTop = false; }
};

class TransitionProgressHorizontal : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressHorizontal)
    static TransitionProgressHorizontal* create(float t, Scene* scene) { return createTransition<TransitionProgressHorizontal>(t, scene); }

protected:
    bool setUpTimer(ProgressTimer* timer) override;
    void sceneOrder() override { _isInSceneOnTop = false; }
};

class TransitionProgressVertical : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressVertical)
    static TransitionProgressVertical* create(float t, Scene* scene) { return createTransition<TransitionProgressVertical>(t, scene); }

protected:
    bool setUpTimer(ProgressTimer* timer) override;
    void sceneOrder() override { _isInSceneOnTop = false; }
};

class TransitionProgressInOut : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressInOut)
    static TransitionProgressInOut* create(float t, Scene* scene) { return createTransition<TransitionProgressInOut>(t, scene); }

protected:
    bool setUpTimer(ProgressTimer* timer) override;
    bool growsIn() const override { return true; }
    void sceneOrder() override { _isInSceneOnTop = true; }
};

class TransitionProgressOutIn : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressOutIn)
    static TransitionProgressOutIn* create(float t, Scene* scene) { return createTransition<TransitionProgressOutIn>(t, scene); }

protected:
    bool setUpTimer(ProgressTimer* timer) override;
    void sceneOrder() override { _isInSceneOnTop = false; }
};

} // namespace tavik2d
