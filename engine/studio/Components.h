// Components that scene-editor files attach to nodes: attributes, audio, controller, extension
// data and a render node.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/CreateFunc.h"

namespace tavikstudio {

class ComAttribute : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComAttribute)
};

class ComAudio : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComAudio)
};

class ComController : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComController)
};

class ComExtensionData : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComExtensionData)
};

class ComRender : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComRender)
};

} // namespace tavikstudio
