// A tap on a widget reaches the Lua function a script gave its listeners, through the player's
// script engine, the widget module's set-up and the engine's event dispatcher.
#include "bindings/ui/UIManual.h"
#include "bridge/LuaEngine.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/GLViewImpl.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

using namespace tavik2d;

namespace {

// Runs real Lua source against a live scene and checks what the script saw. Each test starts with
// a fresh engine, a 480 by 320 view and a running scene that has already stepped one frame. The
// tests create a button in Lua, take its native pointer from the Lua global and add it to the
// scene. They then send touches in through the view and read the outcome back as text from Lua
// globals.
class ScriptClick : public ::testing::Test {
protected:
    void SetUp() override {
        {
            AutoreleasePool setup;
            engine = LuaEngine::getInstance();
        }
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getStack()->getState();
        lua_settop(L, 0);
        ASSERT_EQ(lua_tavik_ui_setup(L), 1);
        ASSERT_EQ(lua_gettop(L), 0) << "the set-up leaves the stack balanced";

        view = GLViewImpl::createWithRect("test", Rect(0, 0, 480, 320));
        Director::getInstance()->setOpenGLView(view);
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->stepFrame(1.0f / 60);
    }

    // The order matters: the director goes first and the pool is emptied next, so whatever they
    // release goes while the script engine and handler manager still exist.
    void TearDown() override {
        Director::destroyInstance();
        pool.clear();
        ScriptEngineManager::destroyInstance();
        ScriptHandlerMgr::destroyInstance();
    }

    // A failed assertion returns from this helper only, so the calling test carries on, with the
    // error message still on the Lua stack.
    void run(const std::string& code) {
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    std::string eval(const std::string& expression) {
        // Lua's tostring lets numbers and booleans compare as text, so a count of 3 comes back as
        // "3". EXPECT is used because ASSERT cannot return from a function that yields a value.
        EXPECT_EQ(luaL_dostring(L, ("return tostring(" + expression + ")").c_str()), 0) << lua_tostring(L, -1);
        // Copied before the stack is cleared, since Lua's pointer is only good while the value
        // stays there.
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return value;
    }

    void tap(float x, float y) {
        intptr_t ids[] = {7};
        // Callers measure y from the bottom, the view from the top: y = 50 is sent as 270.
        float xs[] = {x}, ys[] = {320 - y};
        view->handleTouchesBegin(1, ids, xs, ys);
        view->handleTouchesEnd(1, ids, xs, ys);
    }

    AutoreleasePool pool;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
};

} // namespace

TEST_F(ScriptClick, ATapCallsTheScriptsClickAndTouchFunctions) {
    run("button = tvui.HBox:create({width = 60, height = 30})\n"
        "button:setPosition(50, 40):setTouchEnabled(true)\n"
        "log = {}\n"
        "button:addTouchEventListener(function(sender, kind) log[#log + 1] = tolua.type(sender) .. ':' .. kind end)\n"
        "button:addClickEventListener(function(sender) log[#log + 1] = 'click:' .. tostring(sender == button) end)");
    lua_getglobal(L, "button");
    auto* button = static_cast<Node*>(tolua_tousertype(L, -1, nullptr));
    lua_settop(L, 0);
    ASSERT_NE(button, nullptr);
    scene->addChild(button);

    tap(60, 50);
    // The press logs kind 0 and the release kind 2, with the click after both.
    EXPECT_EQ(eval("table.concat(log, ' ')"), "tvui.HBox:0 tvui.HBox:2 click:true");
    tap(200, 200);
    EXPECT_EQ(eval("#log"), "3") << "a tap elsewhere reaches nothing";
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptClick, AScriptMayRemoveTheWidgetFromItsOwnClickFunction) {
    run("button = tvui.HBox:create({width = 60, height = 30})\n"
        "button:setTouchEnabled(true)\n"
        "clicked = 0\n"
        "button:addClickEventListener(function(sender) clicked = clicked + 1 sender:removeFromParent() end)");
    lua_getglobal(L, "button");
    auto* button = static_cast<Node*>(tolua_tousertype(L, -1, nullptr));
    lua_settop(L, 0);
    scene->addChild(button);
    Director::getInstance()->stepFrame(1.0f / 60);  // only the scene holds the button now
    tap(10, 10);
    EXPECT_EQ(eval("clicked"), "1");
    EXPECT_EQ(eval("tolua.isnull(button)"), "true") << "the button died with its last reference";
    tap(10, 10);
    EXPECT_EQ(eval("clicked"), "1");
}
