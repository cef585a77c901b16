// The math globals (mat4_* and vec3_cross over plain Lua tables) and the tv.utils table.
#include "manual/tavik2d/MathBindings.h"
#include "bridge/StackCheck.h"

#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Node.h"
#include "engine/app/Utils.h"
#include "engine/base/Mat4.h"

namespace tavik2d::manual {

namespace {

// None of these raise: an argument that does not convert makes the function return nothing, so
// the script sees nil.

// A plain number argument: the Lua number conversion, 0 for anything else.
float numberAt(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }

// Shared ending of the matrix functions: pushes the matrix and gives Lua its result count of 1, so
// a caller can return this call directly.
int pushMatrix(lua_State* L, const Mat4& matrix) {
    lua_push_mat4(L, matrix);
    return 1;
}

// Inverts a matrix read into a local, so the result reaches the script as the return value. The
// argument count is not checked here, and further arguments are ignored.
int mat4_getInversed(lua_State* L) {
    Mat4 m;
    if (!lua_read_mat4(L, 1, &m, "mat4_getInversed")) return 0;
    return pushMatrix(L, m.getInversed());
}

// Picks the form by the exact argument count: 3 is (matrix, vec4, out) and 6 is (matrix, x, y, z,
// w, out). With any other count the script gets nothing back.
int mat4_transformVector(lua_State* L) {
    const int argc = lua_gettop(L);
    Mat4 m;
    if (argc == 3) {
        Vec4 vector, out;
        // The third argument has to convert although the transform then writes over it; the result
        // is the pushed vector, so a script must use the return value.
        if (!lua_read_mat4(L, 1, &m, "mat4_transformVector") ||
            !lua_read_vec4(L, 2, &vector, "mat4_transformVector") ||
            !lua_read_vec4(L, 3, &out, "mat4_transformVector"))
            return 0;
        m.transformVector(vector, &out);
        lua_push_vec4(L, out);
        return 1;
    }
    if (argc == 6) {
        Vec3 out;
        if (!lua_read_mat4(L, 1, &m, "mat4_transformVector") || !lua_read_vec3(L, 6, &out, "mat4_transformVector"))
            return 0;
        // The four numbers sit at 2 to 5, between the matrix and the vec3. One that is not a
        // number counts as 0 instead of failing the call, while a bad matrix or vec3 ends it.
        m.transformVector(numberAt(L, 2), numberAt(L, 3), numberAt(L, 4), numberAt(L, 5), &out);
        lua_push_vec3(L, out);
        return 1;
    }
    return 0;
}

// Only the components whose argument is not nil are asked for; an absent argument counts as
// asked for and then fails to convert.
int mat4_decompose(lua_State* L) {
    Mat4 m;
    if (!lua_read_mat4(L, 1, &m, "mat4_decompose")) return 0;
    // To ask for the scale alone a script has to write both nils: (m, s, nil, nil) gives a table
    // with just "scale", while (m, s) also asks for a rotation at index 3 and returns nothing.
    const bool wantScale = !lua_isnil(L, 2);
    const bool wantRotation = !lua_isnil(L, 3);
    const bool wantTranslation = !lua_isnil(L, 4);
    // With three nils the script gets nothing back, not an empty table.
    if (!wantScale && !wantRotation && !wantTranslation) return 0;
    Vec3 scale, translation;
    Quaternion rotation;
    if (wantScale && !lua_read_vec3(L, 2, &scale, "mat4_decompose")) return 0;
    if (wantRotation && !lua_read_quaternion(L, 3, &rotation, "mat4_decompose")) return 0;
    if (wantTranslation && !lua_read_vec3(L, 4, &translation, "mat4_decompose")) return 0;
    // A null pointer tells the engine to leave that component out; the same three flags then
    // decide which fields are stored, so a field never holds a value that was not computed.
    m.decompose(wantScale ? &scale : nullptr, wantRotation ? &rotation : nullptr,
                wantTranslation ? &translation : nullptr);
    lua_newtable(L);  // [-1] result
    if (wantScale) {
        lua_push_vec3(L, scale);
        // lua_setfield pops the vector, which leaves the result table on top again for the next
        // component.
        lua_setfield(L, -2, "scale");
    }
    if (wantRotation) {
        lua_push_quaternion(L, rotation);
        lua_setfield(L, -2, "rotation");
    }
    if (wantTranslation) {
        lua_push_vec3(L, translation);
        lua_setfield(L, -2, "translation");
    }
    return 1;
}

// The operands keep the script's order, which matters because a * b and b * a differ in general.
int mat4_multiply(lua_State* L) {
    Mat4 a, b;
    if (!lua_read_mat4(L, 1, &a, "mat4_multiply") || !lua_read_mat4(L, 2, &b, "mat4_multiply")) return 0;
    return pushMatrix(L, a * b);
}

int mat4_translate(lua_State* L) {
    if (lua_gettop(L) != 2) return 0;
    Mat4 m;
    Vec3 t;
    if (!lua_read_mat4(L, 1, &m, "mat4_translate") || !lua_read_vec3(L, 2, &t, "mat4_translate")) return 0;
    // Changes the local copy in place; the script sees the translated matrix through the return
    // value.
    m.translate(t);
    return pushMatrix(L, m);
}

// The destination comes first here, before the angle, whereas mat4_createTranslation and
// mat4_createRotation take it last. It has to convert even though the rotation is written into it.
int mat4_createRotationZ(lua_State* L) {
    if (lua_gettop(L) != 2) return 0;
    Mat4 out;
    if (!lua_read_mat4(L, 1, &out, "mat4_createRotationZ")) return 0;
    Mat4::createRotationZ(numberAt(L, 2), &out);
    return pushMatrix(L, out);
}

int mat4_setIdentity(lua_State* L) {
    if (lua_gettop(L) != 1) return 0;
    Mat4 m;
    // The matrix read here merely decides whether the call succeeds; setIdentity then replaces its
    // values.
    if (!lua_read_mat4(L, 1, &m, "mat4_setIdentity")) return 0;
    m.setIdentity();
    return pushMatrix(L, m);
}

// Two forms told apart by count: (x, y, z, matrix) with 4 and (vec3, matrix) with 2. The matrix is
// the last argument in both, so its index moves from 4 to 2.
int mat4_createTranslation(lua_State* L) {
    const int argc = lua_gettop(L);
    Mat4 out;
    if (argc == 4) {
        if (!lua_read_mat4(L, 4, &out, "mat4_createTranslation")) return 0;
        Mat4::createTranslation(numberAt(L, 1), numberAt(L, 2), numberAt(L, 3), &out);
        return pushMatrix(L, out);
    }
    if (argc == 2) {
        Vec3 t;
        if (!lua_read_vec3(L, 1, &t, "mat4_createTranslation") || !lua_read_mat4(L, 2, &out, "mat4_createTranslation"))
            return 0;
        Mat4::createTranslation(t, &out);
        return pushMatrix(L, out);
    }
    return 0;
}

// Takes (quaternion, matrix) with 2 arguments and (axis, angle, matrix) with 3. The count alone
// decides, so an axis passed with 2 arguments is read as a quaternion.
int mat4_createRotation(lua_State* L) {
    const int argc = lua_gettop(L);
    Mat4 out;
    if (argc == 2) {
        Quaternion q;
        if (!lua_read_quaternion(L, 1, &q, "mat4_createRotation") || !lua_read_mat4(L, 2, &out, "mat4_createRotation"))
            return 0;
        Mat4::createRotation(q, &out);
        return pushMatrix(L, out);
    }
    if (argc == 3) {
        Vec3 axis;
        if (!lua_read_vec3(L, 1, &axis, "mat4_createRotation") || !lua_read_mat4(L, 3, &out, "mat4_createRotation"))
            return 0;
        Mat4::createRotation(axis, numberAt(L, 2), &out);
        return pushMatrix(L, out);
    }
    return 0;
}

int vec3_cross(lua_State* L) {
    const int argc = lua_gettop(L);
    Vec3 a, b, out;
    // The count is checked before anything is read, so below argc is either 2 or 3.
    if (argc != 2 && argc != 3) return 0;
    if (!lua_read_vec3(L, 1, &a, "vec3_cross") || !lua_read_vec3(L, 2, &b, "vec3_cross")) return 0;
    if (argc == 2) {
        // This form writes the product over the local a, so no third vector is needed. For a = (1,
        // 0, 0) and b = (0, 1, 0) the cross product is (0, 0, 1).
        a.cross(b);
        lua_push_vec3(L, a);
        return 1;
    }
    if (!lua_read_vec3(L, 3, &out, "vec3_cross")) return 0;
    Vec3::cross(a, b, &out);
    lua_push_vec3(L, out);
    return 1;
}

// tv.utils:findChildren(node, name). A value that is not a live node (a '.' call shifts the
// arguments, so the name lands here) finds nothing rather than handing the engine a foreign
// object as a node.
int lua_tavik_utils_findChildren(lua_State* L) {
    Node* node = luaconv::liveObjectOfClass<Node>(L, 2, "tv.Node");
    const char* name = tolua_tostring(L, 3, "");
    // The table is pushed before the node is checked, so a script can loop over the result without
    // testing for nil.
    lua_newtable(L);  // [-1] result
    if (!node) return 1;
    // Lua arrays start at 1; the position goes by address so that appendRefObject can move it on
    // as it stores a child.
    int position = 1;
    for (Node* child : utils::findChildren(*node, name ? name : ""))
        luaconv::appendRefObject(L, child, "tv.Node", &position);
    return 1;
}

} // namespace

} // namespace tavik2d::manual

