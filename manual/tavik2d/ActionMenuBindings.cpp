// Hand-written action, sequence and menu bindings: factories whose arguments are point lists,
// Bezier configurations, lists of actions, layers or menu items, and variadic alignments.

#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/ValueConversions.h"
#include "engine/2d/Layer.h"
#include "engine/actions/CameraActions.h"
#include "engine/actions/GridActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/Menu.h"
#include "engine/actions/MenuItem.h"
#include "engine/actions/NodeActions.h"
#include "engine/actions/SplineActions.h"
#include "engine/base/Log.h"
#include "engine/renderer/PointArray.h"
#include "manual/tavik2d/ManualSupport.h"

#include <memory>
#include <string>

namespace tavik2d::manual {

namespace {

int invalidArguments(lua_State* L, const char* binding) {
    const std::string message = std::string("invalid arguments in function '") + binding + "'";
    tolua_error(L, message.c_str(), nullptr);  // raises
    return 0;
}

// The text of a string or number argument; the empty string for anything else.
std::string textArgument(lua_State* L, int index) {
    const char* text = tolua_tostring(L, index, "");
    return text ? text : "";
}

// A node argument: nil (a null node) or an object of tv.Node or a derived class. Any other value
// would hand the engine an object of an unrelated class as a node, so it is refused.
bool nodeArgument(lua_State* L, int index, Node** node, const char* binding) {
    *node = nullptr;
    return toEngineObject<Node>(L, index, "tv.Node", node, binding);
}

// The live objects of T among the arguments from slot 2 on, in order; everything else skipped.
template <class T>
Vector<T*> objectsFromArguments(lua_State* L, const char* luaType) {
    Vector<T*> objects;
    for (int slot = 2; slot <= lua_gettop(L); ++slot)
        if (T* object = luaconv::liveObjectOfClass<T>(L, slot, luaType)) objects.pushBack(object);
    return objects;
}

// ---------------------------------------------------------------------------------------------
// Spline and Bezier actions

// The duration (argument 2) and the point table (argument 3); false when either does not convert.
bool readDurationAndPoints(lua_State* L, const char* luaName, double* duration, std::unique_ptr<Vec2[]>* points,
                           int* count) {
    Vec2* raw = nullptr;
    *count = 0;
    if (!lua_read_number(L, 2, duration, luaName) || !lua_read_vec2_array(L, 3, &raw, count, luaName)) return false;
    points->reset(raw);
    return true;
}

// (duration, points [, tension]) -> the spline action. A value that does not convert returns
// nothing; an empty point list and a refused action raise the count error.
template <class T, bool withTension>
int createSpline(lua_State* L, const char* luaName, const char* luaType) {
    constexpr int expected = withTension ? 3 : 2;
    const int argc = argumentCount(L);
    if (argc != expected) return countError(L, luaName, argc, expected);
    double duration = 0;
    std::unique_ptr<Vec2[]> points;
    int count = 0;
    if (!readDurationAndPoints(L, luaName, &duration, &points, &count)) return 0;
    double tension = 0;
    if (withTension && !lua_read_number(L, 4, &tension, luaName)) return 0;
    if (count == 0) return countError(L, luaName, argc, expected);
    PointArray* array = PointArray::create(count);
    if (!array) return 0;
    for (int i = 0; i < count; ++i) array->addControlPoint(points[i]);
    T* action = nullptr;
    if constexpr (withTension)
        action = T::create(static_cast<float>(duration), array, static_cast<float>(tension));
    else
        action = T::create(static_cast<float>(duration), array);
    if (!action) return countError(L, luaName, argc, expected);
    return pushObject(L, action, luaType);
}

} // namespace

int lua_tavik_CardinalSplineBy_create(lua_State* L) {
    return createSpline<CardinalSplineBy, true>(L, "tv.CardinalSplineBy:create", "tv.CardinalSplineBy");
}
int lua_tavik_CatmullRomBy_create(lua_State* L) {
    return createSpline<CatmullRomBy, false>(L, "tv.CatmullRomBy:create", "tv.CatmullRomBy");
}
int lua_tavik_CatmullRomTo_create(lua_State* L) {
    return createSpline<CatmullRomTo, false>(L, "tv.CatmullRomTo:create", "tv.CatmullRomTo");
}

namespace {

template <class T>
int createBezier(lua_State* L, const char* luaName, const char* luaType) {
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, luaName, argc, 2);
    double duration = 0;
    std::unique_ptr<Vec2[]> points;
    int count = 0;
    if (!readDurationAndPoints(L, luaName, &duration, &points, &count) || count < 3) return 0;
    _tvBezierConfig config;
    config.controlPoint_1 = points[0];
    config.controlPoint_2 = points[1];
    config.endPosition = points[2];
    T* action = T::create(static_cast<float>(duration), config);
    if (!action) return countError(L, luaName, argc, 2);
    return pushObject(L, action, luaType);
}

} // namespace

