-- player: real input
-- player: expects error: the class cannot look up onAngry
-- The callbacks a node file names on its widgets reach the functions of the root that a script
-- defined, through real clicks: a click callback, the touch phases of a touch callback and the
-- events of an event callback, each called as the root's method; bindCallback binds one more
-- afterwards, and refuses a function the root lacks or an unknown kind; an error raised while it
-- looks a function up is reported.
-- res/hud.json: a "Hud" (the script's class) holding the button "ok" (Click, onOk), the panel
-- "pad" (Touch, onPress), the check box "box" (Event, onEvent) and the button "spare".
local T = require "playertest"

T.run(function()
  local heard = {}
  local made
  tvs.CustomGUIReader:create("Hud", function()
    made = tv.Node:create()
    function made:onOk(sender, kind) heard[#heard + 1] = "ok:" .. sender:getName() .. ":" .. tostring(kind) end
    function made:onPress(sender, kind) heard[#heard + 1] = "press:" .. kind end
    function made:onEvent(sender, kind)
      T.check(self == made, "called as the root's method")
      heard[#heard + 1] = "event:" .. sender:getName() .. ":" .. kind
    end
    return made
  end, function() end)
  local hud = tv.TSLoader:createNode("res/hud.json")
  T.eq(hud, made, "the script made the root")
  local scene = tv.Scene:create()
  scene:addChild(hud)
  T.show(scene)
  T.window()

  local function clicked(x, y, count, what)
    local before = #heard
    T.click(x, y)
    T.waitOffFrame(function() return #heard >= before + count end, what)
    T.frames(2)
    local got = {}
    for i = before + 1, #heard do got[#got + 1] = heard[i] end
    return table.concat(got, ",")
  end

  T.eq(clicked(100, 160, 1, "the click"), "ok:ok:nil", "a click calls onOk with the button")
  T.eq(clicked(220, 160, 2, "the touch"), "press:0,press:2", "a touch reports its began and ended phases")
  T.eq(clicked(340, 160, 2, "the events"), "event:box:0,event:box:2", "the check box's events")

  local loader = tv.TSLoader:getInstance()
  local spare = hud:getChildByName("spare")
  T.eq(loader:bindCallback("onMissing", "Click", spare, hud), false, "the root has no such function")
  T.eq(loader:bindCallback("onOk", "Swipe", spare, hud), false, "an unknown kind")
  T.eq(loader:bindCallback("onOk", "Click", spare, tv.Node:create()), false, "a root the script's class did not make")
  -- A class whose lookup raises: nothing is bound, and the error is reported as a script error.
  setmetatable(tolua.getpeer(hud), {__index = function(_, name)
    if name == "onAngry" then error("the class cannot look up onAngry") end
  end})
  T.eq(loader:bindCallback("onAngry", "Click", spare, hud), false, "a lookup that raises binds nothing")
  T.eq(loader:bindCallback("onOk", "Click", spare, hud), true, "bound afterwards")
  T.eq(clicked(100, 60, 1, "the spare button"), "ok:spare:nil", "the later binding is heard")
end)
