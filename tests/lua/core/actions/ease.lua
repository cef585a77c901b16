-- The easing actions: the inner action, rates and periods, and the three count-error texts.
local t = require "testing"
local count = require("bindingerrors").count
luarun.fixture("engine")

-- The x a MoveBy of 100 along x reaches at a share of its time under an ease.
local function easedX(ease, share)
  local node = tv.Node:create()
  local manager = tv.ActionManager:new()
  manager:addAction(ease, node, false)
  manager:update(0)
  manager:update(share * ease:getDuration())
  return node:getPositionX()
end

t.case("every ease wraps its inner action and keeps its duration", function()
  local simple = {"EaseBackIn", "EaseBackInOut", "EaseBackOut", "EaseBounceIn", "EaseBounceInOut",
                  "EaseBounceOut", "EaseCircleActionIn", "EaseCircleActionInOut", "EaseCircleActionOut",
                  "EaseCubicActionIn", "EaseCubicActionInOut", "EaseCubicActionOut", "EaseExponentialIn",
                  "EaseExponentialInOut", "EaseExponentialOut", "EaseQuadraticActionIn",
                  "EaseQuadraticActionInOut", "EaseQuadraticActionOut", "EaseQuarticActionIn",
                  "EaseQuarticActionInOut", "EaseQuarticActionOut", "EaseQuinticActionIn",
                  "EaseQuinticActionInOut", "EaseQuinticActionOut", "EaseSineIn", "EaseSineInOut",
                  "EaseSineOut", "EaseBezierAction", "EaseElasticIn", "EaseElasticInOut", "EaseElasticOut"}
  for _, name in ipairs(simple) do
    local inner = tv.DelayTime:create(1)
    local ease = tv[name]:create(inner)
    t.eq(tolua.type(ease), "tv." .. name, name)
    t.same(ease:getInnerAction(), inner, name .. " inner action")
    t.eq(ease:getDuration(), 1, name .. " duration")
    t.eq(tolua.type(tv[name]:new()), "tv." .. name, name .. " new")
    -- The elastic creates are overloaded: a failed conversion ends in their count error.
    local wrong = name:find("Elastic") and count("overloaded", "tv." .. name .. ":create", 1, 2)
                  or "invalid arguments in function 'lua_tavik_" .. name .. "_create'"
    t.raises(wrong, function() return tv[name]:create(tv.Node:create()) end)
  end
  t.eq(tolua.type(tv.EaseSineIn:create(nil)), "nil", "a null inner action gives no ease")
end)

t.case("the rate eases need their rate", function()
  local move = tv.MoveBy:create(1, {x = 100})
  t.raises(count("static", "tv.EaseIn:create", 1, 2), function() return tv.EaseIn:create(move) end)
  local ease = tv.EaseIn:create(move, 2)
  t.eq(ease:getRate(), 2, "rate")
  t.eq(easedX(ease, 0.5), 25, "t squared half way")
  t.same(ease:setRate(3), ease, "setRate returns the ease")
  t.eq(tolua.type(tv.EaseRateAction:create(move, 2)), "tv.EaseRateAction", "the rate base creates too")
  t.eq(tv.EaseOut:new():initWithAction(move, 4), true, "initWithAction of the rate base")
  t.raises(count("member", "tv.EaseRateAction:initWithAction", 1, 2),
           function() return tv.EaseInOut:new():initWithAction(move) end)
end)

t.case("the elastic eases: a default period and two create forms", function()
  local move = tv.MoveBy:create(1, {x = 100})
  t.raises(count("overloaded", "tv.EaseElasticOut:create", 2, 2),
           function() return tv.EaseElasticOut:create(move, "x") end)
  t.raises(count("overloaded", "tv.EaseElasticIn:create", 0, 2), function() return tv.EaseElasticIn:create() end)
  t.truthy(math.abs(tv.EaseElasticInOut:create(move, 0.45):getPeriod() - 0.45) < 1e-6, "a given period")
  local ease = tv.EaseElasticIn:new()
  t.eq(ease:initWithAction(move), true, "one argument")
  t.truthy(math.abs(ease:getPeriod() - 0.3) < 1e-6, "the period 0.3")
  t.truthy(ease:getPeriod() ~= 0.3, "as a single-precision float")
  t.eq(ease:initWithAction(move, 0.5), true, "two arguments")
  t.eq(ease:getPeriod(), 0.5, "the given period")
  t.raises(count("member", "tv.EaseElastic:initWithAction", 3, 1),
           function() return ease:initWithAction(move, 0.45, 1) end)
  t.raises("invalid arguments in function 'lua_tavik_EaseElastic_initWithAction'",
           function() return ease:initWithAction(move, "p") end)
  t.same(ease:setPeriod(0.2), ease, "setPeriod")
  local out = tv.EaseElasticOut:create(tv.MoveBy:create(1, {x = 100}))
  t.eq(easedX(out, 1), 100, "ends where the inner action ends")
end)

t.case("the bounce base has nothing of its own", function()
  local own = {}
  for name, value in pairs(getmetatable(tv.EaseBounce)) do
    if type(value) == "function" and not name:find("^__") then own[#own + 1] = name end
  end
  t.eq(#own, 0, "functions of tv.EaseBounce")
  local ease = tv.EaseBounceOut:create(tv.MoveBy:create(1, {x = 100}))
  t.eq(tolua.type(ease:getInnerAction()), "tv.MoveBy", "its subclasses reach the bases")
  t.eq(easedX(ease, 1), 100, "and bounce to the end")
end)

t.case("a Bezier ease takes four parameters", function()
  local ease = tv.EaseBezierAction:create(tv.MoveBy:create(1, {x = 100}))
  t.same(ease:setBezierParamer(0, 0, 1, 1), ease, "setBezierParamer")
  t.eq(easedX(ease, 0.5), 50, "a straight curve")
  t.raises(count("member", "tv.EaseBezierAction:setBezierParamer", 3, 4),
           function() return ease:setBezierParamer(0, 0, 1) end)
end)
