// The builder proxy: a layer through which scripts read builder files, name the Lua types of the
// nodes read, and attach Lua functions to menu items and controls.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/builder/TVBReader.h"

struct lua_State;

class TVBProxy : public tavik2d::Layer {
public:
    // Null when the layer's init fails.
    static TVBProxy* create();
    ~TVBProxy() override;

    // A reader with the node-loader library and no helpers; autoreleased.
    tavikbuilder::TVBReader* createTVBReader();
    // Null for no reader or no file name; the proxy owns the graph when setOwner is true.
    tavik2d::Node* readTVBFromFile(const char* fileName, tavikbuilder::TVBReader* reader, bool setOwner = true);
    // The Lua type name for the node's class ("No Support" for a class builder files do not
    // make), null for no node.
    const char* getNodeTypeName(tavik2d::Node* node);
    // Files the handler on a menu item under the menu item kind; on a control under one control
    // kind per bit 0 to 8 set in controlEvents. The control classes live in another module, so
    // the caller, which knows the node's Lua type, says whether the node is one.
    void setCallback(tavik2d::Node* node, int handler, int controlEvents, bool isControl = false);
};

// Registers tv.TVBProxy (base tv.Layer); returns 1.
int lua_tavik_tavikbuilder_TVBProxy_register(lua_State* L);
// The proxy, then load on tv.TVBReader and setCallFuncForLuaCallbackNamed on
// tv.TVBAnimationManager; returns 0.
int lua_tavik_tavikbuilder_manual_register(lua_State* L);
// Registers the module into the globals' tv table, then the hand-written parts; returns 1.
int lua_tavik_tavikbuilder_setup(lua_State* L);
