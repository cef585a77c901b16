-- The hand-written core registration in the player's state: every callback, action and menu
-- binding sits in its own class metatable, shadowing the base's entry only for its class.
local t = require "testing"
luarun.fixture("engine")

local registry = debug.getregistry()

t.case("each class metatable holds its hand-written functions", function()
  local listener = {"create", "registerScriptHandler", "clone"}
  for class, names in pairs {
    Node = {"registerScriptHandler", "unregisterScriptHandler", "scheduleUpdateWithPriorityLua", "unscheduleUpdate",
            "enumerateChildren"},
    Layer = {"registerScriptTouchHandler", "unregisterScriptTouchHandler", "registerScriptKeypadHandler",
             "unregisterScriptKeypadHandler", "registerScriptAccelerateHandler", "unregisterScriptAccelerateHandler",
             "setTouchEnabled", "isTouchEnabled", "setTouchMode", "getTouchMode", "setSwallowsTouches",
             "isSwallowsTouches", "setKeyboardEnabled", "isKeyboardEnabled", "setAccelerometerEnabled",
             "isAccelerometerEnabled", "setAccelerometerInterval"},
    MenuItem = {"registerScriptTapHandler", "unregisterScriptTapHandler"},
    Menu = {"create", "alignItemsInRows", "alignItemsInColumns"},
    Scheduler = {"scheduleScriptFunc", "unscheduleScriptEntry"},
    Console = {"addCommand"},
    EventListenerKeyboard = listener, EventListenerMouse = listener,
    EventListenerTouchOneByOne = listener, EventListenerTouchAllAtOnce = listener,
    EventListenerCustom = {"create", "clone"}, EventListenerAcceleration = {"create", "clone"},
    EventListener = {"clone"},
    ActionCamera = {"reverse"}, GridAction = {"reverse"},
    MenuItemImage = {"create"}, MenuItemLabel = {"create"}, MenuItemFont = {"create"}, MenuItemSprite = {"create"},
    MenuItemToggle = {"create"}, Sequence = {"create"}, Spawn = {"create"}, CallFunc = {"create"},
    BezierBy = {"create"}, BezierTo = {"create"}, LayerMultiplex = {"create"},
  } do
    local metatable = registry["tv." .. class]
    for _, name in ipairs(names) do
      t.eq(type(rawget(metatable, name)), "function", "tv." .. class .. "." .. name)
    end
  end
end)

t.case("shadowing entries stay with their class", function()
  t.truthy(tv.Menu.create ~= tv.Layer.create, "tv.Menu.create is its own")
  t.eq(rawget(registry["tv.EventListenerFocus"], "clone"), nil, "the focus listener gets no clone of its own")
  t.eq(rawget(registry["tv.Action"], "reverse") ~= rawget(registry["tv.ActionCamera"], "reverse"), true,
       "tv.Action keeps its own reverse")
  local keyboard = tv.EventListenerKeyboard:create()
  t.eq(keyboard.clone, rawget(registry["tv.EventListenerKeyboard"], "clone"), "an instance finds the hand-written clone")
end)
