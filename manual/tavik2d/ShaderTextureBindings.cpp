// Hand-written shader-program, texture and sprite-batch bindings: tv.GLProgram's array uniforms
// and records, tv.GLProgramState's attribute pointer, tv.Texture2D's parameters as four numbers,
// tv.SpriteBatchNode's descendants, and the two-number setBlendFunc of the sprite-side classes.
#include "manual/tavik2d/DrawingBindings.h"

#include "bindings/core/GeneratedBindings.h"
#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/RenderRecordConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "engine/2d/AtlasNode.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "manual/tavik2d/CallbackBindings.h"
#include "manual/tavik2d/ManualSupport.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace tavik2d::manual {

namespace {

// Implements Lua C functions that unpack script arguments, call the engine object and hand back a
// result. A member binding resolves its receiver at stack index 1 through self, compares
// argumentCount with what it expects, then reads arguments from index 2 upward, so argument n sits
// at index n + 1. The array uniform setters share one template and differ in element type, values
// per item and the engine setter called. Depending on the method, a script gets back a value, the
// receiver itself or nothing.
constexpr const char* kMemberCountError = "%s has wrong number of arguments: %d, was expecting %d \n";


// Dropping everything above index 1 leaves the receiver on top, so the caller gets the same object
// back and can chain calls. It relies on index 1 still holding the receiver.
int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_tavik_Sprite_setBlendFunc_manual(lua_State* L) {
    // The class, its Lua type name, the binding name and the generated binding have to belong
    // together; the same holds for the two wrappers below. Argument handling is left entirely to
    // dispatchBlendFunc, which is given the generated function to work with.
    return dispatchBlendFunc<Sprite>(L, "tv.Sprite", "lua_tavik_Sprite_setBlendFunc", lua_tavik_Sprite_setBlendFunc);
}

int lua_tavik_SpriteBatchNode_setBlendFunc_manual(lua_State* L) {
    return dispatchBlendFunc<SpriteBatchNode>(L, "tv.SpriteBatchNode", "lua_tavik_SpriteBatchNode_setBlendFunc",
                                              lua_tavik_SpriteBatchNode_setBlendFunc);
}

int lua_tavik_AtlasNode_setBlendFunc_manual(lua_State* L) {
    return dispatchBlendFunc<AtlasNode>(L, "tv.AtlasNode", "lua_tavik_AtlasNode_setBlendFunc",
                                        lua_tavik_AtlasNode_setBlendFunc);
}

// ---------------------------------------------------------------------------------------------
// tv.GLProgram

// The result of the initialisation is not looked at: a program whose files are missing is still
// a program (it stays unlinked).
int lua_tavik_GLProgram_create(lua_State* L) {
    const int argc = argumentCount(L);
    // Index 1 is taken by the value the method is called on, so the two file names are at indexes
    // 2 and 3.
    if (argc != 2) return countError(L, "tv.GLProgram:create", argc, 2, "%s wrong number of arguments: %d, was expecting %d\n");
    std::string vertex, fragment;
    lua_read_std_string(L, 2, &vertex, "tv.GLProgram:create");
    lua_read_std_string(L, 3, &fragment, "tv.GLProgram:create");
    // The nothrow form yields null instead of throwing a C++ exception through Lua; the script
    // then receives no value.
    auto* program = new (std::nothrow) GLProgram();
    if (!program) return 0;
    // The autorelease pool takes over the reference from construction, so no path below has to
    // release the program.
    program->autorelease();
    program->initWithFilenames(vertex, fragment);
    return pushObject(L, program, "tv.GLProgram");
}

int lua_tavik_GLProgram_getProgram(lua_State* L) {
    GLProgram* program = self<GLProgram>(L, "tv.GLProgram", "lua_tavik_GLProgram_getProgram");
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.GLProgram:getProgram", argc, 0);
    tolua_pushnumber(L, program->getProgram());
    return 1;
}

int lua_tavik_GLProgram_getUniform(lua_State* L) {
    constexpr const char* name = "tv.GLProgram:getUniform";
    GLProgram* program = self<GLProgram>(L, "tv.GLProgram", "lua_tavik_GLProgram_getUniform");
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, name, argc, 1, kMemberCountError);
    std::string uniformName;
    // An unreadable name returns no value at all, while a readable name without a matching uniform
    // returns an explicit nil.
    if (!lua_read_std_string(L, 2, &uniformName, name)) return 0;
    if (Uniform* uniform = program->getUniform(uniformName)) lua_push_uniform(L, *uniform);
    else lua_pushnil(L);
    return 1;
}

int lua_tavik_GLProgram_getVertexAttrib(lua_State* L) {
    constexpr const char* name = "tv.GLProgram:getVertexAttrib";
    GLProgram* program = self<GLProgram>(L, "tv.GLProgram", "lua_tavik_GLProgram_getVertexAttrib");
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, name, argc, 1, kMemberCountError);
    std::string attribName;
    if (!lua_read_std_string(L, 2, &attribName, name)) return 0;
    if (VertexAttrib* attrib = program->getVertexAttrib(attribName)) lua_push_vertex_attrib(L, *attrib);
    else lua_pushnil(L);
    return 1;
}

