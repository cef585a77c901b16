// Scene transitions.
#pragma once

#include "engine/2d/Scene.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ActionInterval;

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
// the director run the next one. The stand-in shows no effect: both scenes keep their looks
// and only the timing and the scene life cycle are those of a transition (the outgoing scene's
// exit transition starts as the transition enters; the incoming scene enters with it and its
// enter transition finishes when the transition is done).
class TransitionScene : public Scene {
public:
    enum class Orientation { LEFT_OVER = 0, RIGHT_OVER = 1, UP_OVER = 0, DOWN_OVER = 1 };

    TV_CREATE_FUNC(TransitionScene)
    static TransitionScene* create(float t, Scene* scene);
    TransitionScene();
    ~TransitionScene() override;

    // False for a null scene or the running scene itself.
    virtual bool initWithDuration(float t, Scene* scene);
    float getDuration() const { return _duration; }
    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    // Ends the transition: the director runs the incoming scene from the next frame.
    void finish();
    // Hides the outgoing scene and shows the incoming one.
    void hideOutShowIn();

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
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
    // Orders the scenes for drawing: the incoming one on top unless overridden.
    virtual void sceneOrder() { _isInSceneOnTop = true; }

    Scene* _inScene = nullptr;   // retained
    Scene* _outScene = nullptr;  // retained
    float _duration = 0;
    bool _isInSceneOnTop = true;
    bool _isSendCleanupToScene = false;
    bool _finished = false;
};

class TransitionRotoZoom : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionRotoZoom)
    static TransitionRotoZoom* create(float t, Scene* scene) { return createTransition<TransitionRotoZoom>(t, scene); }
};

class TransitionJumpZoom : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionJumpZoom)
    static TransitionJumpZoom* create(float t, Scene* scene) { return createTransition<TransitionJumpZoom>(t, scene); }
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

class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionShrinkGrow)
    static TransitionShrinkGrow* create(float t, Scene* scene) { return createTransition<TransitionShrinkGrow>(t, scene); }
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
};

class TransitionSceneOriented : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionSceneOriented)
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);
    using TransitionScene::initWithDuration;
    bool initWithDuration(float t, Scene* scene, Orientation orientation);
    Orientation getOrientation() const { return _orientation; }

protected:
    Orientation _orientation = Orientation::LEFT_OVER;
};

class TransitionFlipX : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionFlipX)
    static TransitionFlipX* create(float t, Scene* scene) { return createTransition<TransitionFlipX>(t, scene); }
    static TransitionFlipX* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionFlipX>([&](TransitionFlipX* s) { return s->initWithDuration(t, scene, orientation); });
    }
};

class TransitionFlipY : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionFlipY)
    static TransitionFlipY* create(float t, Scene* scene) { return createTransition<TransitionFlipY>(t, scene); }
    static TransitionFlipY* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionFlipY>([&](TransitionFlipY* s) { return s->initWithDuration(t, scene, orientation); });
    }
};

class TransitionFlipAngular : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionFlipAngular)
    static TransitionFlipAngular* create(float t, Scene* scene) { return createTransition<TransitionFlipAngular>(t, scene); }
    static TransitionFlipAngular* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionFlipAngular>([&](TransitionFlipAngular* s) { return s->initWithDuration(t, scene, orientation); });
    }
};

class TransitionZoomFlipX : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionZoomFlipX)
    static TransitionZoomFlipX* create(float t, Scene* scene) { return createTransition<TransitionZoomFlipX>(t, scene); }
    static TransitionZoomFlipX* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionZoomFlipX>([&](TransitionZoomFlipX* s) { return s->initWithDuration(t, scene, orientation); });
    }
};

class TransitionZoomFlipY : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionZoomFlipY)
    static TransitionZoomFlipY* create(float t, Scene* scene) { return createTransition<TransitionZoomFlipY>(t, scene); }
    static TransitionZoomFlipY* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionZoomFlipY>([&](TransitionZoomFlipY* s) { return s->initWithDuration(t, scene, orientation); });
    }
};

class TransitionZoomFlipAngular : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionZoomFlipAngular)
    static TransitionZoomFlipAngular* create(float t, Scene* scene) { return createTransition<TransitionZoomFlipAngular>(t, scene); }
    static TransitionZoomFlipAngular* create(float t, Scene* scene, Orientation orientation) {
        return createWith<TransitionZoomFlipAngular>([&](TransitionZoomFlipAngular* s) { return s->initWithDuration(t, scene, orientation); });
    }
};

