-- Handlers a script hands over from inside a coroutine run like any other: a call-func action
-- (with its extra table, after the coroutine that made it is dead and collected, and cloned by a
-- repeat) and the predicate of a child enumeration. This whole case body runs in a coroutine.
local T = require "playertest"

local RED, GREEN, BLUE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}

T.run(function()
  local scene = tv.Scene:create()
  local boxes = {}
  for i = 1, 4 do
    boxes[i] = T.rect(RED, 20 + (i - 1) * 110, 100, 80, 80)
    scene:addChild(boxes[i])
  end
  local marks = {}
  for i = 1, 3 do
    marks[i] = T.rect(BLUE, 20 + (i - 1) * 110, 220, 40, 40)
    marks[i]:setName("mark")
    scene:addChild(marks[i])
  end
  T.show(scene)
  T.expectAt({{60, 140, RED, "box 1"}, {40, 240, BLUE, "a mark"}}, 8, "before")

  -- Made here and run on a later frame: the action gets its target and the extra table.
  boxes[1]:runAction(tv.Sequence:create(tv.DelayTime:create(0.05), tv.CallFunc:create(function(node, extra)
    node:setColor(extra.colour)
  end, {colour = {r = 0, g = 255, b = 0}})))

  -- Made by a coroutine that has ended (and been collected) before the action runs.
  local maker = coroutine.create(function()
    return tv.CallFunc:create(function(node) node:setVisible(false) end)
  end)
  local _, hide = coroutine.resume(maker)
  T.eq(coroutine.status(maker), "dead", "the making coroutine")
  maker = nil
  collectgarbage("collect")
  boxes[2]:runAction(tv.Sequence:create(tv.DelayTime:create(0.05), hide))

  -- Cloned for every run of a repeat: the third run turns the box blue.
  local runs = 0
  boxes[3]:runAction(tv.Repeat:create(tv.Sequence:create(tv.DelayTime:create(0.02), tv.CallFunc:create(function(node)
    runs = runs + 1
    if runs == 3 then node:setColor({r = 0, g = 0, b = 255}) end
  end)), 3))

  -- A predicate asked for each match while the enumeration runs, here in the coroutine.
  scene:enumerateChildren("mark", function(child)
    child:setVisible(false)
    return false
  end)
  -- Answering true stops the enumeration at the first match.
  local seen = 0
  scene:enumerateChildren("mark", function(child)
    seen = seen + 1
    child:setVisible(true)
    return true
  end)
  T.eq(seen, 1, "matches seen before true stopped the enumeration")

  T.waitUntil(function() return runs == 3 end, "three runs of the repeated call-func")
  T.frames(2)
  T.expectAt({{60, 140, GREEN, "the call-func's extra colour"},
              {170, 140, BLACK, "hidden by the call-func of a dead coroutine"},
              {280, 140, BLUE, "the third clone's colour"},
              {390, 140, RED, "the box no action touched"},
              {40, 240, BLUE, "the mark shown again by the stopping predicate"},
              {150, 240, BLACK, "a mark the first predicate hid"},
              {260, 240, BLACK, "another"}}, 8, "handlers made in a coroutine")
end)
