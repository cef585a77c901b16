// Scene transitions: the timed hand-over from the running scene to the next one.
#include "engine/actions/Transitions.h"

#include "engine/2d/ClippingNode.h"
#include "engine/2d/Grid.h"
#include "engine/2d/Layer.h"
#include "engine/2d/NodeGrid.h"
#include "engine/2d/ProgressTimer.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/GridActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tavik2d {

namespace {

const char* const kFinishKey = "tv_transition_finish";

// The tag of the actions a transition runs on its scenes, stopped when it finishes.
const int kSceneActionTag = 0x7a5e0001;

// A scene leaves a transition in its plain place and shape.
void restore(Scene* scene) {
    if (!scene) return;
    scene->stopActionByTag(kSceneActionTag);
    scene->setPosition(0, 0);
    scene->setScale(1.0f);
    scene->setRotation3D(Vec3::ZERO);
    scene->setRotation(0.0f);
    scene->setAnchorPoint(Vec2(0.5f, 0.5f));
}

// The grid size of the tile transitions: square tiles, twelve rows.
Size tileGridSize() {
    const Size& win = Stage::get()->getWinSize();
    const float aspect = win.height > 0 ? win.width / win.height : 1.f;
    return Size(std::max(1.f, std::round(12 * aspect)), 12);
}

void runOnScene(Scene* scene, ActionInterval* action) {
    if (!scene || !action) return;
    action->setTag(kSceneActionTag);
    scene->runAction(action);
}

} // namespace

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene() {
    dropSceneProxy();
    showScene(_inScene, nullptr);
    showScene(_outScene, nullptr);
}

void TransitionScene::showScene(Scene*& slot, Scene* scene) {
    if (scene) {
        scene->retain();  // first: it may be the scene the slot holds already, held by this alone
        scene->addShowingTransition(this);
    }
    Scene* old = slot;
    slot = scene;
    if (old) {
        old->removeShowingTransition(this);
        old->release();
    }
}

void TransitionScene::startSteps() {
    _stepping = true;
    step(0);
}

void TransitionScene::tick(float dt) {
    // The transition's time runs as its actions' does: its first frame takes none. That frame's
    // length is mostly the incoming scene's first drawing; counted, the transition ended before
    // its actions did, and the motion broke off with a jump.
    if (_elapsed < 0) {
        _elapsed = 0;
    } else if (std::isfinite(dt) && dt > 0) {
        _elapsed += dt;
    }
    if (_stepping) step(_duration > 0 ? std::min(1.f, _elapsed / _duration) : 1.f);
    if (_elapsed >= _duration) finish();
}

NodeGrid* TransitionScene::gridOver(Scene* scene) {
    NodeGrid* grid = NodeGrid::create();
    if (grid) grid->setTarget(scene);
    return grid;
}

void TransitionScene::setSceneProxy(Node* drawn, NodeGrid* holder) {
    dropSceneProxy();
    setRetained(_proxy, drawn);
    setRetained(_proxyHolder, holder);
    // The proxy's actions run with the transition.
    if (_proxy && isRunning()) _proxy->onEnter();
}

void TransitionScene::dropSceneProxy() {
    if (_proxy && _proxy->isRunning()) {
        _proxy->onExitTransitionDidStart();
        _proxy->onExit();
    }
    if (_proxy) _proxy->cleanup();
    safeRelease(_proxy);
    safeRelease(_proxyHolder);
}

TransitionScene* TransitionScene::create(float t, Scene* scene) {
    return createTransition<TransitionScene>(t, scene);
}

bool TransitionScene::initWithDuration(float t, Scene* scene) {
    if (!scene) {
        log("TransitionScene: the incoming scene is null");
        return false;
    }
    if (!Scene::init()) return false;
    Scene* outScene = Stage::get()->getRunningScene();
    if (outScene == scene) {
        log("TransitionScene: the incoming scene is the running scene");
        return false;
    }
    // A transition that showed itself, or a scene that holds it (as a node of its tree, or in
    // the scenes of a transition there), would visit, enter and leave itself for ever: it counts
    // as an ancestor of the scenes it shows.
    if (scene->isSelfOrAncestorOf(this) || (outScene && outScene->isSelfOrAncestorOf(this))) {
        log("TransitionScene: a transition cannot show itself or a scene that holds it");
        return false;
    }
    // A time that is no finite count of seconds would never run out (+inf), so every later scene
    // change would wait behind it; such a transition hands over at once, as one of no time does.
    if (!(t >= 0 && std::isfinite(t))) {
        log("TransitionScene: a duration of %g seconds is taken as 0: the transition ends at once", static_cast<double>(t));
        t = 0;
    }
    _duration = t;
    showScene(_inScene, scene);
    // Without a running scene the transition starts from an empty one.
    showScene(_outScene, outScene ? outScene : Scene::create());
    _finished = false;
    sceneOrder();
    return true;
}

