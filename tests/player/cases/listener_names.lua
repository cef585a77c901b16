-- player: real input
-- The names a script gives custom listeners and events stay apart from the engine's own listeners,
-- whatever they are: a custom listener named like the engine's touch, key or mouse listeners hears
-- only custom events of its name, never a real click or key; a custom event of such a name reaches
-- only the custom listeners of that name, never a key, mouse, touch or acceleration listener; and
-- removing the custom listeners of such a name leaves the engine's listeners hearing.
local T = require "playertest"

local director = tv.Director:getInstance()
local dispatcher = director:getEventDispatcher()

local names = {"__tv_touch_one_by_one", "__tv_touch_all_at_once", "__tv_keyboard", "__tv_mouse",
               "__tv_acceleration", "__tv_focus_event", "__tv_controller"}

T.run(function()
  local scene = tv.Scene:create()
  T.show(scene)
  local heard = {}
  local function hear(what) heard[#heard + 1] = what end

  -- The engine's listeners of every kind a script can add.
  local oneByOne = tv.EventListenerTouchOneByOne:create()
  oneByOne:registerScriptHandler(function() hear("touch began") return true end, 40)
  oneByOne:registerScriptHandler(function() hear("touch ended") end, 42)
  local allAtOnce = tv.EventListenerTouchAllAtOnce:create()
  allAtOnce:registerScriptHandler(function() hear("touches began") end, 44)
  local keyboard = tv.EventListenerKeyboard:create()
  keyboard:registerScriptHandler(function(code) hear("key " .. code) end, 38)
  local mouse = tv.EventListenerMouse:create()
  mouse:registerScriptHandler(function(e) hear("mouse down " .. e:getMouseButton()) end, 48)
  local acceleration = tv.EventListenerAcceleration:create(function() hear("acceleration") end)
  for i, listener in ipairs({oneByOne, allAtOnce, keyboard, mouse, acceleration}) do
    dispatcher:addEventListenerWithFixedPriority(listener, 10 + i)
  end
  -- Custom listeners of the engine's names, with fixed and scene-graph priority.
  for i, name in ipairs(names) do
    dispatcher:addEventListenerWithFixedPriority(
      tv.EventListenerCustom:create(name, function(e) hear("custom " .. e:getEventName()) end), 100 + i)
    dispatcher:addEventListenerWithSceneGraphPriority(
      tv.EventListenerCustom:create(name, function(e) hear("custom on the scene " .. e:getEventName()) end), scene)
  end
  T.frames(1)

  local function heardAfter(act)
    heard = {}
    act()
    T.inputHandled()
    T.frames(2)
    return table.concat(heard, ", ")
  end
  local rows = {
    {"a click", function() T.click(100, 100) end, "touch began, touches began, mouse down 0, touch ended"},
    {"a key", function() T.key("x") end, "key 116"},
  }
  for _, name in ipairs(names) do
    rows[#rows + 1] = {"a custom event named " .. name, function() dispatcher:dispatchEvent(tv.EventCustom:new(name)) end,
                       "custom on the scene " .. name .. ", custom " .. name}
  end
  for _, row in ipairs(rows) do T.eq(heardAfter(row[2]), row[3], row[1]) end

  -- Removing the custom listeners of the engine's names removes none of the engine's.
  for _, name in ipairs(names) do dispatcher:removeCustomEventListeners(name) end
  for _, row in ipairs(rows) do
    T.eq(heardAfter(row[2]), row[1]:find("custom") and "" or row[3], row[1] .. ", the custom listeners removed")
  end
end)
