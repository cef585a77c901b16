// The "gl" fixture: a current GL context on a 64 x 64 offscreen surface (the player has its GL
// view's), the director's projection set to that surface's pixels, and a renderer that tests
// drive by hand:
//   luarun.glSize                          the surface's width and height (64)
//   luarun.visit(node)                     visits the node into the renderer (identity parent, flags 0)
//   luarun.render()                        runs the queued commands; luarun.queued() counts them
//   luarun.glFloats(pname, n)              n values of glGetFloatv
//   luarun.glBufferFloats(target, first, n) n floats of the bound buffer from float `first` on
//   luarun.glAttribOffset(index)           the attribute's pointer (a buffer offset) as a number
// It stays for the gl table's own calls, their arguments, errors and the state they leave, read
// with GL's getters where no frame of a player runs between them; what a script's GL drawing
// shows in the window is tested in the player (draw_primitives, textures_in_gl_nodes,
// gl_script_state, gl_deletes, clear_colour).
#include <GL/glew.h>

#include "tests/luarun/Fixtures.h"

#include "bridge/tolua/Tolua.h"
#include "engine/2d/Node.h"
#include "engine/app/Director.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/Renderer.h"
#include "tests/manual/support/OffscreenGLContext.h"

#include <memory>

namespace luarun {

namespace {

constexpr int kSize = 64;

std::unique_ptr<gltest::OffscreenGLContext> context;
std::unique_ptr<tavik2d::Renderer> renderer;

int visit(lua_State* L) {
    auto* node = static_cast<tavik2d::Node*>(tolua_tousertype(L, 1, nullptr));
    if (!node) return luaL_error(L, "luarun.visit needs a live node");
    node->visit(renderer.get(), tavik2d::Mat4::IDENTITY, 0);
    return 0;
}

int render(lua_State*) {
    renderer->render();
    return 0;
}

int queued(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(renderer->getQueuedCount()));
    return 1;
}

void pushFloats(lua_State* L, const GLfloat* values, int n) {
    lua_createtable(L, n, 0);  // [-1] values
    for (int i = 0; i < n; ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

int glFloats(lua_State* L) {
    const GLenum name = static_cast<GLenum>(luaL_checkinteger(L, 1));
    const int n = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_argcheck(L, n >= 0 && n <= 16, 2, "at most 16 values");
    GLfloat values[16] = {};
    glGetFloatv(name, values);
    pushFloats(L, values, n);
    return 1;
}

int glBufferFloats(lua_State* L) {
    const GLenum target = static_cast<GLenum>(luaL_checkinteger(L, 1));
    const int first = static_cast<int>(luaL_checkinteger(L, 2));
    const int n = static_cast<int>(luaL_checkinteger(L, 3));
    luaL_argcheck(L, first >= 0, 2, "not negative");
    luaL_argcheck(L, n >= 0 && n <= 256, 3, "at most 256 floats");
    GLfloat values[256] = {};
    glGetBufferSubData(target, GLintptr(4) * first, GLsizeiptr(4) * n, values);
    pushFloats(L, values, n);
    return 1;
}

int glAttribOffset(lua_State* L) {
    void* pointer = nullptr;
    glGetVertexAttribPointerv(static_cast<GLuint>(luaL_checkinteger(L, 1)),
                              GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<intptr_t>(pointer)));
    return 1;
}

} // namespace

void installGLFixture(lua_State* L) {
    context = std::make_unique<gltest::OffscreenGLContext>(kSize, kSize);
    if (!context->ok()) luaL_error(L, "gl fixture: %s", context->error().c_str());
    renderer = std::make_unique<tavik2d::Renderer>();
    tavik2d::Mat4 projection;
    tavik2d::Mat4::createOrthographicOffCenter(0, kSize, 0, kSize, -1, 1, &projection);
    tavik2d::Director* director = tavik2d::Director::getInstance();
    director->loadMatrix(tavik2d::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    director->loadIdentityMatrix(tavik2d::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_pushinteger(L, kSize);
    lua_setfield(L, -2, "glSize");
    const luaL_Reg functions[] = {{"visit", visit}, {"render", render}, {"queued", queued},
                                  {"glFloats", glFloats}, {"glBufferFloats", glBufferFloats},
                                  {"glAttribOffset", glAttribOffset}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    lua_pop(L, 1);
}

void closeGLFixture() {
    renderer.reset();
    if (context && context->ok()) tavik2d::DrawPrimitives::free();
    context.reset();
}

} // namespace luarun
