// The hand-written part of the widget module: its set-up, the listener bindings that take Lua
// functions, the margin accessors and the focus listener's script methods.
#pragma once

struct lua_State;

// The module set-up the application's list runs (fifth) and the Lua runtime runs again on each
// start: with the globals table "_G", the tvui module, then the hand-written registration, then
// the focus listener's extension. Returns 1.
int lua_tavik_ui_setup(lua_State* L);

// Enters the hand-written functions into the widget class metatables, replacing the generated
// functions of the same names. Returns 0.
int lua_tavik_ui_manual_register(lua_State* L);

// Adds create, registerScriptHandler and clone to the class metatable of tv.EventListenerFocus.
int lua_tavik_ui_EventListenerFocus_extend(lua_State* L);

// The eleven class extensions that lua_tavik_ui_manual_register runs, in its order.
int lua_tavik_ui_Widget_extend(lua_State* L);
int lua_tavik_ui_CheckBox_extend(lua_State* L);
int lua_tavik_ui_RadioButton_extend(lua_State* L);
int lua_tavik_ui_RadioButtonGroup_extend(lua_State* L);
int lua_tavik_ui_Slider_extend(lua_State* L);
int lua_tavik_ui_TextField_extend(lua_State* L);
int lua_tavik_ui_PageView_extend(lua_State* L);
int lua_tavik_ui_ScrollView_extend(lua_State* L);
int lua_tavik_ui_ListView_extend(lua_State* L);
int lua_tavik_ui_LayoutParameter_extend(lua_State* L);
int lua_tavik_ui_EditBox_extend(lua_State* L);
