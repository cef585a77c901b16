// Layers: the plain, coloured, gradient and multiplexing layers.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Layer : public Node {
public:
    TV_CREATE_FUNC(Layer)
};

class LayerColor : public Layer {
public:
    TV_CREATE_FUNC(LayerColor)
};

class LayerGradient : public LayerColor {
public:
    TV_CREATE_FUNC(LayerGradient)
};

class LayerMultiplex : public Layer {
public:
    TV_CREATE_FUNC(LayerMultiplex)
};

} // namespace tavik2d
