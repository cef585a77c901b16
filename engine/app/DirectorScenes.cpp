// The director's scene stack: running, pushing, popping and replacing scenes, the switch from one
// running scene to the next, and the changes that wait while a transition or another change runs.
#include "engine/app/Director.h"

#include "engine/2d/Scene.h"
#include "engine/actions/Transitions.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>

namespace tavik2d {

namespace {

// How many transitions deep a chain of transitions is followed to its scene.
constexpr int kDeepestTransitionChain = 64;
// How many waiting changes one go makes: handlers that ask for a change each time one is made go
// on at the next frame instead of holding up this one.
constexpr int kMostRequestsAtOnce = 64;

// The transition that runs and has not finished yet, or null.
TransitionScene* transitionUnderWay(Scene* scene) {
    auto* transition = dynamic_cast<TransitionScene*>(scene);
    return transition && !transition->isFinished() ? transition : nullptr;
}

// Whether scene is wanted, or is the scene a wanted transition leads to.
bool leadsTo(const Scene* wanted, const Scene* scene) {
    for (int depth = 0; wanted && depth < kDeepestTransitionChain; ++depth) {
        if (wanted == scene) return true;
        auto* transition = dynamic_cast<const TransitionScene*>(wanted);
        wanted = transition ? transition->getInScene() : nullptr;
    }
    return false;
}

// Ends scene and the scenes the transitions on the way lead to, each that kept(scene) does not hold
// back and that is not among *held: it exits if it entered, and is cleaned up. Exit handlers and
// cleanups run scripts, which may let go of any scene met here: *held holds each one met.
template <class Kept>
void endChain(Scene* scene, Vector<Scene*>* held, Kept kept) {
    for (int depth = 0; scene && depth < kDeepestTransitionChain; ++depth) {
        if (kept(scene) || held->contains(scene)) return;
        held->pushBack(scene);
        if (scene->isRunning()) {
            scene->onExitTransitionDidStart();
            scene->onExit();
        }
        scene->cleanup();
        // A transition's incoming scene entered with it and stays entered past its exit.
        auto* transition = dynamic_cast<TransitionScene*>(scene);
        scene = transition ? transition->getInScene() : nullptr;
    }
}

// Whether `where` may show the scene: not null, nor a transition without its scenes (made with
// "new", or its set-up failed), which would show nothing and lead nowhere; logs a refusal.
bool showable(const char* where, Scene* scene) {
    if (!scene) {
        log("%s: the scene is null", where);
        return false;
    }
    // A transition ends by showing its incoming scene, which may be a transition too: each on
    // the way must have its scenes.
    auto* transition = dynamic_cast<TransitionScene*>(scene);
    for (int depth = 0; transition && depth < kDeepestTransitionChain; ++depth) {
        if (!transition->getInScene()) {
            log("%s: the transition%s has no scenes to show (made without its incoming scene, or its set-up failed); "
                "refused",
                where, transition == scene ? "" : " it leads to");
            return false;
        }
        transition = dynamic_cast<TransitionScene*>(transition->getInScene());
    }
    return true;
}

// Sets a flag for the life of the guard and puts back what it was.
class Raised {
public:
    explicit Raised(bool& flag) : _flag(flag), _was(flag) { _flag = true; }
    ~Raised() { _flag = _was; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& _flag;
    bool _was;
};

} // namespace

void Director::runWithScene(Scene* scene) {
    if (!showable("Director::runWithScene", scene)) return;
    if (_runningScene) {
        log("Director::runWithScene: a scene already runs; use replaceScene");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!showable("Director::pushScene", scene)) return;
    changeScenes(SceneRequest{SceneRequest::Kind::Push, scene, 0});
}

void Director::popScene() {
    changeScenes(SceneRequest{SceneRequest::Kind::Pop, nullptr, 0});
}

void Director::popToRootScene() {
    popToSceneStackLevel(1);
}

void Director::popToSceneStackLevel(int level) {
    changeScenes(SceneRequest{SceneRequest::Kind::PopToLevel, nullptr, level});
}

void Director::replaceScene(Scene* scene) {
    if (!showable("Director::replaceScene", scene)) return;
    const KeepAlive keep(scene);  // the exit handlers of a scene it drops may let go of it
    if (!_runningScene && _scenesStack.empty()) {
        runWithScene(scene);
        return;
    }
    changeScenes(SceneRequest{SceneRequest::Kind::Replace, scene, 0});
}

void Director::changeScenes(const SceneRequest& request) {
    if (sceneChangesWait()) {
        safeRetain(request.scene);
        _sceneRequests.push_back(request);
        return;
    }
    {
        const Raised changing(_changingScenes);
        makeSceneChange(request);
    }
    applySceneRequests();
}

void Director::makeSceneChange(const SceneRequest& request) {
    switch (request.kind) {
    case SceneRequest::Kind::Replace: replaceTop(request.scene); break;
    case SceneRequest::Kind::Push: pushTop(request.scene); break;
    case SceneRequest::Kind::Pop: popTop(); break;
    case SceneRequest::Kind::PopToLevel: popToLevel(request.level); break;
    }
}

// ---------------------------------------------------------------------------------------------
// The changes themselves

void Director::pushTop(Scene* scene) {
    // What the running scene is to hear when it leaves; the switch decides for good.
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    runTopNext();
}

void Director::popTop() {
    if (_scenesStack.empty()) {
        log("Director::popScene: no scene to pop");
        return;
    }
    const KeepAlive kept(_scenesStack.back());
    Scene* popped = _scenesStack.back();
    _scenesStack.popBack();
    _sendCleanupToScene = true;
    if (_scenesStack.empty()) {
        end();
        return;
    }
    runTopNext();
    // The running scene leaves at the switch; one pushed and never run leaves now.
    letGoOfScene(popped);
}

void Director::popToLevel(int level) {
    if (level == 0) {
        end();
        return;
    }
    if (level < 0 || level >= static_cast<int>(_scenesStack.size())) return;
    _sendCleanupToScene = true;
    Vector<Scene*> popped;  // the top first
    while (static_cast<int>(_scenesStack.size()) > level) {
        popped.pushBack(_scenesStack.back());
        _scenesStack.popBack();
    }
    runTopNext();
    // The running scene leaves at the switch; the others, under it, have exited already.
    for (Scene* scene : popped) letGoOfScene(scene);
}

void Director::replaceTop(Scene* scene) {
    // Asking for what runs already, or for a transition to it, changes nothing but what was asked
    // for before in the frame.
    Scene* wanted = _runningScene && leadsTo(scene, _runningScene) ? _runningScene : scene;
    _sendCleanupToScene = true;
    if (_scenesStack.empty()) {
        _scenesStack.pushBack(wanted);
        runTopNext();
        return;
    }
    const KeepAlive kept(_scenesStack.back());
    Scene* replaced = _scenesStack.back();
    if (replaced != wanted) _scenesStack.replace(_scenesStack.size() - 1, wanted);
    runTopNext();
    if (replaced != wanted) letGoOfScene(replaced);
    if (wanted != scene) letGoOfScene(scene);
}

void Director::runTopNext() {
    Scene* top = _scenesStack.empty() ? nullptr : _scenesStack.back();
    _nextScene = top == _runningScene ? nullptr : top;
}

bool Director::isSceneWanted(const Scene* scene) const {
    if (!scene) return false;
    if (leadsTo(_nextScene, scene)) return true;
    for (const Scene* onStack : _scenesStack)
        if (leadsTo(onStack, scene)) return true;
    for (const SceneRequest& request : _sceneRequests)
        if (leadsTo(request.scene, scene)) return true;
    // What a transition under way leads to runs once it ends.
    return transitionUnderWay(_runningScene) && leadsTo(_runningScene, scene);
}

void Director::letGoOfScene(Scene* scene) {
    Vector<Scene*> held;
    endChain(scene, &held, [this](const Scene* s) { return s == _runningScene || isSceneWanted(s); });
}

// ---------------------------------------------------------------------------------------------
// Changes that wait

bool Director::sceneChangesWait() const {
    // A transition that finished waits for the switch to its incoming scene.
    return _changingScenes || dynamic_cast<TransitionScene*>(_runningScene) != nullptr;
}

void Director::applySceneRequests() {
    for (int made = 0; made < kMostRequestsAtOnce && !_sceneRequests.empty() && !sceneChangesWait(); ++made) {
        const SceneRequest request = _sceneRequests.front();
        _sceneRequests.erase(_sceneRequests.begin());
        // The request's reference goes once the change is made: until then the scene is held.
        const KeepAlive kept(request.scene);
        if (request.scene) request.scene->release();
        const Raised changing(_changingScenes);
        makeSceneChange(request);
    }
}

void Director::finishTransition(Scene* transition, Scene* incoming) {
    if (!transition || !incoming) return;
    const ssize_t at = _scenesStack.getIndex(transition);
    if (transition != _runningScene || at < 0) {
        // Not the director's: a plain request for its scene.
        replaceScene(incoming);
        return;
    }
    const KeepAlive kept(transition);
    _scenesStack.replace(at, incoming);
    runTopNext();
}

// ---------------------------------------------------------------------------------------------
// The switch

void Director::setNextScene() {
    {
        const Raised changing(_changingScenes);
        switchToNextScene();
    }
    applySceneRequests();
}

void Director::switchToNextScene() {
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene) != nullptr;
    const bool newIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    Scene* outgoing = _runningScene;
    if (outgoing && !newIsTransition) {
        if (outgoing->isRunning()) {
            outgoing->onExitTransitionDidStart();
            outgoing->onExit();
        }
        // After its exit handlers: a change they asked for may want it back.
        _sendCleanupToScene = !isSceneWanted(outgoing);
        if (_sendCleanupToScene) outgoing->cleanup();
    } else if (outgoing) {
        // A transition takes the outgoing scene through its exit itself, and cleans it up at its
        // end when it has no place left then.
        _sendCleanupToScene = !isSceneWanted(outgoing);
    }
    _runningScene = _nextScene;
    _nextScene = nullptr;
    safeRetain(_runningScene);
    // A transition asked for while another ran leaves the scene that runs when it starts.
    if (newIsTransition && outgoing) static_cast<TransitionScene*>(_runningScene)->leaveFrom(outgoing);
    safeRelease(outgoing);

    // Coming out of a transition, its incoming scene has entered already.
    if (_runningScene && !(runningIsTransition && _runningScene->isRunning())) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ---------------------------------------------------------------------------------------------
// The end

void Director::endScenes() {
    // Each scene ends once, whatever holds it: the stack, a request, a transition.
    Vector<Scene*> ended;
    auto end = [&ended](Scene* scene) { endChain(scene, &ended, [](const Scene*) { return false; }); };
    // The running scene ends first, while what has a place still keeps it: a transition cleans up
    // the scene it leaves only when that has none.
    if (Scene* running = _runningScene) {
        const KeepAlive kept(running);
        end(running);
        _runningScene = nullptr;
        running->release();
    }
    Vector<Scene*> rest = _scenesStack;
    for (const SceneRequest& request : _sceneRequests)
        if (request.scene) rest.pushBack(request.scene);
    _scenesStack.clear();
    _nextScene = nullptr;
    for (SceneRequest& request : _sceneRequests) safeRelease(request.scene);
    _sceneRequests.clear();
    for (Scene* scene : rest) end(scene);
}

} // namespace tavik2d
