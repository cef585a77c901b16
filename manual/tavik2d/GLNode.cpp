// GLNode: the engine side (queueing and calling the draw handler) and its Lua class tv.GLNode.
#include "manual/tavik2d/GLNode.h"
#include "bridge/StackCheck.h"

#include "bridge/ClassExtension.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/LuaStack.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/renderer/Renderer.h"
#include "manual/tavik2d/OpenGLRegistration.h"

#include <new>

namespace tavik2d {

void GLNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer) return;
    _customCommand.init(getGlobalZOrder());
    // The copy of the transform lives in the function: the handler runs later in the frame,
    // when the node may have moved.
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void GLNode::onDraw(const Mat4& transform, uint32_t flags) {
    const int handler = ScriptHandlerMgr::getInstance()->findScriptHandler(
        static_cast<Ref*>(this), ScriptHandlerKind::GLNodeScriptDraw);
    if (!handler) return;
    callScriptHandler(handler, 2, [&](LuaStack& stack) {
        lua_State* L = stack.getState();
        lua_createtable(L, 0, 0);                  // [-1] transform
        for (int k = 0; k < 16; ++k) {
            stack.putFloat(transform.m[k]);        // [-1] element, [-2] transform
            lua_rawseti(L, -2, k + 1);
        }
        stack.putInt(static_cast<int>(flags));     // [-1] flags, [-2] transform
    });
}

} // namespace tavik2d

using tavik2d::GLNode;
using tavik2d::ScriptHandlerKind;
using tavik2d::ScriptHandlerMgr;

namespace {

// The handler registry keys objects by their Ref address, as the bridge does when it forgets one.
void* handlerKey(GLNode* node) {
    return static_cast<tavik2d::Ref*>(node);
}

// tv.GLNode:create() -> a new autoreleased node.
int lua_tavik_GLNode_create(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "tv.GLNode", 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, "#ferror in function 'create'.", &err);
    GLNode* node = new (std::nothrow) GLNode();
    if (!node) return 0;
    node->autorelease();
    toluafix_push_object(L, node->_objectId, &node->_luaId, node, "tv.GLNode");  // [-1] node
    return 1;
}

// node:setShaderProgram(program or nil)
int lua_tavik_GLNode_setShaderProgram(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "tv.GLNode", 0, &err) ||
        !tolua_isusertype(L, 2, "tv.GLProgram", 0, &err) || !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'setShaderProgram'.", &err);
    auto* node = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    if (!node) tolua_error(L, "invalid 'self' in function 'setShaderProgram'", nullptr);
    node->setGLProgram(static_cast<tavik2d::GLProgram*>(tolua_tousertype(L, 2, nullptr)));
    return 0;
}

// node:registerScriptDrawHandler(function): replaces (and releases) an earlier handler.
int lua_tavik_GLNode_registerScriptDrawHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "tv.GLNode", 0, &err) || tolua_isvaluenil(L, 2, &err) ||
        !toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'registerScriptDrawHandler'.", &err);
    auto* node = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    // Checked before the function is stored: a handler without a node would never be released.
    if (!node) tolua_error(L, "invalid 'self' in function 'registerScriptDrawHandler'", nullptr);
    const int handler = toluafix_store_function(L, 2);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(node), handler,
                                                           ScriptHandlerKind::GLNodeScriptDraw);
    return 0;
}

// node:unregisterScriptDrawHandler(): releases the handler.
int lua_tavik_GLNode_unregisterScriptDrawHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "tv.GLNode", 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, "#ferror in function 'unregisterScriptDrawHandler'.", &err);
    auto* node = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    if (!node) tolua_error(L, "invalid 'self' in function 'unregisterScriptDrawHandler'", nullptr);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(handlerKey(node),
                                                             ScriptHandlerKind::GLNodeScriptDraw);
    return 0;
}

// Runs for a userdata that a script handed to Lua (tolua.takeownership). A node's life belongs
// to the engine's reference count, and Lua cannot tell whether a parent or an action still holds
// it, so the node is left alone.
int lua_tavik_GLNode_collect(lua_State* L) {
    (void)L;
    return 0;
}

} // namespace

void lua_tavik_GLNode_register_class(lua_State* L) {
    tolua_cclass(L, "GLNode", "tv.GLNode", "tv.Node", lua_tavik_GLNode_collect);
    tolua_beginmodule(L, "GLNode");  // [-1] class metatable
    tolua_function(L, "create", LUA_CHECKED(lua_tavik_GLNode_create));
    tolua_function(L, "setShaderProgram", LUA_CHECKED(lua_tavik_GLNode_setShaderProgram));
    tolua_endmodule(L);
    registerLuaTypeName(typeid(GLNode), "GLNode", "tv.GLNode");
}

int lua_tavik_GLNode_extend(lua_State* L) {
    if (!L) return 0;
    tavik2d::extendClass(L, "tv.GLNode", {{"registerScriptDrawHandler", lua_tavik_GLNode_registerScriptDrawHandler},
                                          {"unregisterScriptDrawHandler", lua_tavik_GLNode_unregisterScriptDrawHandler}});
    return 1;
}
