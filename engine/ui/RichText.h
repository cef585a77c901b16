// Rich text: a widget that lays out text, image and node elements in lines.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/ui/Widget.h"

namespace tavik2d {
namespace ui {

class RichElement : public Ref {
public:
    TV_CREATE_PLAIN(RichElement)
};

class RichElementText : public RichElement {
public:
    TV_CREATE_PLAIN(RichElementText)
};

class RichElementImage : public RichElement {
public:
    TV_CREATE_PLAIN(RichElementImage)
};

class RichElementCustomNode : public RichElement {
public:
    TV_CREATE_PLAIN(RichElementCustomNode)
};

class RichText : public Widget {
public:
    TV_CREATE_FUNC(RichText)
};

} // namespace ui
} // namespace tavik2d