// The two null names select the globals themselves as the current module, so the names below
// become global functions and not fields of a table.
int lua_tavik_math_register(lua_State* L) {
    using namespace tavik2d::manual;
    if (!L) return 0;
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);  // [-1] globals
    tolua_function(L, "mat4_getInversed", LUA_CHECKED(mat4_getInversed));
    tolua_function(L, "mat4_transformVector", LUA_CHECKED(mat4_transformVector));
    tolua_function(L, "mat4_decompose", LUA_CHECKED(mat4_decompose));
    tolua_function(L, "mat4_multiply", LUA_CHECKED(mat4_multiply));
    tolua_function(L, "mat4_translate", LUA_CHECKED(mat4_translate));
    tolua_function(L, "mat4_createRotationZ", LUA_CHECKED(mat4_createRotationZ));
    tolua_function(L, "mat4_setIdentity", LUA_CHECKED(mat4_setIdentity));
    tolua_function(L, "mat4_createTranslation", LUA_CHECKED(mat4_createTranslation));
    tolua_function(L, "mat4_createRotation", LUA_CHECKED(mat4_createRotation));
    tolua_function(L, "vec3_cross", LUA_CHECKED(vec3_cross));
    tolua_endmodule(L);
    return 0;
}

int lua_tavik_utils_register(lua_State* L) {
    using namespace tavik2d::manual;
    if (!L) return 0;
    // Sets up the tables tolua keeps in the registry, which the module calls below rely on.
    tolua_open(L);
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");  // [-1] tv
    tolua_module(L, "utils", 0);
    tolua_beginmodule(L, "utils");  // [-1] tv.utils
    // The header declares this function weak, so its address can be null at run time. The test
    // keeps a null function from being stored under a name scripts can call.
    if (lua_tavik_utils_captureScreen) tolua_function(L, "captureScreen", LUA_CHECKED(lua_tavik_utils_captureScreen));
    tolua_function(L, "findChildren", LUA_CHECKED(lua_tavik_utils_findChildren));
    // Each beginmodule left one table on the stack: this call removes tv.utils and the next one
    // tv.
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 0;
}