void TransitionScene::leaveFrom(Scene* scene) {
    if (!scene || scene == _outScene || scene == _inScene || isRunning() || scene->isSelfOrAncestorOf(this)) return;
    showScene(_outScene, scene);
}

void TransitionScene::onEnter() {
    enterScenes();
}

bool TransitionScene::enterScenes() {
    const KeepAlive self(this);  // enter handlers may drop the transition's last other reference
    Scene::onEnter();
    if (!_inScene) return false;
    // A transition a script kept and shows again runs again, up to its own end: finished from
    // its last run, it would never hand over, and input and every later scene change would wait
    // for it for good.
    _finished = false;
    // Input waits until the new scene is in place; custom events keep flowing.
    if (eventDispatcher()) eventDispatcher()->setInputEnabled(false);
    _isSendCleanupToScene = Stage::get()->isSendCleanupToScene();
    if (_outScene) _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
    _elapsed = -1;
    schedule([this](float dt) { tick(dt); }, kFinishKey);
    return true;
}

void TransitionScene::hideOutShowIn() {
    if (_inScene) _inScene->setVisible(true);
    if (_outScene) _outScene->setVisible(false);
}

void TransitionScene::endIfStalled() {
    if (_finished || !_inScene || !isRunning() || isScheduled(kFinishKey)) return;
    finish();
}

void TransitionScene::finish() {
    if (_finished) return;
    _finished = true;
    // The director's stack may hold the transition alone: replacing it there drops it.
    retain();
    unschedule(kFinishKey);
    dropSceneProxy();
    restore(_inScene);
    restore(_outScene);
    hideOutShowIn();
    Stage::get()->finishTransition(this, _inScene);
    if (eventDispatcher()) eventDispatcher()->setInputEnabled(true);
    if (_outScene) _outScene->setVisible(true);
    release();
}

void TransitionScene::onExit() {
    const KeepAlive self(this);  // exit handlers may drop the transition's last other reference
    dropSceneProxy();
    Scene::onExit();
    if (eventDispatcher()) eventDispatcher()->setInputEnabled(true);
    if (_outScene && _outScene->isRunning()) _outScene->onExit();
    // The incoming scene stays: it is what the director runs now.
    if (_inScene) _inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
    retain();  // as in Scene::cleanup
    Scene::cleanup();
    // The scene left keeps its actions when a change asked for meanwhile wants it back.
    if (_isSendCleanupToScene && _outScene && !Stage::get()->isSceneWanted(_outScene)) _outScene->cleanup();
    release();
}

void TransitionScene::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Drawn by anything but its own cameras, it is drawn through them: each pass comes back here.
    if (!_inOwnPass && renderer) {
        Scene::visit(renderer, parentTransform, parentFlags);
        return;
    }
    if (!_visible) return;
    // The scenes are the transition's to draw: the cameras that draw it draw them, each scene
    // through its own cameras (see Scene::visit).
    if (isVisitableByVisitingCamera()) {
        Scene* first = _isInSceneOnTop ? _outScene : _inScene;
        Scene* second = _isInSceneOnTop ? _inScene : _outScene;
        for (Scene* scene : {first, second}) {
            if (!scene) continue;
            // A scene drawn through a proxy is drawn by the proxy, in the scene's place.
            if (_proxyHolder && _proxyHolder->getTarget() == scene) {
                if (_proxy) _proxy->visit(renderer, parentTransform, parentFlags);
            } else {
                scene->visit(renderer, parentTransform, parentFlags);
            }
        }
    }
    // The transition's own nodes (a fade's colour) draw over both scenes.
    Node::visit(renderer, parentTransform, parentFlags);
}

// ---------------------------------------------------------------------------------------------

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation) {
    return createWith<TransitionSceneOriented>(
        [&](TransitionSceneOriented* s) { return s->initWithDuration(t, scene, orientation); });
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation) {
    if (!TransitionScene::initWithDuration(t, scene)) return false;
    _orientation = orientation;
    return true;
}

