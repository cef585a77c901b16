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

class TransitionScene : public Scene {
public:
    TV_CREATE_FUNC(TransitionScene)
};

class TransitionRotoZoom : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionRotoZoom)
};

class TransitionJumpZoom : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionJumpZoom)
};

class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionMoveInL)
};

class TransitionMoveInR : public TransitionMoveInL {
public:
    TV_CREATE_FUNC(TransitionMoveInR)
};

class TransitionMoveInT : public TransitionMoveInL {
public:
    TV_CREATE_FUNC(TransitionMoveInT)
};

class TransitionMoveInB : public TransitionMoveInL {
public:
    TV_CREATE_FUNC(TransitionMoveInB)
};

class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionSlideInL)
};

class TransitionSlideInR : public TransitionSlideInL {
public:
    TV_CREATE_FUNC(TransitionSlideInR)
};

class TransitionSlideInB : public TransitionSlideInL {
public:
    TV_CREATE_FUNC(TransitionSlideInB)
};

class TransitionSlideInT : public TransitionSlideInL {
public:
    TV_CREATE_FUNC(TransitionSlideInT)
};

class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionShrinkGrow)
};

class TransitionSceneOriented : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionSceneOriented)
};

class TransitionFlipX : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionFlipX)
};

class TransitionFlipY : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionFlipY)
};

class TransitionFlipAngular : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionFlipAngular)
};

class TransitionZoomFlipX : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionZoomFlipX)
};

class TransitionZoomFlipY : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionZoomFlipY)
};

class TransitionZoomFlipAngular : public TransitionSceneOriented {
public:
    TV_CREATE_FUNC(TransitionZoomFlipAngular)
};

class TransitionFade : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionFade)
};

class TransitionCrossFade : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionCrossFade)
};

class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionTurnOffTiles)
};

class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionSplitCols)
};

class TransitionSplitRows : public TransitionSplitCols {
public:
    TV_CREATE_FUNC(TransitionSplitRows)
};

class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
public:
    TV_CREATE_FUNC(TransitionFadeTR)
};

class TransitionFadeBL : public TransitionFadeTR {
public:
    TV_CREATE_FUNC(TransitionFadeBL)
};

class TransitionFadeUp : public TransitionFadeTR {
public:
    TV_CREATE_FUNC(TransitionFadeUp)
};

class TransitionFadeDown : public TransitionFadeTR {
public:
    TV_CREATE_FUNC(TransitionFadeDown)
};

class TransitionPageTurn : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionPageTurn)
};

class TransitionProgress : public TransitionScene {
public:
    TV_CREATE_FUNC(TransitionProgress)
};

class TransitionProgressRadialCCW : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressRadialCCW)
};

class TransitionProgressRadialCW : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressRadialCW)
};

class TransitionProgressHorizontal : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressHorizontal)
};

class TransitionProgressVertical : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressVertical)
};

class TransitionProgressInOut : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressInOut)
};

class TransitionProgressOutIn : public TransitionProgress {
public:
    TV_CREATE_FUNC(TransitionProgressOutIn)
};

} // namespace tavik2d