int lua_tavik_BezierBy_create(lua_State* L) { return createBezier<BezierBy>(L, "tv.BezierBy:create", "tv.BezierBy"); }
int lua_tavik_BezierTo_create(lua_State* L) { return createBezier<BezierTo>(L, "tv.BezierTo:create", "tv.BezierTo"); }

// ---------------------------------------------------------------------------------------------
// Action lists

namespace {

template <class T>
int createFromActions(lua_State* L, const char* luaName, const char* luaType) {
    const int argc = argumentCount(L);
    if (argc < 1) return countError(L, luaName, argc, 1);
    Vector<FiniteTimeAction*> actions;
    // Each value is a live action that lasts a finite time, or it is left out: nil quietly, any
    // other value (a node, a number, an action that never ends, one destroyed) with a line
    // naming it, so that a game that passed it by mistake learns why that part never ran.
    auto take = [&](int index, int position) {
        if (lua_isnil(L, index)) return true;
        if (FiniteTimeAction* action = luaconv::liveObjectOfClass<FiniteTimeAction>(L, index, "tv.FiniteTimeAction")) {
            actions.pushBack(action);
            return true;
        }
        const bool ended = lua_type(L, index) == LUA_TUSERDATA && !tolua_tousertype(L, index, nullptr);
        const char* what = tolua_typename(L, index);  // [-1] the name
        log("%s: value %d (%s%s) is not a finite-time action; it is left out", luaName, position,
            ended ? "a destroyed " : "", what);
        lua_pop(L, 1);
        return true;
    };
    if (argc == 1 && lua_istable(L, 2)) {
        int position = 0;
        luaconv::forEachElement(L, 2, [&](int element) { return take(element, ++position); });
    } else {
        for (int slot = 2; slot <= argc + 1; ++slot) take(slot, slot - 1);
    }
    return pushObject(L, T::create(actions), luaType);
}

} // namespace

int lua_tavik_Sequence_create(lua_State* L) {
    return createFromActions<Sequence>(L, "tv.Sequence:create", "tv.Sequence");
}
int lua_tavik_Spawn_create(lua_State* L) {
    return createFromActions<Spawn>(L, "tv.Spawn:create", "tv.Spawn");
}

// ---------------------------------------------------------------------------------------------
// Menus and layers

int lua_tavik_Menu_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 0) return luaL_error(L, "create wrong number of arguments: %d, was expecting %d\n", argc, 0);
    Menu* menu = argc == 0 ? Menu::create() : Menu::createWithArray(objectsFromArguments<MenuItem>(L, "tv.MenuItem"));
    return pushObject(L, menu, "tv.Menu");
}

int lua_tavik_LayerMultiplex_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 1) return countError(L, "tv.LayerMultiplex:create", argc, 1);
    Vector<Layer*> layers;
    if (!toObjectVectorFromArgs<Layer>(L, argc, &layers))
        return luaL_error(L, "error in tolua_tavik_LayerMultiplex_create \n");
    return pushObject(L, LayerMultiplex::createWithArray(layers), "tv.LayerMultiplex");
}

namespace {

int alignItems(lua_State* L, const char* binding, const char* countFormat, bool columns) {
    Menu* menu = self<Menu>(L, "tv.Menu", binding);
    const int argc = argumentCount(L);
    if (argc < 1) return luaL_error(L, countFormat, argc, 1);
    ValueVector counts;
    lua_read_value_vector_args(L, argc, &counts);
    if (columns)
        menu->alignItemsInColumnsWithArray(counts);
    else
        menu->alignItemsInRowsWithArray(counts);
    return 0;
}

} // namespace

