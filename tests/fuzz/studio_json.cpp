// Fuzz target: the scene-editor JSON files, the same bytes read as a node file, a timeline, a UI
// file and a scene file; whatever they become is run and shown.
#include "engine/studio/GUIReader.h"
#include "engine/studio/SceneReader.h"
#include "engine/studio/TSLoader.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/ui/Widget.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;
using tavikstudio::timeline::ActionTimeline;
using tavikstudio::timeline::ActionTimelineCache;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string content = fuzz::text(data, size);
    const std::string path = fuzz::Scratch::get().write("studio.json", data, size);

    Node* node = TSLoader::getInstance()->loadNodeWithContent(content);
    ActionTimelineCache* timelines = ActionTimelineCache::getInstance();
    if (ActionTimeline* timeline = timelines->loadAnimationActionWithContent(path, content)) {
        if (node) {
            ActionTimeline* copy = timeline->clone();
            node->runAction(copy);
            copy->gotoFrameAndPlay(0, true);
            copy->step(0.1f);
            copy->gotoFrameAndPause(copy->getDuration());
        }
    }
    timelines->removeAction(path);
    fuzz::showNode(node);

    fuzz::showNode(tavikstudio::GUIReader::getInstance()->widgetFromJsonFile(path.c_str()));
    fuzz::showNode(tavikstudio::SceneReader::getInstance()->createNodeWithSceneFile(path));
    tavikstudio::SceneReader::destroyInstance();
    return 0;
}
