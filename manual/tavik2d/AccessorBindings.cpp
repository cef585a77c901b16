// Hand-written accessors of core classes: node geometry and transforms in several forms, polygon
// records and their fields, tile-map lookups with out-values, camera unprojection, the GL view's
// touches and small service calls.
#include "manual/tavik2d/AccessorBindings.h"

#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/ValueConversions.h"
#include "engine/2d/AutoPolygon.h"
#include "engine/2d/Camera.h"
#include "engine/2d/Node.h"
#include "engine/2d/PolygonInfo.h"
#include "engine/2d/TMXLayer.h"
#include "engine/2d/TMXMapInfo.h"
#include "engine/2d/TMXTiledMap.h"
#include "engine/actions/CameraActions.h"
#include "engine/app/Director.h"
#include "engine/base/Console.h"
#include "engine/base/Log.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/UserDefault.h"
#include "engine/events/Touch.h"
#include "engine/platform/Application.h"
#include "engine/platform/ContainerFiles.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "manual/tavik2d/CallbackBindings.h"
#include "manual/tavik2d/ManualSupport.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tavik2d::manual {

namespace {

// Count-error texts of these accessors, beside kCountError (no blank before the line end).
constexpr const char* kMemberCountError = "%s has wrong number of arguments: %d, was expecting %d \n";
constexpr const char* kStaticCountError = "%s has wrong number of arguments: %d, was expecting %d\n ";
constexpr const char* kOverloadedCountError = "%s has wrong number of arguments: %d, was expecting %d";
constexpr const char* kNodeCountError = "%s function in Node has wrong number of arguments: %d, was expecting %d\n";

int memberCountError(lua_State* L, const char* luaName, int given, int expected) {
    return countError(L, luaName, given, expected, kMemberCountError);
}

[[noreturn]] void invalidArguments(lua_State* L, const char* binding) {
    const std::string message = std::string("invalid arguments in function '") + binding + "'";
    tolua_error(L, message.c_str(), nullptr);
}

int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// tv.Node

// Numbers given as arguments 2 and 3 seed the two outputs, which the engine overwrites.
int lua_tavik_Node_getPosition(lua_State* L) {
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_getPosition");
    const int argc = argumentCount(L);
    if (argc > 2) return countError(L, "tv.Node:getPosition", argc, 0, kNodeCountError);
    float x = argc >= 1 ? static_cast<float>(tolua_tonumber(L, 2, 0)) : 0.f;
    float y = argc >= 2 ? static_cast<float>(tolua_tonumber(L, 3, 0)) : 0.f;
    node->getPosition(&x, &y);
    tolua_pushnumber(L, x);
    tolua_pushnumber(L, y);
    return 2;
}

int lua_tavik_Node_setAnchorPoint(lua_State* L) {
    constexpr const char* name = "tv.Node:setAnchorPoint";
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_setAnchorPoint");
    const int argc = argumentCount(L);
    Vec2 point;
    if (argc == 1) {
        if (!lua_read_vec2(L, 2, &point, name)) return 0;
    } else if (argc == 2) {
        double x = 0, y = 0;
        if (!lua_read_number(L, 2, &x, name) || !lua_read_number(L, 3, &y, name)) return 0;
        point = Vec2(static_cast<float>(x), static_cast<float>(y));
    } else {
        return memberCountError(L, name, argc, 1);
    }
    node->setAnchorPoint(point);
    return returnSelf(L);
}

int lua_tavik_Node_setContentSize(lua_State* L) {
    constexpr const char* name = "tv.Node:setContentSize";
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_setContentSize");
    const int argc = argumentCount(L);
    Size size;
    if (argc == 1) {
        if (!lua_read_size(L, 2, &size, name)) return 0;
    } else if (argc == 2) {
        double width = 0, height = 0;
        if (!lua_read_number(L, 2, &width, name) || !lua_read_number(L, 3, &height, name)) return 0;
        size = Size(static_cast<float>(width), static_cast<float>(height));
    } else {
        return memberCountError(L, name, argc, 1);
    }
    node->setContentSize(size);
    return returnSelf(L);
}

int lua_tavik_Node_setAdditionalTransform(lua_State* L) {
    constexpr const char* name = "tv.Node:setAdditionalTransform";
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_setAdditionalTransform");
    const int argc = argumentCount(L);
    if (argc == 1) {
        AffineTransform affine;
        if (lua_read_affine_transform(L, 2, &affine, name)) {
            node->setAdditionalTransform(affine);
            return returnSelf(L);
        }
        Mat4 matrix;
        if (lua_read_mat4(L, 2, &matrix, name)) {
            node->setAdditionalTransform(&matrix);
            return returnSelf(L);
        }
    }
    return memberCountError(L, name, argc, 1);
}

int lua_tavik_Node_setRotationQuat(lua_State* L) {
    constexpr const char* name = "tv.Node:setRotationQuat";
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_setRotationQuat");
    const int argc = argumentCount(L);
    Quaternion quat;
    if (argc != 1 || !lua_read_quaternion(L, 2, &quat, name)) return memberCountError(L, name, argc, 1);
    node->setRotationQuat(quat);
    return returnSelf(L);
}

// ---------------------------------------------------------------------------------------------
// Polygons: tv.AutoPolygon, tv.PolygonInfo

int lua_tavik_AutoPolygon_generatePolygon(lua_State* L) {
    constexpr const char* binding = "lua_tavik_AutoPolygon_generatePolygon";
    const int argc = argumentCount(L);
    if (argc < 1 || argc > 4) return countError(L, "tv.AutoPolygon:generatePolygon", argc, 1, kStaticCountError);
    std::string file;
    Rect rect = Rect::ZERO;
    double epsilon = 2.0, threshold = 0.05;
    bool ok = lua_read_std_string(L, 2, &file, binding);
    if (argc >= 2) ok = lua_read_rect(L, 3, &rect, binding) && ok;
    if (argc >= 3) ok = lua_read_number(L, 4, &epsilon, binding) && ok;
    if (argc >= 4) ok = lua_read_number(L, 5, &threshold, binding) && ok;
    if (!ok) invalidArguments(L, binding);
    auto* info = new PolygonInfo(AutoPolygon::generatePolygon(file, rect, static_cast<float>(epsilon),
                                                              static_cast<float>(threshold)));
    return pushOwnedByLua(L, info, "tv.PolygonInfo");
}

// The collectors empty the box as they destroy its record: a script can reach ".collector" through
// the class and call it itself, and the collection that follows must not destroy the record again.
int lua_tavik_AutoPolygon_collect(lua_State* L) {
    return tolua_delete_collector<AutoPolygon>(L);
}

int lua_tavik_PolygonInfo_collect(lua_State* L) {
    return tolua_delete_collector<PolygonInfo>(L);
}

// Field accessors: tolua calls the getter with (object, name) and the setter with (object, value).
// Read on the class table itself there is no record, and the field reads as nil.
int lua_tavik_PolygonInfo_get_rect(lua_State* L) {
    auto* info = static_cast<PolygonInfo*>(tolua_tousertype(L, 1, nullptr));
    if (!info) return 0;
    lua_push_rect(L, info->rect);
    return 1;
}

int lua_tavik_PolygonInfo_set_rect(lua_State* L) {
    auto* info = static_cast<PolygonInfo*>(tolua_tousertype(L, 1, nullptr));
    Rect rect;
    if (info && lua_read_rect(L, 2, &rect, "tv.PolygonInfo:rect")) info->rect = rect;
    return 0;
}

int lua_tavik_PolygonInfo_get_filename(lua_State* L) {
    auto* info = static_cast<PolygonInfo*>(tolua_tousertype(L, 1, nullptr));
    if (!info) return 0;
    tolua_pushstring(L, info->filename.c_str());
    return 1;
}

int lua_tavik_PolygonInfo_set_filename(lua_State* L) {
    auto* info = static_cast<PolygonInfo*>(tolua_tousertype(L, 1, nullptr));
    std::string filename;
    if (info && lua_read_std_string(L, 2, &filename, "tv.PolygonInfo:filename")) info->filename = filename;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Tile maps

int lua_tavik_TMXLayer_getTileGIDAt(lua_State* L) {
    constexpr const char* name = "tv.TMXLayer:getTileGIDAt";
    TMXLayer* layer = self<TMXLayer>(L, "tv.TMXLayer", "lua_tavik_TMXLayer_getTileGIDAt");
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2) return memberCountError(L, name, argc, 1);
    Vec2 position;
    if (!lua_read_vec2(L, 2, &position, name)) return 0;
    uint32_t gid = 0;
    uint32_t flags = 0;  // flip bits: pushed unsigned, as the engine keeps them
    if (argc == 1) {
        gid = layer->getTileGIDAt(position, nullptr);
    } else {
        int given = 0;
        if (!lua_read_int32(L, 3, &given, name)) return 0;
        auto written = static_cast<TMXTileFlags>(static_cast<uint32_t>(given));
        gid = layer->getTileGIDAt(position, &written);
        flags = static_cast<uint32_t>(written);
    }
    tolua_pushnumber(L, gid);
    tolua_pushnumber(L, flags);
    return 2;
}

// The layer copies the tiles, so nothing here outlives the call.
int lua_tavik_TMXLayer_setTiles(lua_State* L) {
    constexpr const char* name = "tv.TMXLayer:setTiles";
    TMXLayer* layer = self<TMXLayer>(L, "tv.TMXLayer", "lua_tavik_TMXLayer_setTiles");
    const int argc = argumentCount(L);
    if (argc != 1) return memberCountError(L, name, argc, 1);
    const size_t length = lua_istable(L, 2) ? lua_objlen(L, 2) : 0;
    if (length == 0) return luaL_error(L, "Table's len equal 0");
    std::vector<uint32_t> tiles;
    tiles.reserve(length);
    for (size_t i = 1; i <= length; ++i) tiles.push_back(toUint32(tolua_tofieldnumber(L, 2, static_cast<int>(i), 0)));
    layer->setTiles(tiles);
    return returnSelf(L);
}

int lua_tavik_TMXTiledMap_getPropertiesForGID(lua_State* L) {
    constexpr const char* name = "tv.TMXTiledMap:getPropertiesForGID";
    TMXTiledMap* map = self<TMXTiledMap>(L, "tv.TMXTiledMap", "lua_tavik_TMXTiledMap_getPropertiesForGID");
    const int argc = argumentCount(L);
    if (argc != 1) return memberCountError(L, name, argc, 1);
    int gid = 0;
    if (!lua_read_int32(L, 2, &gid, name)) return 0;
    lua_push_value(L, map->getPropertiesForGID(gid));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Cameras

int lua_tavik_Camera_unproject(lua_State* L) {
    constexpr const char* name = "tv.Camera:unproject";
    Camera* camera = self<Camera>(L, "tv.Camera", "lua_tavik_Camera_unproject");
    const int argc = argumentCount(L);
    if (argc == 1) {
        Vec3 source;
        if (!lua_read_vec3(L, 2, &source, name)) invalidArguments(L, "lua_tavik_Camera_unproject");
        lua_push_vec3(L, camera->unproject(source));
        return 1;
    }
    if (argc == 3) {
        Size viewport;
        Vec3 source, destination;
        if (!lua_read_size(L, 2, &viewport, name) || !lua_read_vec3(L, 3, &source, name) ||
            !lua_read_vec3(L, 4, &destination, name))
            return 0;
        camera->unproject(viewport, &source, &destination);
        lua_push_vec3(L, destination);
        return 1;
    }
    return memberCountError(L, name, argc, 3);
}

int lua_tavik_OrbitCamera_sphericalRadius(lua_State* L) {
    constexpr const char* name = "tv.OrbitCamera:sphericalRadius";
    OrbitCamera* camera = self<OrbitCamera>(L, "tv.OrbitCamera", "lua_tavik_OrbitCamera_sphericalRadius");
    const int argc = argumentCount(L);
    if (argc != 3) return memberCountError(L, name, argc, 3);
    double values[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!lua_read_number(L, i + 2, &values[i], name)) return 0;
    float radius = static_cast<float>(values[0]);
    float zenith = static_cast<float>(values[1]);
    float azimuth = static_cast<float>(values[2]);
    camera->sphericalRadius(&radius, &zenith, &azimuth);
    tolua_pushnumber(L, radius);
    tolua_pushnumber(L, zenith);
    tolua_pushnumber(L, azimuth);
    return 3;
}

// ---------------------------------------------------------------------------------------------
// Services

int lua_tavik_GLView_getAllTouches(lua_State* L) {
    GLView* view = self<GLView>(L, "tv.GLView", "lua_tavik_GLView_getAllTouches");
    const int argc = argumentCount(L);
    if (argc != 0) return memberCountError(L, "tv.GLView:getAllTouches", argc, 0);
    lua_newtable(L);  // [-1] touches
    int position = 1;
    for (Touch* touch : view->getAllTouches()) luaconv::appendRefObject(L, touch, "tv.Touch", &position);
    return 1;
}

namespace {

// The target is never an iOS device, so both questions are answered no; the platform is still
// asked, as the script may rely on the application existing.
int answerNotIOS(lua_State* L, const char* luaName) {
    const int argc = argumentCount(L);
    if (argc != 0) return memberCountError(L, luaName, argc, 0);
    if (Application* app = Application::getInstance()) (void)app->getTargetPlatform();
    tolua_pushboolean(L, 0);
    return 1;
}

} // namespace

int lua_tavik_Application_isIOS64bit(lua_State* L) { return answerNotIOS(L, "tv.Application:isIOS64bit"); }
int lua_tavik_Application_is64BitIOSDevice(lua_State* L) { return answerNotIOS(L, "tv.Application:is64BitIOSDevice"); }

// Writes the text to a connection of the console (the console hands commands their descriptor),
// only while it is still the connection a script command was handed: one that opened after the
// asker closed never gets its answer. Such an answer never waits for its client to read it (the
// console writes it as the client reads). Any other descriptor is refused: it may be the window
// system's socket or a file of the player's own, which a stray write corrupts or blocks on.
int lua_tavik_Console_send(lua_State* L) {
    constexpr const char* name = "tv.Console:send";
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, name, argc, 2, kOverloadedCountError);
    int socket = 0;
    std::string data;
    if (!lua_read_int32(L, 2, &socket, name) || !lua_read_std_string(L, 3, &data, name)) return 0;
    Director* director = Director::getInstanceIfAny();
    Console* console = director ? director->getConsole() : nullptr;
    if (console && console->ownsDescriptor(socket)) {
        console->sendToConnection(socket, commandConnection(socket), data);
        return 0;
    }
    log("%s: descriptor %d is not a connection of the console; nothing is sent", name, socket);
    return 0;
}

// Blocks the main thread, as the console's "wait" does; nothing for a count that is not positive.
int lua_tavik_Console_wait(lua_State* L) {
    constexpr const char* name = "tv.Console:wait";
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, name, argc, 1, kOverloadedCountError);
    int seconds = 0;
    if (!lua_read_int32(L, 2, &seconds, name)) return 0;
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(seconds) * 1000));
    return 0;
}

int lua_tavik_FileUtils_getStringFromFile(lua_State* L) {
    constexpr const char* name = "tv.FileUtils:getStringFromFile";
    const int argc = argumentCount(L);
    std::string file;
    if (argc != 1 || !lua_read_std_string(L, 2, &file, name)) return countError(L, name, argc, 1);
    FileUtils* files = FileUtils::getInstance();
    String* text = files ? createStringWithContentsOfFile(files->fullPathForFilename(file)) : nullptr;
    if (!text) {
        lua_pushnil(L);
        return 1;
    }
    tolua_pushstring(L, text->getCString());
    return 1;
}

int lua_tavik_UserDefault_getInstance(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.UserDefault:getInstance", argc, 0);
    tolua_pushusertype(L, UserDefault::getInstance(), "tv.UserDefault");  // nil for none
    return 1;
}

} // namespace tavik2d::manual
