// The controller component: a plain component that scene files attach by name.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavikstudio {

class ComController : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComController)
    static tavik2d::Ref* createInstance() { return create(); }
    bool init() override;
};

} // namespace tavikstudio
