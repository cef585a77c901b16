// Menus and their items.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

// Declares the menu as a layer and its items as nodes, each class adding only what TV_CREATE_FUNC
// gives it. The label and sprite items are bases too: code taking a MenuItemLabel accepts both
// font items, and one taking a MenuItemSprite accepts the image item.
class Menu : public Layer {
public:
    TV_CREATE_FUNC(Menu)
};

class MenuItem : public Node {
public:
    TV_CREATE_FUNC(MenuItem)
};

class MenuItemLabel : public MenuItem {
public:
    TV_CREATE_FUNC(MenuItemLabel)
};

class MenuItemAtlasFont : public MenuItemLabel {
public:
    TV_CREATE_FUNC(MenuItemAtlasFont)
};

class MenuItemFont : public MenuItemLabel {
public:
    TV_CREATE_FUNC(MenuItemFont)
};

class MenuItemSprite : public MenuItem {
public:
    TV_CREATE_FUNC(MenuItemSprite)
};

class MenuItemImage : public MenuItemSprite {
public:
    TV_CREATE_FUNC(MenuItemImage)
};

class MenuItemToggle : public MenuItem {
public:
    TV_CREATE_FUNC(MenuItemToggle)
};

} // namespace tavik2d