int lua_tavik_GLProgram_setUniformLocationF32(lua_State* L) {
    GLProgram* program = self<GLProgram>(L, "tv.GLProgram", "lua_tavik_GLProgram_setUniformLocationF32");
    const int argc = argumentCount(L);
    // Accepts a location plus one to four components. The upper bound also keeps the loop below
    // inside v, whose last slot is filled when argc is 5.
    if (argc < 2 || argc > 5)
        return countError(L, "tv.GLProgram:setUniformLocationF32", argc, 2,
                          " %s has wrong number of arguments: %d, was expecting %d\n");
    const int location = luaconv::toInt32(tolua_tonumber(L, 2, 0));
    float v[4] = {};
    // Components start at index 3, after the location. With argc 4, i runs from 0 to 2, indexes 3
    // to 5 fill v[0] to v[2], and the switch picks the 3f setter.
    for (int i = 0; i < argc - 1; ++i) v[i] = static_cast<float>(tolua_tonumber(L, 3 + i, 0));
    switch (argc) {
    case 2: program->setUniformLocationWith1f(location, v[0]); break;
    case 3: program->setUniformLocationWith2f(location, v[0], v[1]); break;
    case 4: program->setUniformLocationWith3f(location, v[0], v[1], v[2]); break;
    // Reached only with argc 5, since the range check has ruled out everything else.
    default: program->setUniformLocationWith4f(location, v[0], v[1], v[2], v[3]); break;
    }
    return 0;
}

namespace {

// More values than any GL implementation takes in one uniform array: refused like a failed
// allocation rather than attempted.
constexpr uint64_t kMaxUniformValues = uint64_t(1) << 20;

// An element of an array setter's table: integers through the checked conversion (NaN or out of
// range gives INT32_MIN), floats as they are.
template <class Value>
Value uniformValue(lua_Number n) {
    // A plain cast of a NaN or out-of-range double to int is undefined behaviour, which is why
    // integers take a separate branch.
    if constexpr (std::is_integral_v<Value>) return luaconv::toInt32(n);
    else return static_cast<Value>(n);
}

// The six array setters: (location, values table, count) with `perItem` values per vector or
// matrix, read from the table (a nil element is 0) and handed to the setter with the count.
template <class Value, class Set>
int setUniformArray(lua_State* L, const char* method, unsigned int perItem, const char* arrayWord, Set set) {
    // Two names grow from the one method string: for setUniformLocationWith2iv, this one is
    // lua_tavik_GLProgram_setUniformLocationWith2iv, and luaName is
    // tv.GLProgram:setUniformLocationWith2iv.
    const std::string binding = std::string("lua_tavik_GLProgram_") + method;
    GLProgram* program = self<GLProgram>(L, "tv.GLProgram", binding.c_str());
    const std::string luaName = std::string("tv.GLProgram:") + method;
    const int argc = argumentCount(L);
    if (argc != 3) return countError(L, luaName.c_str(), argc, 3, kMemberCountError);
    int location = 0;
    unsigned int count = 0;
    // Location is at index 2 and count at index 4; the table between them is read only in the
    // loop, once the size is known.
    if (!lua_read_int32(L, 2, &location, luaName.c_str()) || !lua_read_uint32(L, 4, &count, luaName.c_str()))
        return luaL_error(L, "Parse params error in the %s", binding.c_str());
    // Widened before multiplying: 16 values times a count of 268435456 is 2^32, which would wrap
    // to 0 in 32 bits and slip under the limit.
    const uint64_t total = uint64_t(perItem) * count;
    // An oversized request and a failed allocation both end as null and share the error below. The
    // limit of 1048576 values allows 65536 matrices of 16. A count of 0 still gives a non-null,
    // empty array, so the setter runs with count 0.
    std::unique_ptr<Value[]> values(total <= kMaxUniformValues ? new (std::nothrow) Value[total] : nullptr);
    if (!values) return luaL_error(L, "Allocate %s in the %s failed!", arrayWord, binding.c_str());
    // The count decides how many elements are read, not the table's length, so surplus elements
    // are ignored. Lua tables start at 1, hence i + 1; the limit above keeps the cast to int
    // lossless.
    for (uint64_t i = 0; i < total; ++i)
        values[i] = uniformValue<Value>(tolua_tofieldnumber(L, 3, static_cast<int>(i + 1), 0));
    set(program, location, values.get(), count);
    return returnSelf(L);
}

} // namespace

int lua_tavik_GLProgram_setUniformLocationWith2iv(lua_State* L) {
    // The 2 must match the components the engine setter takes per vector; a smaller number would
    // leave the buffer too short for the count passed along.
    return setUniformArray<int>(L, "setUniformLocationWith2iv", 2, "intArray", [](GLProgram* p, int l, int* v, unsigned c) {
        p->setUniformLocationWith2iv(l, v, c);
    });
}

