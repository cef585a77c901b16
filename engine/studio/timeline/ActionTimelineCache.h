// The timeline cache: loaded timelines by file name.
#pragma once

#include "engine/base/Map.h"
#include "engine/studio/timeline/ActionTimeline.h"

#include <string>

namespace tavikstudio {
namespace timeline {

// The engine's one cache of loaded timelines, by file name; not reference counted.
class ActionTimelineCache {
public:
    static ActionTimelineCache* getInstance();
    // Empties the cache.
    static void destroyInstance();
    // A fresh timeline of the file, through the cache.
    static ActionTimeline* createAction(const std::string& fileName);
    virtual ~ActionTimelineCache();

    void init();
    void purge();
    void removeAction(const std::string& fileName);
    // A clone of the cached timeline of the file (loading it first); null when it cannot be read.
    ActionTimeline* createActionFromJson(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
    // The timeline of a scene file (".tsd" in its name), read afresh; null when it has none.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);
    // Loads the file's timeline into the cache (once) and returns the cached one.
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    // The timeline described by JSON content, cached under the file name.
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);

private:
    ActionTimelineCache() = default;
    tavik2d::Map<std::string, ActionTimeline*> _animationActions;
};

} // namespace timeline
} // namespace tavikstudio