TransitionFade* TransitionFade::create(float t, Scene* scene, const Color3B& color) {
    return createWith<TransitionFade>([&](TransitionFade* s) { return s->initWithDuration(t, scene, color); });
}

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(t, scene)) return false;
    _fadeColor = color;
    return true;
}

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards) {
    return createWith<TransitionPageTurn>(
        [&](TransitionPageTurn* s) { return s->initWithDuration(t, scene, backwards); });
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards) {
    if (!TransitionScene::initWithDuration(t, scene)) return false;
    _back = backwards;
    // The order follows the direction: the base ordered the scenes before it was known.
    sceneOrder();
    return true;
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector) {
    PageTurn3D* turn = PageTurn3D::create(_duration, vector);
    if (!turn) return nullptr;
    return _back ? static_cast<ActionInterval*>(ReverseTime::create(turn)) : turn;
}

void TransitionPageTurn::onEnter() {
    if (!enterScenes()) return;
    const Size& win = Stage::get()->getWinSize();
    const float aspect = win.height > 0 ? win.width / win.height : 1.f;
    const Size size = Size(std::max(1.f, std::round(16 * aspect)), 16);
    // Forwards the outgoing scene turns away; backwards the incoming one turns in over it.
    Scene* turning = _back ? _inScene : _outScene;
    NodeGrid* grid = gridOver(turning);
    setSceneProxy(grid, grid);
    if (grid) grid->runAction(actionWithSize(size));
}

// ---------------------------------------------------------------------------------------------
// Moving transitions: the scenes really move, so positions seen by scripts follow the effect.

ActionInterval* TransitionMoveInL::action() {
    return MoveTo::create(_duration, Vec2::ZERO);
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    return action ? EaseOut::create(action, 2.0f) : nullptr;
}

void TransitionMoveInL::onEnter() {
    if (!enterScenes()) return;
    initScenes();
    runOnScene(_inScene, easeActionWithAction(action()));
}

void TransitionMoveInL::initScenes() {
    _inScene->setPosition(-Stage::get()->getWinSize().width, 0);
}

void TransitionMoveInR::initScenes() {
    _inScene->setPosition(Stage::get()->getWinSize().width, 0);
}

void TransitionMoveInT::initScenes() {
    _inScene->setPosition(0, Stage::get()->getWinSize().height);
}

void TransitionMoveInB::initScenes() {
    _inScene->setPosition(0, -Stage::get()->getWinSize().height);
}

ActionInterval* TransitionSlideInL::action() {
    return MoveBy::create(_duration, Vec2(Stage::get()->getWinSize().width, 0));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return action ? EaseOut::create(action, 2.0f) : nullptr;
}

void TransitionSlideInL::onEnter() {
    if (!enterScenes()) return;
    initScenes();
    runOnScene(_inScene, easeActionWithAction(action()));
    runOnScene(_outScene, easeActionWithAction(action()));
}

void TransitionSlideInL::initScenes() {
    _inScene->setPosition(-Stage::get()->getWinSize().width, 0);
}

ActionInterval* TransitionSlideInR::action() {
    return MoveBy::create(_duration, Vec2(-Stage::get()->getWinSize().width, 0));
}

void TransitionSlideInR::initScenes() {
    _inScene->setPosition(Stage::get()->getWinSize().width, 0);
}

ActionInterval* TransitionSlideInT::action() {
    return MoveBy::create(_duration, Vec2(0, -Stage::get()->getWinSize().height));
}

void TransitionSlideInT::initScenes() {
    _inScene->setPosition(0, Stage::get()->getWinSize().height);
}

ActionInterval* TransitionSlideInB::action() {
    return MoveBy::create(_duration, Vec2(0, Stage::get()->getWinSize().height));
}

void TransitionSlideInB::initScenes() {
    _inScene->setPosition(0, -Stage::get()->getWinSize().height);
}

// ---------------------------------------------------------------------------------------------
// Scaled, turned and zoomed scenes, stepped frame by frame.

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return action ? EaseOut::create(action, 2.0f) : nullptr;
}

void TransitionShrinkGrow::onEnter() {
    if (!enterScenes()) return;
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));
    runOnScene(_inScene, easeActionWithAction(ScaleTo::create(_duration, 1.0f)));
    runOnScene(_outScene, easeActionWithAction(ScaleTo::create(_duration, 0.01f)));
}

void TransitionRotoZoom::onEnter() {
    if (!enterScenes()) return;
    startSteps();
}

