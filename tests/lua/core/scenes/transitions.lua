-- Transitions: the forms of create and initWithDuration, orientations, the exposed actions and
-- the easing interface that no object has.
local t = require "testing"
luarun.fixture("engine")

local count = require("bindingerrors").count

t.case("TransitionFade: two forms by count and conversion", function()
  local scene = tv.Scene:create()
  t.eq(tolua.type(tv.TransitionFade:create(1, scene)), "tv.TransitionFade", "duration and scene")
  t.eq(tolua.type(tv.TransitionFade:create(1, scene, {r = 255, g = 0, b = 0})), "tv.TransitionFade", "with a colour")
  t.raises(count("overloaded", "tv.TransitionFade:create", 3, 3), function() return tv.TransitionFade:create(1, scene, 5) end)
  t.raises(count("overloaded", "tv.TransitionFade:create", 1, 3), function() return tv.TransitionFade:create(1) end)
  local fade = tv.TransitionFade:new()
  t.eq(fade:initWithDuration(2, scene, {b = 1}), true, "init with a colour")
  t.eq(fade:getDuration(), 2, "duration")
  t.raises(count("member", "tv.TransitionFade:initWithDuration", 3, 3), function() return fade:initWithDuration(1, scene, "x") end)
end)

t.case("single forms and the scene they carry", function()
  local scene = tv.Scene:create()
  local cross = tv.TransitionCrossFade:create(0.5, scene)
  t.same(cross:getInScene(), scene, "the very scene given")
  t.eq(cross:getDuration(), 0.5, "duration")
  t.eq(tv.TransitionCrossFade:create(0.5, nil), nil, "no scene, no transition")
  t.raises(count("static", "tv.TransitionCrossFade:create", 1, 2), function() return tv.TransitionCrossFade:create(1) end)
  t.raises("invalid arguments in function 'lua_tavik_TransitionCrossFade_create'",
           function() return tv.TransitionCrossFade:create("slow", scene) end)
  t.raises(count("static", "tv.TransitionSceneOriented:create", 2, 3), function() return tv.TransitionSceneOriented:create(1, scene) end)
  t.eq(tolua.type(tv.TransitionSceneOriented:create(1, scene, 1)), "tv.TransitionSceneOriented", "oriented")
  t.eq(tolua.type(tv.TransitionFlipX:create(1, scene, 1)), "tv.TransitionFlipX", "flip with an orientation")
  t.eq(tolua.type(tv.TransitionZoomFlipY:create(1, scene)), "tv.TransitionZoomFlipY", "flip without")
  t.raises(count("overloaded", "tv.TransitionFlipX:create", 3, 3), function() return tv.TransitionFlipX:create(1, scene, {}) end)
  local page = tv.TransitionPageTurn:create(1, scene, true)
  t.eq(tolua.type(page), "tv.TransitionPageTurn", "page turn")
  -- Backwards the page turn is played in reverse time, a class scripts know as an interval.
  t.eq(tolua.type(page:actionWithSize({width = 4, height = 4})), "tv.ActionInterval", "its action")
  t.eq(tolua.type(tv.TransitionPageTurn:create(1, scene, false):actionWithSize({width = 4, height = 4})),
       "tv.PageTurn3D", "forwards, the page turn itself")
  t.same(cross:finish(), cross, "finish returns self")
  t.same(cross:hideOutShowIn(), cross, "hideOutShowIn returns self")
end)

t.case("exposed actions and easing", function()
  local scene = tv.Scene:create()
  local up = tv.TransitionFadeUp:create(1, scene)
  t.truthy(up:actionWithSize({width = 8, height = 8}), "the fade's action, through the base chain")
  t.same(tv.TransitionFadeBL.easeActionWithAction, tv.TransitionFadeTR.easeActionWithAction, "inherited")
  t.truthy(rawget(getmetatable(tv.TransitionFadeBL), "create"), "its own create")
  local move = tv.TransitionMoveInB:create(1, scene)
  local action = move:action()
  t.eq(tolua.type(action), "tv.MoveTo", "the move of the incoming scene")
  t.eq(tolua.type(move:easeActionWithAction(action)), "tv.EaseOut", "eased")
  t.eq(move:easeActionWithAction(nil), nil, "no action, nothing eased")
  t.eq(tolua.type(tv.TransitionSlideInR:create(1, scene):action()), "tv.MoveBy", "the slide's move")
  t.eq(tolua.type(tv.TransitionSplitRows:create(1, scene):action()), "tv.SplitRows", "the split of the rows")
  t.eq(tv.TransitionEaseScene.new, nil, "no constructor")
  t.eq(tv.TransitionEaseScene.create, nil, "no create")
  t.eq(tv.TransitionEaseScene.retain, nil, "inherits nothing")
  t.raises("error in function 'lua_tavik_TransitionEaseScene_easeActionWithAction'.\n     argument #1 is 'tv.TransitionMoveInB'; 'tv.TransitionEaseScene' expected.\n",
           function() return tv.TransitionEaseScene.easeActionWithAction(move, action) end)
end)
luarun.drain()

t.case("a transition initialised again with the scene it holds alone", function()
  local fade = tv.TransitionFade:create(1, tv.Scene:create())
  fade:retain()
  luarun.drain()  -- the incoming scene is the transition's alone
  t.eq(fade:initWithDuration(2, fade:getInScene()), true, "the same scene again")
  t.eq(fade:getDuration(), 2, "duration")
  t.falsy(tolua.isnull(fade:getInScene()), "the scene lives")
  fade:release()
end)
