// The hand-written part of the extension module: its set-up, the script delegates of the scroll,
// table and assets views, and the methods that take Lua functions.
#pragma once

#include "engine/base/Ref.h"
#include "engine/extension/ScrollView.h"
#include "engine/extension/TableView.h"
#include "engine/extension/TableViewCell.h"
#include "engine/extension/assets/AssetsManager.h"

struct lua_State;

// The module set-up the application's list runs (sixth): with the globals table "_G", the
// generated classes, then the hand-written registration. Returns 1.
int lua_tavik_extension_setup(lua_State* L);

// Enters the hand-written functions into the class tables of the module, skipping a class that is
// not registered. Returns 0.
int lua_tavik_extension_manual_register(lua_State* L);

int lua_tavik_extension_Control_extend(lua_State* L);
int lua_tavik_extension_ScrollView_extend(lua_State* L);
int lua_tavik_extension_TableView_extend(lua_State* L);

// A table view's data source that asks the Lua handlers registered on the view (kinds 27 to 29)
// for the cell count, each cell's size and each cell.
class LUA_TableViewDataSource : public tavik2d::Ref, public tavik2d::extension::TableViewDataSource {
public:
    ~LUA_TableViewDataSource() override = default;
    tavik2d::Size sizeForCellAtIndex(tavik2d::extension::TableView* table, ssize_t idx) override;
    tavik2d::extension::TableViewCell* cellForIndex(tavik2d::extension::TableView* table, ssize_t idx) override;
    ssize_t numberOfCells(tavik2d::extension::TableView* table) override;
};

// A table view's delegate that hands scrolling and cell notices to the Lua handlers registered on
// the view (kinds 21 to 26).
class LUA_TableViewDelegate : public tavik2d::Ref, public tavik2d::extension::TableViewDelegate {
public:
    ~LUA_TableViewDelegate() override = default;
    void scrollViewDidScroll(tavik2d::extension::ScrollView* view) override;
    void scrollViewDidZoom(tavik2d::extension::ScrollView* view) override;
    void cellCallback1(tavik2d::extension::TableView* table, tavik2d::extension::TableViewCell* cell) override;
    void cellCallback2(tavik2d::extension::TableView* table, tavik2d::extension::TableViewCell* cell) override;
    void cellCallback3(tavik2d::extension::TableView* table, tavik2d::extension::TableViewCell* cell) override;
    void cellCallback4(tavik2d::extension::TableView* table, tavik2d::extension::TableViewCell* cell) override;
};

// A scroll view's delegate that calls the view's Lua handlers of kinds 21 and 22 with an empty
// string.
class LuaScrollViewDelegate : public tavik2d::Ref, public tavik2d::extension::ScrollViewDelegate {
public:
    ~LuaScrollViewDelegate() override = default;
    void scrollViewDidScroll(tavik2d::extension::ScrollView* view) override;
    void scrollViewDidZoom(tavik2d::extension::ScrollView* view) override;
};

// An assets manager's delegate whose Lua handlers (kinds 31 to 33) are registered on the delegate
// itself.
class LuaAssetsManagerDelegateProtocol : public tavik2d::Ref,
                                         public tavik2d::extension::AssetsManagerDelegateProtocol {
public:
    ~LuaAssetsManagerDelegateProtocol() override = default;
    void onUpdateError(int errorCode) override;
    void onUpdateProgress(int percent) override;
    void onUpdateSuccess() override;
};
