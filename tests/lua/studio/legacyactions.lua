-- The legacy action system: frames making interval actions, action objects, the manager, and the
-- overloads and counts of their tables.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("studio")

t.case("frames make the interval action of their kind", function()
  local move = tvs.ActionMoveFrame:new():setPosition({x = 3, y = 4})
  t.eq(tolua.type(move:getAction(1)), "tv.MoveTo", "a move")
  t.eq(tolua.type(tvs.ActionFadeFrame:new():setOpacity(10):getAction(1)), "tv.FadeTo", "a fade")
  t.eq(tolua.type(tvs.ActionTintFrame:new():getAction(1)), "tv.TintTo", "a tint")
  local fade = tvs.ActionFadeFrame:new()
  t.raises(errors.count("member", "tvs.ActionFadeFrame:getAction", 2, 1), fade.getAction, fade, 1, nil)
  local plain = tvs.ActionFrame:new()
  t.eq(plain:getAction(1, nil), nil, "a plain frame makes none, through the two-argument form")
  local from = tvs.ActionRotationFrame:new():setRotation(10)
  local to = tvs.ActionRotationFrame:new():setRotation(40)
  t.eq(tolua.type(to:getAction(1, from)), "tv.RotateBy", "a turn by the difference")
  t.raises(errors.count("member", "tvs.ActionFrame:getAction", 3, 1), plain.getAction, plain, 1, nil, 3)
  plain:setEasingParameter({1, "x", 2})
  luarun.drain()
end)

t.case("action objects play, take only nil for action nodes, and end with their function", function()
  local action = tvs.ActionObject:new()
  action:setName("wave")
  t.eq(action:getName(), "wave", "name")
  t.same(action:play(nil), action, "nil takes the one-argument form")
  t.eq(action:isPlaying(), true, "playing")
  action:stop()
  t.same(action:play(), action, "the plain form")
  t.raises(errors.count("member", "tvs.ActionObject:play", 2, 0), action.play, action, 1, 2)
  t.raises(errors.invalid("lua_tavik_studio_ActionObject_addActionNode"), action.addActionNode, action, tv.Node:create())
  t.same(action:addActionNode(nil), action, "nil converts")
  luarun.drain()
end)

t.case("the manager's overloads and counts", function()
  local manager = tvs.ActionManagerEx:getInstance()
  t.eq(tolua.type(manager), "tvs.ActionManagerEx", "type")
  t.eq(manager:getActionByName("ui.json", "wave"), nil, "nothing filed")
  t.eq(manager:playActionByName("ui.json", "wave", nil), nil, "the three-argument form with nil")
  t.raises(errors.count("member", "tvs.ActionManagerEx:playActionByName", 3, 2),
           manager.playActionByName, manager, "ui.json", "wave", "x")
  t.raises(errors.count("static", "tvs.ActionManagerEx:destroyInstance", 1, 0),
           tvs.ActionManagerEx.destroyInstance, tvs.ActionManagerEx, 1)
  luarun.drain()
end)
