// Fuzz target: scene files in their XML form (".tsd"). The bytes are read as "scene.tsd" through
// the loader's simulator path, the way the scene-file runtime shows an entry: the node with its
// timeline playing, shown for a few frames.
#include "engine/platform/FileUtils.h"
#include "engine/studio/TSLoader.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/studio/timeline/ActionTimelineCache.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;
using tavikstudio::timeline::ActionTimeline;
using tavikstudio::timeline::ActionTimelineCache;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    FileUtils::getInstance()->addSearchPath(fuzz::Scratch::get().folder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("scene.tsd", data, size);
    FileUtils::getInstance()->purgeCachedEntries();
    Node* node = TSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(path);
    if (node) {
        if (ActionTimeline* timeline = ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(path)) {
            node->runAction(timeline);
            timeline->gotoFrameAndPlay(0);
        }
    }
    fuzz::showNode(node);
    ActionTimelineCache::getInstance()->purge();
    return 0;
}
