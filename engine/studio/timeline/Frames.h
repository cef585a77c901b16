// The frames of a scene-editor timeline: the common frame and its fourteen kinds.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavikstudio {
namespace timeline {

class Frame : public tavik2d::Ref {
public:
    ~Frame() override = default;

protected:
    Frame() = default;
};

class AlphaFrame : public Frame {
public:
    TV_CREATE_PLAIN(AlphaFrame)
};

class AnchorPointFrame : public Frame {
public:
    TV_CREATE_PLAIN(AnchorPointFrame)
};

class BlendFuncFrame : public Frame {
public:
    TV_CREATE_PLAIN(BlendFuncFrame)
};

class ColorFrame : public Frame {
public:
    TV_CREATE_PLAIN(ColorFrame)
};

class EventFrame : public Frame {
public:
    TV_CREATE_PLAIN(EventFrame)
};

class InnerActionFrame : public Frame {
public:
    TV_CREATE_PLAIN(InnerActionFrame)
};

class PositionFrame : public Frame {
public:
    TV_CREATE_PLAIN(PositionFrame)
};

class RotationFrame : public Frame {
public:
    TV_CREATE_PLAIN(RotationFrame)
};

class ScaleFrame : public Frame {
public:
    TV_CREATE_PLAIN(ScaleFrame)
};

class SkewFrame : public Frame {
public:
    TV_CREATE_PLAIN(SkewFrame)
};

class RotationSkewFrame : public SkewFrame {
public:
    TV_CREATE_PLAIN(RotationSkewFrame)
};

class TextureFrame : public Frame {
public:
    TV_CREATE_PLAIN(TextureFrame)
};

class VisibleFrame : public Frame {
public:
    TV_CREATE_PLAIN(VisibleFrame)
};

class ZOrderFrame : public Frame {
public:
    TV_CREATE_PLAIN(ZOrderFrame)
};

} // namespace timeline
} // namespace tavikstudio
