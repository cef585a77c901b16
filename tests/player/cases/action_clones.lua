-- Every action class a script can reach, cloned: the clone is an action of the class itself, a
-- cast to that class (by its full or short name) or to any class above it gives it back and a
-- cast to a class it is not of gives nil; a sequence or spawn (arguments or a table) takes a
-- clone that lasts a finite time and runs it, and leaves out one that does not, with a line
-- naming it, as it leaves out anything else that is not such an action (nil without a word). A
-- class new to the modules fails the case until it has a row here.
-- player: expects log: tv.Sequence:create: value 2 (tv.Follow) is not a finite-time action; it is left out
-- player: expects log: tv.Spawn:create: value 2 (tv.Speed) is not a finite-time action; it is left out
-- player: expects log: tv.Sequence:create: value 2 (tv.Node) is not a finite-time action; it is left out
-- player: expects log: tv.Spawn:create: value 2 (number) is not a finite-time action; it is left out
-- player: expects log: tv.Sequence:create: value 2 (a destroyed tv.CallFunc) is not a finite-time action; it is left out
local T = require "playertest"

local director = tv.Director:getInstance()
local GRID = {width = 4, height = 4}
local POINTS = {{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}, {x = 0, y = 10}}
local function inner() return tv.MoveBy:create(0.05, {x = 1, y = 0}) end
local function nothing() end

-- The classes no action of its own is made of: bases of the others.
local BASES = {
  ["tv.Action"] = true, ["tv.FiniteTimeAction"] = true, ["tv.ActionInterval"] = true, ["tv.ActionInstant"] = true,
  ["tv.ActionEase"] = true, ["tv.EaseBounce"] = true, ["tv.EaseElastic"] = true, ["tv.GridAction"] = true,
  ["tv.Grid3DAction"] = true, ["tv.TiledGrid3DAction"] = true,
}

