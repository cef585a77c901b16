// Scene transitions: the timed hand-over from the running scene to the next one.
#include "engine/2d/Transitions.h"

#include "engine/actions/EaseActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"

namespace tavik2d {

namespace {

// Names the timer that onEnter starts, so that finish can cancel it when called early.
const char* const kFinishKey = "tv_transition_finish";

// The tag of the actions a transition runs on its scenes, stopped when it finishes.
const int kSceneActionTag = 0x7a5e0001;

// A scene leaves a transition in its plain place and shape.
void restore(Scene* scene) {
    // The action is stopped before the position is reset; a move still running would shift the
    // scene again.
    if (!scene) return;
    scene->stopActionByTag(kSceneActionTag);
    scene->setPosition(0, 0);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
}

// The tag lets restore stop this action without touching those the scene runs for itself. A null
// action, which the easing methods pass on, is ignored.
void runOnScene(Scene* scene, ActionInterval* action) {
    if (!scene || !action) return;
    action->setTag(kSceneActionTag);
    scene->runAction(action);
}

} // namespace

TransitionScene::TransitionScene() = default;

// Gives back the references taken in initWithDuration.
TransitionScene::~TransitionScene() {
    safeRelease(_inScene);
    safeRelease(_outScene);
}

TransitionScene* TransitionScene::create(float t, Scene* scene) {
    return createTransition<TransitionScene>(t, scene);
}

// The outgoing scene is whichever one runs at this moment, not when the transition enters. Both
// scenes are retained until the destructor, so they outlive any change of scene the director makes
// in between.
bool TransitionScene::initWithDuration(float t, Scene* scene) {
    if (!scene) {
        log("TransitionScene: the incoming scene is null");
        return false;
    }
    if (!Scene::init()) return false;
    Scene* outScene = Director::getInstance()->getRunningScene();
    if (outScene == scene) {
        log("TransitionScene: the incoming scene is the running scene");
        return false;
    }
    _duration = t;
    safeRelease(_inScene);
    _inScene = scene;
    _inScene->retain();
    safeRelease(_outScene);
    // Without a running scene the transition starts from an empty one.
    _outScene = outScene ? outScene : Scene::create();
    safeRetain(_outScene);
    _finished = false;
    // Virtual, and called from here rather than the constructor, so a subclass's override decides
    // the drawing order.
    sceneOrder();
    return true;
}

// Subclasses that move scenes call this first and then place and animate them, so both scenes have
// had their life cycle calls before any action starts.
void TransitionScene::onEnter() {
    Scene::onEnter();
    // Input waits until the new scene is in place.
    if (_eventDispatcher) _eventDispatcher->setEnabled(false);
    // Kept now because cleanup needs the answer later, when the director may be changing scenes
    // again.
    _isSendCleanupToScene = Director::getInstance()->isSendCleanupToScene();
    if (_outScene) _outScene->onExitTransitionDidStart();
    if (_inScene) _inScene->onEnter();
    scheduleOnce([this](float) { finish(); }, _duration, kFinishKey);
}

void TransitionScene::hideOutShowIn() {
    if (_inScene) _inScene->setVisible(true);
    if (_outScene) _outScene->setVisible(false);
}

void TransitionScene::finish() {
    // The timer and a direct call can both lead here; only the first has any effect.
    if (_finished) return;
    _finished = true;
    unschedule(kFinishKey);
    // Both scenes are put back before the director takes over, so a move cut short leaves neither
    // off the screen.
    restore(_inScene);
    restore(_outScene);
    hideOutShowIn();
    Director::getInstance()->replaceScene(_inScene);
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
    // Undoes the hiding above, so an outgoing scene that is kept for later use isn't left
    // invisible.
    if (_outScene) _outScene->setVisible(true);
}

// Input is enabled here as well as in finish, which covers a transition that is replaced before
// its time is up. The outgoing scene exits only if it is still running, so it doesn't exit twice.
void TransitionScene::onExit() {
    Scene::onExit();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
    if (_outScene && _outScene->isRunning()) _outScene->onExit();
    // The incoming scene stays: it is what the director runs now.
    if (_inScene) _inScene->onEnterTransitionDidFinish();
}

// The outgoing scene is cleaned up only if the director asked for that when the transition
// entered. The incoming scene is left alone, as it goes on running.
void TransitionScene::cleanup() {
    Scene::cleanup();
    if (_isSendCleanupToScene && _outScene) _outScene->cleanup();
}

// The two scenes are held as members and not added as children, so the base visit doesn't reach
// them. The one visited second is drawn over the first.
void TransitionScene::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Scene::visit(renderer, parentTransform, parentFlags);
    Scene* first = _isInSceneOnTop ? _outScene : _inScene;
    Scene* second = _isInSceneOnTop ? _inScene : _outScene;
    if (first) first->visit(renderer, parentTransform, parentFlags);
    if (second) second->visit(renderer, parentTransform, parentFlags);
}