void TransitionRotoZoom::step(float progress) {
    // Two turns while shrinking to nothing, then the same played back on the incoming scene.
    const bool firstHalf = progress < 0.5f;
    const float phase = firstHalf ? progress * 2 : 2 - progress * 2;
    Scene* moving = firstHalf ? _outScene : _inScene;
    _outScene->setVisible(firstHalf);
    _inScene->setVisible(!firstHalf);
    moving->setScale(std::max(0.001f, 1 - phase));
    moving->setRotation(720 * phase);
}

void TransitionJumpZoom::onEnter() {
    if (!enterScenes()) return;
    startSteps();
}

void TransitionJumpZoom::step(float progress) {
    const Size& win = Stage::get()->getWinSize();
    const float third = 1 / 3.0f;
    auto hop = [&](float t) { return std::sin(float(M_PI) * t) * win.height / 4; };
    if (progress < third) {
        _outScene->setScale(1 - 0.5f * progress / third);
        _outScene->setPosition(0, 0);
        _inScene->setScale(0.5f);
        _inScene->setPosition(win.width, 0);
    } else if (progress < 2 * third) {
        const float t = (progress - third) / third;
        _outScene->setScale(0.5f);
        _outScene->setPosition(-win.width * t, hop(t));
        _inScene->setScale(0.5f);
        _inScene->setPosition(win.width * (1 - t), hop(t));
    } else {
        _outScene->setPosition(-win.width, 0);
        _inScene->setPosition(0, 0);
        _inScene->setScale(0.5f + 0.5f * (progress - 2 * third) / third);
    }
}

void TransitionSceneOriented::flip(float progress, bool aroundVertical, bool aroundHorizontal, bool zoom) {
    const float direction = _orientation == Orientation::RIGHT_OVER ? -1.f : 1.f;
    const bool firstHalf = progress < 0.5f;
    // The outgoing scene turns from flat to edge-on, the incoming one on from edge-on to flat.
    const float angle = firstHalf ? 180 * progress : 180 * progress - 180;
    Scene* shown = firstHalf ? _outScene : _inScene;
    _outScene->setVisible(firstHalf);
    _inScene->setVisible(!firstHalf);
    const float turn = angle * direction;
    shown->setRotation3D(Vec3(aroundHorizontal ? turn : 0, aroundVertical ? turn : 0, 0));
    shown->setScale(zoom ? 1 - 0.5f * std::sin(float(M_PI) * progress) : 1.f);
}

// ---------------------------------------------------------------------------------------------
// Fades

TransitionFade::~TransitionFade() {
    safeRelease(_layer);
}

void TransitionFade::onEnter() {
    if (!enterScenes()) return;
    LayerColor* layer = LayerColor::create(Color4B(_fadeColor, 0));
    setRetained(_layer, layer);
    if (_layer) addChild(asPart(_layer), INT_MAX);
    _inScene->setVisible(false);
    startSteps();
}

void TransitionFade::onExit() {
    const KeepAlive self(this);
    if (_layer) _layer->removeFromParent();
    TransitionScene::onExit();
}

void TransitionFade::step(float progress) {
    // Opaque at half time, when the scenes change places under the colour.
    const float cover = progress < 0.5f ? progress * 2 : 2 - progress * 2;
    if (_layer) _layer->setOpacity(static_cast<uint8_t>(std::lround(255 * std::clamp(cover, 0.f, 1.f))));
    if (progress >= 0.5f) hideOutShowIn();
}

void TransitionCrossFade::onEnter() {
    if (!enterScenes()) return;
    // The outgoing scene is drawn into a frame buffer and blitted ever less opaque.
    NodeGrid* grid = gridOver(_outScene);
    Grid3D* plain = Grid3D::create(Size(1, 1));
    if (grid && plain) {
        grid->setGrid(plain);
        plain->setActive(true);
    }
    setSceneProxy(grid, grid);
    startSteps();
}

void TransitionCrossFade::step(float progress) {
    NodeGrid* grid = getProxyHolder();
    if (grid && grid->getGrid())
        grid->getGrid()->setBlitOpacity(static_cast<uint8_t>(std::lround(255 * (1 - progress))));
}

// ---------------------------------------------------------------------------------------------
// Tiles and splits: the scene drawn through a grid its action breaks up.

ActionInterval* TransitionSplitCols::action() {
    return SplitCols::create(_duration / 2.0f, 3);
}

ActionInterval* TransitionSplitRows::action() {
    return SplitRows::create(_duration / 2.0f, 3);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    return action ? EaseInOut::create(action, 3.0f) : nullptr;
}