int lua_tavik_GLProgram_setUniformLocationWith3iv(lua_State* L) {
    return setUniformArray<int>(L, "setUniformLocationWith3iv", 3, "intArray", [](GLProgram* p, int l, int* v, unsigned c) {
        p->setUniformLocationWith3iv(l, v, c);
    });
}

int lua_tavik_GLProgram_setUniformLocationWith4iv(lua_State* L) {
    return setUniformArray<int>(L, "setUniformLocationWith4iv", 4, "intArray", [](GLProgram* p, int l, int* v, unsigned c) {
        p->setUniformLocationWith4iv(l, v, c);
    });
}

int lua_tavik_GLProgram_setUniformLocationWithMatrix2fv(lua_State* L) {
    // Four values per item, because a 2x2 matrix is passed as a flat run of floats; the 3x3 and
    // 4x4 versions below use 9 and 16 likewise.
    return setUniformArray<float>(L, "setUniformLocationWithMatrix2fv", 4, "matrixArry",
                                  [](GLProgram* p, int l, float* v, unsigned c) { p->setUniformLocationWithMatrix2fv(l, v, c); });
}

int lua_tavik_GLProgram_setUniformLocationWithMatrix3fv(lua_State* L) {
    return setUniformArray<float>(L, "setUniformLocationWithMatrix3fv", 9, "matrixArry",
                                  [](GLProgram* p, int l, float* v, unsigned c) { p->setUniformLocationWithMatrix3fv(l, v, c); });
}

int lua_tavik_GLProgram_setUniformLocationWithMatrix4fv(lua_State* L) {
    return setUniformArray<float>(L, "setUniformLocationWithMatrix4fv", 16, "matrixArry",
                                  [](GLProgram* p, int l, float* v, unsigned c) { p->setUniformLocationWithMatrix4fv(l, v, c); });
}

// ---------------------------------------------------------------------------------------------
// tv.GLProgramState, tv.Texture2D, tv.SpriteBatchNode

// The offset is the attribute's byte offset into the bound buffer, passed as the pointer value.
int lua_tavik_GLProgramState_setVertexAttribPointer(lua_State* L) {
    constexpr const char* name = "tv.GLProgramState:setVertexAttribPointer";
    GLProgramState* state = self<GLProgramState>(L, "tv.GLProgramState", "lua_tavik_GLProgramState_setVertexAttribPointer");
    const int argc = argumentCount(L);
    if (argc != 6) return countError(L, name, argc, 6, kMemberCountError);
    std::string attrib;
    int size = 0, stride = 0;
    unsigned int type = 0;
    bool normalized = false;
    double offset = 0;
    // The reads short-circuit, so the first argument that fails ends the call with no result and
    // the state untouched. Only a full success returns the receiver.
    if (!lua_read_std_string(L, 2, &attrib, name) || !lua_read_int32(L, 3, &size, name) ||
        !lua_read_uint32(L, 4, &type, name) || !lua_read_boolean(L, 5, &normalized, name) ||
        !lua_read_int32(L, 6, &stride, name) || !lua_read_number(L, 7, &offset, name))
        return 0;
    // A double cannot be reinterpreted as a pointer, so it goes through intptr_t first: an offset
    // of 12 becomes the pointer value 12, and any fraction is dropped.
    state->setVertexAttribPointer(attrib, size, type, normalized, stride,
                                  reinterpret_cast<void*>(static_cast<intptr_t>(offset)));
    return returnSelf(L);
}

int lua_tavik_Texture2D_setTexParameters(lua_State* L) {
    Texture2D* texture = self<Texture2D>(L, "tv.Texture2D", "lua_tavik_Texture2D_setTexParameters");
    const int argc = argumentCount(L);
    if (argc != 4)
        return luaL_error(L, "'setTexParameters' function of Texture2D wrong number of arguments: %d, was expecting %d\n",
                          argc, 4);
    TexParams params;
    // Scripts pass the four numbers in the order min filter, mag filter, wrap S, wrap T.
    params.minFilter = toUint32(tolua_tonumber(L, 2, 0));
    params.magFilter = toUint32(tolua_tonumber(L, 3, 0));
    params.wrapS = toUint32(tolua_tonumber(L, 4, 0));
    params.wrapT = toUint32(tolua_tonumber(L, 5, 0));
    texture->setTexParameters(params);
    return 0;
}

// The sprites are pushed without an extra reference: the table holds them as long as the batch
// does, and an extra retain would keep every sprite alive for good.
int lua_tavik_SpriteBatchNode_getDescendants(lua_State* L) {
    SpriteBatchNode* batch = self<SpriteBatchNode>(L, "tv.SpriteBatchNode", "lua_tavik_SpriteBatchNode_getDescendants");
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.SpriteBatchNode:getDescendants", argc, 0, kMemberCountError);
    lua_newtable(L);  // [-1] sprites
    // Declared outside the loop and passed by address so the table index carries over from one
    // sprite to the next, starting at Lua's first index. A batch without descendants returns an
    // empty table, not nil.
    int position = 1;
    for (Sprite* sprite : batch->getDescendants()) luaconv::appendRefObject(L, sprite, "tv.Sprite", &position);
    return 1;
}

} // namespace tavik2d::manual