// ---------------------------------------------------------------------------------------------

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation) {
    return createWith<TransitionSceneOriented>(
        [&](TransitionSceneOriented* s) { return s->initWithDuration(t, scene, orientation); });
}

// The orientation is stored only once the base has accepted the scenes; the fade and page turn
// variants do the same with their own setting.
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
    // Only stored for getFadeColor; nothing here draws with it.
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
    return true;
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector) {
    (void)vector;
    // Just a timer for callers that ask for the action; the transition itself ends through the
    // timer in TransitionScene::onEnter.
    return DelayTime::create(_duration);
}

// ---------------------------------------------------------------------------------------------
// Moving transitions: the scenes really move, so positions seen by scripts follow the effect.

ActionInterval* TransitionMoveInL::action() {
    // The target is absolute, so the same action serves all four sides and only initScenes differs
    // between them.
    return MoveTo::create(_duration, Vec2::ZERO);
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    // Fast at first and slowing towards the end. Null stays null and runOnScene then does nothing.
    return action ? EaseOut::create(action, 2.0f) : nullptr;
}

// The starting place must be set before the action runs, since the move begins from wherever the
// scene is.
void TransitionMoveInL::onEnter() {
    TransitionScene::onEnter();
    initScenes();
    runOnScene(_inScene, easeActionWithAction(action()));
}

void TransitionMoveInL::initScenes() {
    // Relies on a successful initWithDuration, which guarantees an incoming scene. With a view 960
    // wide it starts at x = -960.
    _inScene->setPosition(-Director::getInstance()->getWinSize().width, 0);
}

void TransitionMoveInR::initScenes() {
    _inScene->setPosition(Director::getInstance()->getWinSize().width, 0);
}

void TransitionMoveInT::initScenes() {
    // The y axis points up, so the top is a positive height and the bottom a negative one.
    _inScene->setPosition(0, Director::getInstance()->getWinSize().height);
}

void TransitionMoveInB::initScenes() {
    _inScene->setPosition(0, -Director::getInstance()->getWinSize().height);
}

ActionInterval* TransitionSlideInL::action() {
    // A relative move suits both scenes: in a view 960 wide the incoming one goes from -960 to 0
    // and the outgoing one from 0 to 960.
    return MoveBy::create(_duration, Vec2(Director::getInstance()->getWinSize().width, 0));
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return action ? EaseOut::create(action, 2.0f) : nullptr;
}

void TransitionSlideInL::onEnter() {
    TransitionScene::onEnter();
    initScenes();
    runOnScene(_inScene, easeActionWithAction(action()));
    // action() is called again because each scene needs an action object of its own.
    runOnScene(_outScene, easeActionWithAction(action()));
}

void TransitionSlideInL::initScenes() {
    _inScene->setPosition(-Director::getInstance()->getWinSize().width, 0);
}

ActionInterval* TransitionSlideInR::action() {
    // Must be the opposite of the offset in initScenes, or the incoming scene would not end at the
    // origin. The top and bottom variants keep the same pairing.
    return MoveBy::create(_duration, Vec2(-Director::getInstance()->getWinSize().width, 0));
}

void TransitionSlideInR::initScenes() {
    _inScene->setPosition(Director::getInstance()->getWinSize().width, 0);
}

ActionInterval* TransitionSlideInT::action() {
    // From the top: the incoming scene starts at +height and both move down by that height.
    return MoveBy::create(_duration, Vec2(0, -Director::getInstance()->getWinSize().height));
}

void TransitionSlideInT::initScenes() {
    _inScene->setPosition(0, Director::getInstance()->getWinSize().height);
}

ActionInterval* TransitionSlideInB::action() {
    // From the bottom: the incoming scene starts at -height and both move up.
    return MoveBy::create(_duration, Vec2(0, Director::getInstance()->getWinSize().height));
}

void TransitionSlideInB::initScenes() {
    _inScene->setPosition(0, -Director::getInstance()->getWinSize().height);
}

// ---------------------------------------------------------------------------------------------
// Effects drawn on grids in a rendering engine: here only their timing and easing remain.

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return action ? EaseOut::create(action, 2.0f) : nullptr;
}

ActionInterval* TransitionSplitCols::action() {
    // Covers one half of the effect: a transition of 1 second gives a delay of 0.5.
    return DelayTime::create(_duration / 2.0f);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    // Eases at both ends, unlike the moving transitions, which only slow down at the end.
    return action ? EaseInOut::create(action, 3.0f) : nullptr;
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) {
    (void)size;
    // The size has no influence on the time. The BL, Up and Down variants inherit this unchanged.
    return DelayTime::create(_duration);
}

} // namespace tavik2d
