// Helper: searches over widget trees, UTF-8 substrings, cap insets and layout passes.
#pragma once

#include "engine/base/Geometry.h"

#include <string>

namespace tavik2d {

class Node;

namespace ui {

class Widget;

// Only static functions; never made.
class Helper {
public:
    virtual ~Helper() = default;

    // Depth first from the root itself, children in their order; the search descends through
    // widgets only. Null for a null root or when nothing matches.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);

    // Up to `length` characters from character `start`. Empty (and logged) when the text is not
    // well-formed UTF-8 or `start` lies beyond its end.
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);

    // While the layout system is inactive, doLayout does nothing.
    static void changeLayoutSystemActiveState(bool active);
    static bool isLayoutSystemActive();
    // Refreshes the layout component of every child of the root that has one.
    static void doLayout(Node* rootNode);

    // Cap insets that fit a texture: an inset rectangle wider (taller) than the texture shrinks
    // to one point across the texture's middle, to none for an empty texture.
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);

    // The node's box in the window's frame: origin at the frame's top left, y downwards, scaled
    // by the view's scale (1 without a view). A null node gives an empty rectangle.
    static Rect convertBoundingBoxToScreen(Node* node);

private:
    static bool _layoutSystemActive;
};

} // namespace ui
} // namespace tavik2d
