// The extension-data component: the scene editor's action tag and custom text of a node.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

#include <string>

namespace tavikstudio {

// The action tag and custom text that the scene editor gives a node.
class ComExtensionData : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComExtensionData)
    static tavik2d::Ref* createInstance() { return create(); }
    bool init() override;

    void setCustomProperty(const std::string& property) { _customProperty = property; }
    std::string getCustomProperty() const { return _customProperty; }
    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const { return _actionTag; }

private:
    std::string _customProperty;
    int _actionTag = 0;
};

} // namespace tavikstudio
