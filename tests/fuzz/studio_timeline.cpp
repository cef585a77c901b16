// Fuzz target: scene-editor timelines. The bytes are read as a timeline and as the node tree it
// animates; a copy of the timeline plays on the tree by frames and by its named animations, with
// an event listener, and is paused, sped up and moved about.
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string content = fuzz::text(data, size);
    const std::string name = "timeline.json";
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    ActionTimeline* cached = cache->loadAnimationActionWithContent(name, content);
    Node* node = TSLoader::getInstance()->loadNodeWithContent(content);
    if (cached && node) {
        ActionTimeline* timeline = cached->clone();
        size_t events = 0;
        timeline->setFrameEventCallFunc([&events](tavikstudio::timeline::Frame*) { ++events; });
        node->runAction(timeline);
        timeline->gotoFrameAndPlay(0, true);
        for (int i = 0; i < 4; ++i) timeline->step(0.1f);
        timeline->setTimeSpeed(3);
        timeline->play("a", false);
        timeline->step(0.5f);
        timeline->gotoFrameAndPause(timeline->getDuration() / 2);
        timeline->gotoFrameAndPlay(timeline->getDuration(), 0, 1, false);
        timeline->step(0.2f);
        fuzz::showNode(node);
        timeline->clearFrameEventCallFunc();
        (void)events;
    }
    cache->removeAction(name);
    return 0;
}
