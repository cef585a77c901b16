// The timeline action tag: the tag the scene editor stores on nodes, linking them to timelines.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavikstudio {
namespace timeline {

// An action tag that the scene editor stores on nodes, linking them to timelines.
class ActionTimelineData : public tavik2d::Ref {
public:
    static ActionTimelineData* create(int actionTag) {
        return tavik2d::createWith<ActionTimelineData>([actionTag](ActionTimelineData* data) {
            return data->init(actionTag);
        });
    }
    virtual bool init(int actionTag) { _actionTag = actionTag; return true; }
    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const { return _actionTag; }

protected:
    int _actionTag = 0;
};

} // namespace timeline
} // namespace tavikstudio
