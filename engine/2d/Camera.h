// Cameras and the brushes that clear their background.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Camera : public Node {
public:
    TV_CREATE_FUNC(Camera)
};

class CameraBackgroundBrush : public Ref {
public:
    TV_CREATE_PLAIN(CameraBackgroundBrush)
};

class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    TV_CREATE_PLAIN(CameraBackgroundDepthBrush)
};

class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush {
public:
    TV_CREATE_PLAIN(CameraBackgroundColorBrush)
};

class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {
public:
    TV_CREATE_PLAIN(CameraBackgroundSkyBoxBrush)
};

} // namespace tavik2d