class TransitionFade : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionFade)
    static TransitionFade* create(float t, Scene* scene) { return createTransition<TransitionFade>(t, scene); }
    static TransitionFade* create(float t, Scene* scene, const Color3B& color);
    using TransitionScene::initWithDuration;
    bool initWithDuration(float t, Scene* scene, const Color3B& color);
    const Color3B& getFadeColor() const { return _fadeColor; }

protected:
    Color3B _fadeColor = Color3B::BLACK;
};

class TransitionCrossFade : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionCrossFade)
    static TransitionCrossFade* create(float t, Scene* scene) { return createTransition<TransitionCrossFade>(t, scene); }
};

class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionTurnOffTiles)
    static TransitionTurnOffTiles* create(float t, Scene* scene) { return createTransition<TransitionTurnOffTiles>(t, scene); }
};

class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionSplitCols)
    static TransitionSplitCols* create(float t, Scene* scene) { return createTransition<TransitionSplitCols>(t, scene); }
    // The split effect's timing: half the duration out, half back (no grid is drawn).
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
};

class TransitionSplitRows : public TransitionSplitCols {
public:
    TV_CREATE_FUNC(TransitionSplitRows)
    static TransitionSplitRows* create(float t, Scene* scene) { return createTransition<TransitionSplitRows>(t, scene); }
};

class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionFadeTR)
    static TransitionFadeTR* create(float t, Scene* scene) { return createTransition<TransitionFadeTR>(t, scene); }
    // The tile fade over the duration for a grid of the given size (no grid is drawn: the
    // action only keeps the time).
    virtual ActionInterval* actionWithSize(const Size& size);
};

class TransitionFadeBL : public TransitionFadeTR {
public:
    TV_CREATE_FUNC(TransitionFadeBL)
    static TransitionFadeBL* create(float t, Scene* scene) { return createTransition<TransitionFadeBL>(t, scene); }
};

class TransitionFadeUp : public TransitionFadeTR {
public:
    TV_CREATE_FUNC(TransitionFadeUp)
    static TransitionFadeUp* create(float t, Scene* scene) { return createTransition<TransitionFadeUp>(t, scene); }
};

class TransitionFadeDown : public TransitionFadeTR {
public:
    TV_CREATE_FUNC(TransitionFadeDown)
    static TransitionFadeDown* create(float t, Scene* scene) { return createTransition<TransitionFadeDown>(t, scene); }
};

class TransitionPageTurn : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionPageTurn)
    static TransitionPageTurn* create(float t, Scene* scene, bool backwards);
    using TransitionScene::initWithDuration;
    bool initWithDuration(float t, Scene* scene, bool backwards);
    bool isBackwards() const { return _back; }
    // The page turn over the duration for a grid of the given size (no grid is drawn).
    ActionInterval* actionWithSize(const Size& vector);

protected:
    bool _back = true;
};

class TransitionProgress : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionProgress)
    static TransitionProgress* create(float t, Scene* scene) { return createTransition<TransitionProgress>(t, scene); }
};

class TransitionProgressRadialCCW : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressRadialCCW)
    static TransitionProgressRadialCCW* create(float t, Scene* scene) { return createTransition<TransitionProgressRadialCCW>(t, scene); }
};

class TransitionProgressRadialCW : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressRadialCW)
    static TransitionProgressRadialCW* create(float t, Scene* scene) { return createTransition<TransitionProgressRadialCW>(t, scene); }
};

class TransitionProgressHorizontal : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressHorizontal)
    static TransitionProgressHorizontal* create(float t, Scene* scene) { return createTransition<TransitionProgressHorizontal>(t, scene); }
};

class TransitionProgressVertical : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressVertical)
    static TransitionProgressVertical* create(float t, Scene* scene) { return createTransition<TransitionProgressVertical>(t, scene); }
};

class TransitionProgressInOut : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressInOut)
    static TransitionProgressInOut* create(float t, Scene* scene) { return createTransition<TransitionProgressInOut>(t, scene); }
};

class TransitionProgressOutIn : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressOutIn)
    static TransitionProgressOutIn* create(float t, Scene* scene) { return createTransition<TransitionProgressOutIn>(t, scene); }
};

} // namespace tavik2d
