// Scene lights.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class BaseLight : public Node {
public:
    TV_CREATE_FUNC(BaseLight)
};

class AmbientLight : public BaseLight {
public:
    TV_CREATE_FUNC(AmbientLight)
};

class DirectionLight : public BaseLight {
public:
    TV_CREATE_FUNC(DirectionLight)
};

class PointLight : public BaseLight {
public:
    TV_CREATE_FUNC(PointLight)
};

class SpotLight : public BaseLight {
public:
    TV_CREATE_FUNC(SpotLight)
};

} // namespace tavik2d