local MAKERS = {
  ["tv.ActionCamera"] = function() return tv.ActionCamera:new() end,
  ["tv.ActionFloat"] = function() return tv.ActionFloat:create(0.05, 0, 1, nothing) end,
  ["tv.ActionTween"] = function() return tv.ActionTween:create(0.05, "x", 0, 1) end,
  ["tv.Animate"] = function()
    local frame = tv.SpriteFrame:create("res/quad.png", {x = 0, y = 0, width = 4, height = 4})
    return tv.Animate:create(tv.Animation:createWithSpriteFrames({frame, frame}, 0.02))
  end,
  ["tv.Animate3D"] = function() return tv.Animate3D:create(tv.Animation3D:create("res/skin.obj", "move")) end,
  ["tv.BezierBy"] = function() return tv.BezierBy:create(0.05, POINTS) end,
  ["tv.BezierTo"] = function() return tv.BezierTo:create(0.05, POINTS) end,
  ["tv.Blink"] = function() return tv.Blink:create(0.05, 2) end,
  ["tv.CallFunc"] = function() return tv.CallFunc:create(nothing) end,
  ["tv.CardinalSplineBy"] = function() return tv.CardinalSplineBy:create(0.05, POINTS, 0.5) end,
  ["tv.CardinalSplineTo"] = function() return tv.CardinalSplineTo:new() end,
  ["tv.CatmullRomBy"] = function() return tv.CatmullRomBy:create(0.05, POINTS) end,
  ["tv.CatmullRomTo"] = function() return tv.CatmullRomTo:create(0.05, POINTS) end,
  ["tv.DelayTime"] = function() return tv.DelayTime:create(0.05) end,
  ["tv.EaseBezierAction"] = function() return tv.EaseBezierAction:create(inner()) end,
  ["tv.EaseIn"] = function() return tv.EaseIn:create(inner(), 2) end,
  ["tv.EaseInOut"] = function() return tv.EaseInOut:create(inner(), 2) end,
  ["tv.EaseOut"] = function() return tv.EaseOut:create(inner(), 2) end,
  ["tv.EaseRateAction"] = function() return tv.EaseRateAction:create(inner(), 2) end,
  ["tv.FadeIn"] = function() return tv.FadeIn:create(0.05) end,
  ["tv.FadeOut"] = function() return tv.FadeOut:create(0.05) end,
  ["tv.FadeTo"] = function() return tv.FadeTo:create(0.05, 128) end,
  ["tv.FlipX"] = function() return tv.FlipX:create(true) end,
  ["tv.FlipY"] = function() return tv.FlipY:create(true) end,
  ["tv.FlipX3D"] = function() return tv.FlipX3D:create(0.05) end,
  ["tv.FlipY3D"] = function() return tv.FlipY3D:create(0.05) end,
  ["tv.Follow"] = function() return tv.Follow:create(tv.Node:create()) end,
  ["tv.Hide"] = function() return tv.Hide:create() end,
  ["tv.JumpBy"] = function() return tv.JumpBy:create(0.05, {x = 10, y = 0}, 5, 1) end,
  ["tv.JumpTo"] = function() return tv.JumpTo:create(0.05, {x = 10, y = 0}, 5, 1) end,
  ["tv.JumpTiles3D"] = function() return tv.JumpTiles3D:create(0.05, GRID, 1, 1) end,
  ["tv.Lens3D"] = function() return tv.Lens3D:create(0.05, GRID, {x = 1, y = 1}, 2) end,
  ["tv.Liquid"] = function() return tv.Liquid:create(0.05, GRID, 1, 1) end,
  ["tv.MoveBy"] = function() return tv.MoveBy:create(0.05, {x = 1, y = 0}) end,
  ["tv.MoveTo"] = function() return tv.MoveTo:create(0.05, {x = 1, y = 0}) end,
  ["tv.OrbitCamera"] = function() return tv.OrbitCamera:create(0.05, 1, 0, 0, 90, 0, 0) end,
  ["tv.PageTurn3D"] = function() return tv.PageTurn3D:create(0.05, GRID) end,
  ["tv.Place"] = function() return tv.Place:create({x = 1, y = 1}) end,
  ["tv.ProgressFromTo"] = function() return tv.ProgressFromTo:create(0.05, 0, 100) end,
  ["tv.ProgressTo"] = function() return tv.ProgressTo:create(0.05, 100) end,
  ["tv.RemoveSelf"] = function() return tv.RemoveSelf:create() end,
  ["tv.Repeat"] = function() return tv.Repeat:create(inner(), 2) end,
  ["tv.RepeatForever"] = function() return tv.RepeatForever:create(inner()) end,
  ["tv.ReuseGrid"] = function() return tv.ReuseGrid:create(1) end,
  ["tv.Ripple3D"] = function() return tv.Ripple3D:create(0.05, GRID, {x = 1, y = 1}, 2, 1, 1) end,
  ["tv.RotateBy"] = function() return tv.RotateBy:create(0.05, 30) end,
  ["tv.RotateTo"] = function() return tv.RotateTo:create(0.05, 30) end,
  ["tv.ScaleBy"] = function() return tv.ScaleBy:create(0.05, 2) end,
  ["tv.ScaleTo"] = function() return tv.ScaleTo:create(0.05, 2) end,
  ["tv.Sequence"] = function() return tv.Sequence:create(inner(), inner()) end,
  ["tv.Shaky3D"] = function() return tv.Shaky3D:create(0.05, GRID, 1, false) end,
  ["tv.ShakyTiles3D"] = function() return tv.ShakyTiles3D:create(0.05, GRID, 1, false) end,
  ["tv.ShatteredTiles3D"] = function() return tv.ShatteredTiles3D:create(0.05, GRID, 1, false) end,
  ["tv.Show"] = function() return tv.Show:create() end,
  ["tv.ShuffleTiles"] = function() return tv.ShuffleTiles:create(0.05, GRID, 1) end,
  ["tv.SkewBy"] = function() return tv.SkewBy:create(0.05, 10, 10) end,
  ["tv.SkewTo"] = function() return tv.SkewTo:create(0.05, 10, 10) end,
  ["tv.Spawn"] = function() return tv.Spawn:create(inner(), inner()) end,
  ["tv.Speed"] = function() return tv.Speed:create(inner(), 2) end,
  ["tv.SplitCols"] = function() return tv.SplitCols:create(0.05, 2) end,
  ["tv.SplitRows"] = function() return tv.SplitRows:create(0.05, 2) end,
  ["tv.StopGrid"] = function() return tv.StopGrid:create() end,
  ["tv.TargetedAction"] = function() return tv.TargetedAction:create(tv.Node:create(), inner()) end,
  ["tv.TintBy"] = function() return tv.TintBy:create(0.05, 10, 10, 10) end,
  ["tv.TintTo"] = function() return tv.TintTo:create(0.05, 10, 10, 10) end,
  ["tv.ToggleVisibility"] = function() return tv.ToggleVisibility:create() end,
  ["tv.TurnOffTiles"] = function() return tv.TurnOffTiles:create(0.05, GRID) end,
  ["tv.Twirl"] = function() return tv.Twirl:create(0.05, GRID, {x = 1, y = 1}, 1, 1) end,
  ["tv.Waves"] = function() return tv.Waves:create(0.05, GRID, 1, 1, true, true) end,
  ["tv.Waves3D"] = function() return tv.Waves3D:create(0.05, GRID, 1, 1) end,
  ["tv.WavesTiles3D"] = function() return tv.WavesTiles3D:create(0.05, GRID, 1, 1) end,
  ["tvs.ActionTimeline"] = function() return tvs.ActionTimeline:create() end,
}
for _, name in ipairs({"BackIn", "BackInOut", "BackOut", "BounceIn", "BounceInOut", "BounceOut", "CircleActionIn",
                       "CircleActionInOut", "CircleActionOut", "CubicActionIn", "CubicActionInOut", "CubicActionOut",
                       "ElasticIn", "ElasticInOut", "ElasticOut", "ExponentialIn", "ExponentialInOut",
                       "ExponentialOut", "QuadraticActionIn", "QuadraticActionInOut", "QuadraticActionOut",
                       "QuarticActionIn", "QuarticActionInOut", "QuarticActionOut", "QuinticActionIn",
                       "QuinticActionInOut", "QuinticActionOut", "SineIn", "SineInOut", "SineOut"}) do
  MAKERS["tv.Ease" .. name] = function() return tv["Ease" .. name]:create(inner()) end
