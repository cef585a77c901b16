// Fuzz target: scene-editor node files. The bytes are read as a node file named "node.json" in
// the scratch folder, which is on the search paths, so its nested node files may name the file
// itself; every node made is heard, the tree is shown while the file's timeline plays on it, and
// the widgets' callbacks are bound again to the root.
#include "engine/platform/FileUtils.h"
#include "engine/studio/NodeReader.h"
#include "engine/studio/TSLoader.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/studio/timeline/ActionTimelineCache.h"
#include "engine/ui/Widget.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

#include <functional>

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
    const std::string path = fuzz::Scratch::get().write("node.json", data, size);
    size_t heard = 0;
    Node* node = TSLoader::createNode(path, [&heard](Ref*) { ++heard; });
    if (node) {
        if (ActionTimeline* timeline = TSLoader::createTimeline(path)) {
            node->runAction(timeline);
            timeline->gotoFrameAndPlay(0, true);
            for (int i = 0; i < 3; ++i) timeline->step(0.1f);
            timeline->gotoFrameAndPause(timeline->getDuration());
        }
        std::function<void(Node*)> rebind = [&](Node* each) {
            if (auto* widget = dynamic_cast<ui::Widget*>(each)) {
                TSLoader::getInstance()->bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, node);
            }
            for (Node* child : each->getChildren()) rebind(child);
        };
        rebind(node);
    }
    fuzz::showNode(node);
    ActionTimelineCache::getInstance()->purge();
    (void)heard;
    return 0;
}