void TransitionSplitCols::onEnter() {
    if (!enterScenes()) return;
    _inScene->setVisible(false);
    NodeGrid* grid = gridOver(_outScene);
    setSceneProxy(grid, grid);
    ActionInterval* split = action();
    if (!grid || !split) return;
    ActionInterval* back = split->reverse();
    CallFunc* swap = CallFunc::create([this, grid] {
        // The incoming scene comes together where the outgoing one went apart.
        grid->setTarget(_inScene);
        hideOutShowIn();
    });
    grid->runAction(Sequence::create({easeActionWithAction(split), swap, easeActionWithAction(back)}));
}

void TransitionTurnOffTiles::onEnter() {
    if (!enterScenes()) return;
    NodeGrid* grid = gridOver(_outScene);
    setSceneProxy(grid, grid);
    if (grid) grid->runAction(easeActionWithAction(TurnOffTiles::create(_duration, tileGridSize())));
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) {
    return FadeOutTRTiles::create(_duration, size);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size) {
    return FadeOutBLTiles::create(_duration, size);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size) {
    return FadeOutUpTiles::create(_duration, size);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size) {
    return FadeOutDownTiles::create(_duration, size);
}

void TransitionFadeTR::onEnter() {
    if (!enterScenes()) return;
    NodeGrid* grid = gridOver(_outScene);
    setSceneProxy(grid, grid);
    ActionInterval* fade = actionWithSize(tileGridSize());
    if (grid && fade) grid->runAction(easeActionWithAction(fade));
}

// ---------------------------------------------------------------------------------------------
// Progress: a scene seen through a timer's shape (a clip whose stencil is the timer).

TransitionProgress::~TransitionProgress() {
    safeRelease(_timer);
}

void TransitionProgress::onEnter() {
    if (!enterScenes()) return;
    const Size& win = Stage::get()->getWinSize();
    // A white texel stretched over the view: the timer's shape is all the stencil needs.
    Texture2D* white = new (std::nothrow) Texture2D();
    const unsigned char texel[4] = {255, 255, 255, 255};
    if (!white || !white->initWithData(texel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1))) {
        delete white;
        return;
    }
    white->autorelease();
    Sprite* sprite = Sprite::createWithTexture(white);
    ProgressTimer* timer = sprite ? ProgressTimer::create(sprite) : nullptr;
    if (!timer || !setUpTimer(timer)) return;
    timer->setAnchorPoint(Vec2::ZERO);
    timer->setPosition(Vec2::ZERO);
    timer->setScaleX(win.width);
    timer->setScaleY(win.height);
    setRetained(_timer, timer);
    Scene* shown = growsIn() ? _inScene : _outScene;
    ClippingNode* clip = ClippingNode::create(timer);
    NodeGrid* holder = gridOver(shown);  // no grid: it only draws its target, inside the clip
    if (!clip || !holder) return;
    clip->addChild(Node::asPart(holder));
    setSceneProxy(clip, holder);
    startSteps();
}

void TransitionProgress::step(float progress) {
    if (_timer) _timer->setPercentage(100 * (growsIn() ? progress : 1 - progress));
}

namespace {

bool radial(ProgressTimer* timer, bool reverse) {
    timer->setType(ProgressTimer::Type::RADIAL);
    timer->setReverseDirection(reverse);
    return true;
}

bool bar(ProgressTimer* timer, const Vec2& midpoint, const Vec2& rate) {
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(midpoint);
    timer->setBarChangeRate(rate);
    return true;
}

} // namespace

bool TransitionProgressRadialCCW::setUpTimer(ProgressTimer* timer) { return radial(timer, false); }
bool TransitionProgressRadialCW::setUpTimer(ProgressTimer* timer) { return radial(timer, true); }
bool TransitionProgressHorizontal::setUpTimer(ProgressTimer* timer) { return bar(timer, Vec2(1, 0), Vec2(1, 0)); }
bool TransitionProgressVertical::setUpTimer(ProgressTimer* timer) { return bar(timer, Vec2(0, 0), Vec2(0, 1)); }
bool TransitionProgressInOut::setUpTimer(ProgressTimer* timer) { return bar(timer, Vec2(0.5f, 0.5f), Vec2(1, 1)); }
bool TransitionProgressOutIn::setUpTimer(ProgressTimer* timer) { return bar(timer, Vec2(0.5f, 0.5f), Vec2(1, 1)); }

} // namespace tavik2d