end
for _, name in ipairs({"FadeOutBLTiles", "FadeOutDownTiles", "FadeOutTRTiles", "FadeOutUpTiles"}) do
  MAKERS["tv." .. name] = function() return tv[name]:create(0.05, GRID) end
end

-- The action classes of every module, and for each the classes above it.
local function actionClasses()
  local classes = {}
  for name, found in pairs(T.classesUnder("tv.Action")) do
    local bases = {}
    for base in pairs(found.above) do
      if base ~= "" and not base:find("^const ") then bases[#bases + 1] = base end
    end
    classes[#classes + 1] = {name = name, short = name:match("%.(.+)$"), bases = bases,
                             finite = found.above["tv.FiniteTimeAction"] ~= nil}
  end
  table.sort(classes, function(a, b) return a.name < b.name end)
  return classes
end

T.run(function()
  local scene = tv.Scene:create()
  T.show(scene)
  local wrong, checked = {}, 0
  local function expect(condition, class, what)
    if not condition then wrong[#wrong + 1] = class .. ": " .. what end
  end
  local classes = actionClasses()
  T.check(#classes > 100, "the action classes found: " .. #classes)
  for _, class in ipairs(classes) do
    local make = MAKERS[class.name]
    if not BASES[class.name] then
      expect(make, class.name, "no row makes it")
    end
    if make and not make() then
      expect(false, class.name, "its row makes nothing")
    elseif make then
      checked = checked + 1
      local action = make()
      expect(tolua.type(action) == class.name, class.name, "made as " .. tolua.type(action))
      local copy = action:clone()
      expect(tolua.type(copy) == class.name, class.name, "cloned as " .. tolua.type(copy))
      for _, name in ipairs({class.name, class.short}) do
        expect(tolua.cast(copy, name) == copy, class.name, "cast to " .. name .. " gives " .. tostring(tolua.cast(copy, name)))
      end
      for _, base in ipairs(class.bases) do
        expect(tolua.cast(copy, base) == copy, class.name, "cast to the class above it " .. base .. " gives nil")
      end
      expect(tolua.cast(copy, "tv.Node") == nil, class.name, "cast to tv.Node gives an object")
      -- Composites take the finite ones and refuse the others.
      local finite = class.finite
      for _, composite in ipairs({"Sequence", "Spawn"}) do
        for _, form in ipairs({"arguments", "a table"}) do
          local ok, made = pcall(function()
            local delay = tv.DelayTime:create(0.01)
            if form == "arguments" then return tv[composite]:create(delay, copy) end
            return tv[composite]:create({delay, copy})
          end)
          local where = string.format("tv.%s:create from %s", composite, form)
          -- What never ends is left out: the composite is the delay's alone.
          local expected = 0.01
          if finite then
            local duration = action:getDuration()
            expected = composite == "Sequence" and 0.01 + duration or math.max(0.01, duration)
          end
          expect(ok and tolua.type(made) == "tv." .. composite, class.name, where .. ": " .. tostring(made))
          expect(ok and made and math.abs(made:getDuration() - expected) < 1e-4, class.name,
                 where .. " lasts " .. tostring(ok and made and made:getDuration()) .. ", not " .. expected)
        end
      end
    end
  end
  T.check(#wrong == 0, #wrong .. " faults among " .. checked .. " action classes:\n" .. table.concat(wrong, "\n"))

  -- A clone's call runs, in a sequence or a spawn, from arguments or a table; what is not a
  -- finite-time action between two calls (nil, a node, a number, a text, an action destroyed or
  -- one that never ends) is left out and both calls run.
  local calls = {}
  local node = tv.Node:create()
  scene:addChild(node)
  local function call(name) return tv.CallFunc:create(function() calls[#calls + 1] = name end):clone() end
  node:runAction(tv.Sequence:create(tv.DelayTime:create(0.01), call("sequence")))
  node:runAction(tv.Spawn:create(tv.DelayTime:create(0.01), call("spawn")))
  node:runAction(tv.Sequence:create({tv.DelayTime:create(0.01), call("sequence table")}))
  node:runAction(tv.Spawn:create({call("spawn table"), tv.DelayTime:create(0.01)}))
  T.waitUntil(function() return node:getNumberOfRunningActions() == 0 end, "the calls")
  table.sort(calls)
  T.eq(table.concat(calls, ", "), "sequence, sequence table, spawn, spawn table", "the cloned calls that ran")
  local gone = tv.CallFunc:create(nothing)
  gone:retain()
  gone:release()
  T.frames(1)
  local expected = {}
  for _, bad in ipairs({{"nil", nil}, {"a node", tv.Node:create()}, {"a number", 5}, {"a text", "x"},
                        {"a destroyed action", gone}, {"a follow", tv.Follow:create(tv.Node:create())}}) do
    for _, composite in ipairs({"Sequence", "Spawn"}) do
      for _, form in ipairs({"arguments", "a table"}) do
        local name = string.format("tv.%s:create given %s in %s", composite, bad[1], form)
        local first, last = call(name .. ": first"), call(name .. ": last")
        local ok, made = pcall(function()
          if form == "arguments" then return tv[composite]:create(first, bad[2], last) end
          return tv[composite]:create({first, bad[2], last})
        end)
        T.check(ok and tolua.type(made) == "tv." .. composite, name .. ": " .. tostring(made))
        if ok and made then node:runAction(made) end
        expected[#expected + 1] = name .. ": first"
        expected[#expected + 1] = name .. ": last"
      end
    end
  end
  calls = {}
  T.waitUntil(function() return node:getNumberOfRunningActions() == 0 end, "the calls around what is left out")
  table.sort(calls)
  table.sort(expected)
  T.eq(table.concat(calls, "\n"), table.concat(expected, "\n"), "the calls around what is left out that ran")
end)