int lua_tavik_Menu_alignItemsInColumns(lua_State* L) {
    return alignItems(L, "lua_tavik_Menu_alignItemsInColumns",
                      "'alignItemsInColumns' has wrong number of arguments in tolua_tavik_Menu_alignItemsInColumns: %d, was expecting %d\n",
                      true);
}

int lua_tavik_Menu_alignItemsInRows(lua_State* L) {
    return alignItems(L, "lua_tavik_Menu_alignItemsInRows",
                      "'alignItemsInRows' has wrong number of arguments in tolua_tavik_Menu_alignItemsInRows: %d, was expecting %d\n",
                      false);
}

// ---------------------------------------------------------------------------------------------
// Menu items

int lua_tavik_MenuItemFont_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.MenuItemFont:create", argc, 1);
    return pushObject(L, MenuItemFont::create(textArgument(L, 2)), "tv.MenuItemFont");
}

int lua_tavik_MenuItemImage_create(lua_State* L) {
    const int argc = argumentCount(L);
    MenuItemImage* item = nullptr;
    if (argc == 0)
        item = MenuItemImage::create();
    else if (argc == 2)
        item = MenuItemImage::create(textArgument(L, 2), textArgument(L, 3));
    else if (argc == 3)
        item = MenuItemImage::create(textArgument(L, 2), textArgument(L, 3), textArgument(L, 4));
    else
        return countError(L, "tv.MenuItemImage:create", argc, 0);
    return pushObject(L, item, "tv.MenuItemImage");
}

int lua_tavik_MenuItemLabel_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.MenuItemLabel:create", argc, 1);
    Node* label = nullptr;
    if (!nodeArgument(L, 2, &label, "lua_tavik_MenuItemLabel_create"))
        return invalidArguments(L, "lua_tavik_MenuItemLabel_create");
    return pushObject(L, MenuItemLabel::create(label), "tv.MenuItemLabel");
}

int lua_tavik_MenuItemSprite_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2 && argc != 3) return countError(L, "tv.MenuItemSprite:create", argc, 3);
    const char* binding = "lua_tavik_MenuItemSprite_create";
    Node* normal = nullptr;
    Node* selected = nullptr;
    Node* disabled = nullptr;
    if (!nodeArgument(L, 2, &normal, binding) || !nodeArgument(L, 3, &selected, binding) ||
        (argc == 3 && !nodeArgument(L, 4, &disabled, binding)))
        return invalidArguments(L, binding);
    return pushObject(L, MenuItemSprite::create(normal, selected, disabled), "tv.MenuItemSprite");
}

// Sub-items that are not live menu items (nil among them) are skipped: the toggle cannot show them.
int lua_tavik_MenuItemToggle_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc < 1) return countError(L, "tv.MenuItemToggle:create", argc, 1);
    MenuItemToggle* toggle = MenuItemToggle::create();
    if (!toggle) return 0;
    for (MenuItem* item : objectsFromArguments<MenuItem>(L, "tv.MenuItem")) toggle->addSubItem(item);
    toggle->setSelectedIndex(0);
    return pushObject(L, toggle, "tv.MenuItemToggle");
}

// ---------------------------------------------------------------------------------------------
// reverse of the camera and grid actions

namespace {

template <class T>
int reverseAction(lua_State* L, const char* luaType, const char* binding, const char* luaName) {
    T* action = self<T>(L, luaType, binding);
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, luaName, argc, 0, "%s has wrong number of arguments: %d, was expecting %d \n");
    Action* reversed = action->reverse();
    return pushObject(L, reversed, luaType);
}

} // namespace

int lua_tavik_ActionCamera_reverse(lua_State* L) {
    return reverseAction<ActionCamera>(L, "tv.ActionCamera", "lua_tavik_ActionCamera_reverse", "tv.ActionCamera:reverse");
}

int lua_tavik_GridAction_reverse(lua_State* L) {
    return reverseAction<GridAction>(L, "tv.GridAction", "lua_tavik_GridAction_reverse", "tv.GridAction:reverse");
}

} // namespace tavik2d::manual
