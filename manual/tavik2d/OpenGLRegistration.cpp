// lua_tavik_opengl_register: tv.GLNode, tv.DrawPrimitives and the gl table, in their fixed order.
#include "manual/tavik2d/OpenGLRegistration.h"
#include "bridge/StackCheck.h"

#include "bridge/tolua/Tolua.h"
#include "bindings/gl/GeneratedFunctions.h"

int lua_tavik_opengl_register(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "tv.GLNode");
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");               // [-1] tv
    lua_tavik_GLNode_register_class(L);
    tolua_module(L, "DrawPrimitives", 0);
    tolua_beginmodule(L, "DrawPrimitives");   // [-1] tv.DrawPrimitives, [-2] tv
    lua_tavik_DrawPrimitives_register_functions(L);
    tolua_endmodule(L);
    tolua_endmodule(L);                       // back to the globals
    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");               // [-1] gl
    lua_gl_register_functions(L);
    tolua_endmodule(L);
    return 1;
}
