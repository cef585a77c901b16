-- Sliders, nine-slice sprites and vertical boxes: overloads, defaults, counts and state.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("ui")
luarun.ui.stage()  -- before any widget: making the stage runs a frame

-- A 64x32 image, and the sheet that cuts it into the frames "red.png" (32x32) and "blue.png".
local sheet = "fixtures/sprites/sheet.png"
local sheetFrames = "fixtures/sprites/sheet.plist"

local function rect(r)
  return r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height
end

t.case("slider factories and texture loaders", function()
  t.eq(tolua.type(tvui.Slider:create()), "tvui.Slider", "from nothing")
  t.eq(tolua.type(tvui.Slider:create("bar.png", "ball.png")), "tvui.Slider", "two names")
  t.eq(tolua.type(tvui.Slider:create("bar.png", "ball.png", 1)), "tvui.Slider", "and a type")
  t.raises(errors.count("overloaded", "tvui.Slider:create", 1, 0),
           function() tvui.Slider:create("bar.png") end)
  t.eq(tolua.type(tvui.Slider:createInstance()), "tvui.Slider", "createInstance")
  local slider = tvui.Slider:create()
  for _, args in ipairs({{"a"}, {"a", "b"}, {"a", "b", "c"}, {"a", "b", "c", 0}}) do
    t.same(slider:loadSlidBallTextures(unpack(args)), slider, #args .. " ball arguments")
  end
  t.raises(errors.count("member", "tvui.Slider:loadSlidBallTextures", 5, 1),
           function() slider:loadSlidBallTextures("a", "b", "c", 0, 0) end)
  t.raises(errors.count("member", "tvui.Slider:loadBarTexture", 3, 1),
           function() slider:loadBarTexture("bar.png", 0, 0) end)
  t.raises(errors.invalid("lua_tavik_ui_Slider_loadProgressBarTexture"),
           function() slider:loadProgressBarTexture({}) end)
  for _, name in ipairs({"loadSlidBallTextureNormal", "loadSlidBallTexturePressed", "loadSlidBallTextureDisabled"}) do
    t.same(slider[name](slider, "ball.png", 0), slider, name)
  end
  luarun.drain()
end)

t.case("the slider percentage: limits, a tap at the centre and a drag", function()
  local slider = tvui.Slider:create()
  t.eq(slider:getMaxPercent(), 100, "maximum")
  t.eq(slider:setPercent(150):getPercent(), 100, "kept at the maximum")
  t.eq(slider:setPercent(-5):getPercent(), 0, "kept at 0")
  t.eq(slider:setPercent(33.9):getPercent(), 33, "an integer")
  t.eq(slider:setMaxPercent(20):getPercent(), 20, "follows a lower maximum")
  slider:setMaxPercent(100)
  slider:ignoreContentAdaptWithSize(false)
  luarun.ui.setSize(slider, 200, 20)
  slider:setPosition(240, 100)
  luarun.ui.stage():addChild(slider)
  local events = {}
  slider:addEventListener(function(sender, event) events[#events + 1] = event end)
  luarun.ui.click(slider)
  t.eq(slider:getPercent(), 50, "the ball under the touch")
  t.eq(table.concat(events, ","), "1,0,2", "down, changed, up")
  luarun.ui.drag(slider, 0.5, 0.75)
  t.eq(slider:getPercent(), 75, "the ball follows a drag")
  slider:removeFromParent()
  luarun.drain()
end)

t.case("slider insets, scale-9 and zoom", function()
  local slider = tvui.Slider:create()
  t.eq(slider:setScale9Enabled(true):isScale9Enabled(), true, "scale-9")
  t.eq(slider:setZoomScale(0.25):getZoomScale(), 0.25, "zoom")
  slider:setCapInsets({x = 1, width = 5})
  t.eq(rect(slider:getCapInsetsBarRenderer()), "0,0,0,0", "insets fit the empty bar image")
  t.eq(rect(slider:setCapInsetsBarRenderer({y = 3}):getCapInsetsBarRenderer()), "0,3,0,0", "bar insets")
  t.eq(rect(slider:setCapInsetProgressBarRebderer({x = 2}):getCapInsetsProgressBarRebderer()), "2,0,0,0",
       "progress bar insets, the engine's spelling")
  t.raises(errors.invalid("lua_tavik_ui_Slider_setCapInsetProgressBarRebderer"),
           function() slider:setCapInsetProgressBarRebderer(5) end)
  luarun.drain()
end)

t.case("nine-slice factories: a name and a rect, a rect and a name, or the name alone", function()
  local image = {x = 0, y = 0, width = 30, height = 30}
  local sprite = tvui.Scale9Sprite:create(sheet, image)
  local original = sprite:getOriginalSize()
  t.eq(original.width .. "x" .. original.height, "30x30", "(string, Rect): the rect is the image")
  t.eq(rect(sprite:getCapInsets()), "10,10,10,10", "no insets: the middle third")
  local inset = tvui.Scale9Sprite:create({x = 4, y = 5, width = 6, height = 7}, sheet)
  t.eq(rect(inset:getCapInsets()), "4,5,6,7", "(Rect, string): the rect is the insets")
  t.eq(inset:getOriginalSize().width, 64, "(Rect, string): the whole image")
  local whole = tvui.Scale9Sprite:create(sheet)
  t.eq(whole:getOriginalSize().width .. "x" .. whole:getOriginalSize().height, "64x32", "a name: the whole image")
  t.eq(tvui.Scale9Sprite:create("missing.png"), nil, "an image that cannot be read")
  t.eq(tvui.Scale9Sprite:create(5), nil, "a number is a name")
  t.eq(tolua.type(tvui.Scale9Sprite:create()), "tvui.Scale9Sprite", "nothing")
  t.raises(errors.count("overloaded", "tvui.Scale9Sprite:create", 1, 1),
           function() tvui.Scale9Sprite:create({}) end)
  t.raises(errors.count("overloaded", "tvui.Scale9Sprite:create", 3, 1),
           function() tvui.Scale9Sprite:create("a.png", image, 5) end)
  t.eq(tvui.Scale9Sprite:createWithSpriteFrameName("nowhere"), nil, "no such frame")
  tv.SpriteFrameCache:getInstance():addSpriteFrames(sheetFrames)
  local red = tvui.Scale9Sprite:createWithSpriteFrameName("red.png", {x = 8, y = 8, width = 16, height = 16})
  t.eq(rect(red:getCapInsets()) .. " " .. red:getOriginalSize().width, "8,8,16,16 32", "a frame of the sheet")
  local frame = tv.SpriteFrameCache:getInstance():getSpriteFrame("blue.png")
  local blue = tvui.Scale9Sprite:createWithSpriteFrame(frame)
  t.same(blue:getSprite():getSpriteFrame(), frame, "its sprite shows the frame")
  t.same(tvui.Scale9Sprite:create():setSpriteFrame(frame):getSprite():getSpriteFrame(), frame, "setSpriteFrame")
  tv.SpriteFrameCache:getInstance():removeSpriteFrames()
  t.eq(tvui.Scale9Sprite:createWithSpriteFrame(nil), nil, "no frame")
  t.raises(errors.count("overloaded", "tvui.Scale9Sprite:createWithSpriteFrame", 2, 1),
           function() tvui.Scale9Sprite:createWithSpriteFrame(nil, 5) end)
  t.raises(errors.count("member", "tvui.Scale9Sprite:Scale9Sprite", 1, 0),
           function() tvui.Scale9Sprite:new(1) end)
  luarun.drain()
end)

t.case("nine-slice members: inits, insets, sizes and state", function()
  local sprite = tvui.Scale9Sprite:create(sheet, {x = 0, y = 0, width = 30, height = 30},
                                          {x = 10, y = 5, width = 10, height = 20})
  t.eq(sprite:getInsetLeft() .. sprite:getInsetTop() .. sprite:getInsetRight() .. sprite:getInsetBottom(),
       "105105", "insets from the rectangle")
  sprite:setInsetLeft(2)
  t.eq(rect(sprite:getCapInsets()), "2,5,18,20", "the rectangle from the insets")
  local preferred = sprite:setPreferredSize({width = 50, height = 60}):getPreferredSize()
  t.eq(preferred.width .. "x" .. preferred.height, "50x60", "preferred size")
  t.eq(sprite:getContentSize().height, 60, "is the content size")
  t.eq(sprite:setState(1):getState(), 1, "gray")
  t.eq(sprite:setScale9Enabled(false):isScale9Enabled(), false, "scale-9 off")
  t.eq(tostring(sprite:setFlippedX(true):isFlippedX()) .. tostring(sprite:isFlippedY()), "truefalse", "flips")
  local blend = sprite:getBlendFunc()
  t.eq(blend.src .. "," .. blend.dst, "1,771", "premultiplied alpha")
  t.eq(sprite:setBlendFunc({src = 770, dst = 771}):getBlendFunc().src, 770, "blend function")
  t.eq(tolua.type(sprite:getSprite()), "tv.Sprite", "its sprite")
  t.same(sprite:disableCascadeColor(), sprite, "cascade colour")
  t.same(sprite:disableCascadeOpacity(), sprite, "cascade opacity")
  local copy = sprite:resizableSpriteWithCapInsets({x = 1, y = 1, width = 1, height = 1})
  t.eq(tolua.type(copy), "tvui.Scale9Sprite", "resizable copy")
  t.eq(rect(copy:getCapInsets()), "1,1,1,1", "with its own insets")

  local fresh = tvui.Scale9Sprite:new()
  t.eq(fresh:getSprite(), nil, "no sprite yet")
  t.eq(fresh:init(sprite:getSprite(), {width = 8, height = 8}, {}), true, "(Sprite, Rect, Rect)")
  t.eq(fresh:init(nil, {}, true, {}), false, "no sprite")
  t.eq(fresh:init(nil, {}, true, {}, {}, {}), false, "six arguments")
  t.raises(errors.count("member", "tvui.Scale9Sprite:init", 5, 6),
           function() fresh:init(nil, {}, true, {}, {}) end)
  t.eq(fresh:initWithFile(sheet, {width = 4, height = 4}), true, "(string, Rect)")
  t.eq(fresh:initWithFile({x = 1}, sheet), true, "(Rect, string)")
  t.raises(errors.count("member", "tvui.Scale9Sprite:initWithFile", 2, 1),
           function() fresh:initWithFile({}, {}) end)
  t.eq(fresh:initWithSpriteFrame(nil), false, "no frame")
  t.eq(fresh:initWithSpriteFrameName("nowhere"), false, "no such frame")
  t.raises(errors.count("member", "tvui.Scale9Sprite:initWithSpriteFrameName", 3, 2),
           function() fresh:initWithSpriteFrameName("a", {}, 1) end)
  t.eq(fresh:updateWithSprite(sprite:getSprite(), {}, false, {}), true, "four arguments")
  t.raises(errors.count("member", "tvui.Scale9Sprite:updateWithSprite", 5, 4),
           function() fresh:updateWithSprite(nil, {}, false, {}, {}) end)
  t.same(fresh:setSpriteFrame(nil), fresh, "a frame only")
  t.raises(errors.invalid("lua_tavik_ui_Scale9Sprite_setSpriteFrame"),
           function() fresh:setSpriteFrame(nil, 5) end)
  t.raises(errors.invalid("lua_tavik_ui_Scale9Sprite_setCapInsets"),
           function() fresh:setCapInsets("wide") end)
  luarun.drain()
end)

t.case("vertical boxes", function()
  local box = tvui.VBox:create({width = 10, height = 20})
  t.eq(tolua.type(box), "tvui.VBox", "from a size")
  t.eq(box:getContentSize().height, 20, "sized")
  t.eq(box:getLayoutType(), 1, "vertical")
  t.eq(tolua.type(tvui.VBox:create()), "tvui.VBox", "from nothing")
  t.raises(errors.count("overloaded", "tvui.VBox:create", 1, 0),
           function() tvui.VBox:create(5) end)
  t.eq(tvui.VBox:new():initWithSize({width = 3, height = 4}), true, "initWithSize")
  t.raises(errors.invalid("lua_tavik_ui_VBox_initWithSize"),
           function() tvui.VBox:new():initWithSize(3) end)
  luarun.drain()
end)
