-- Widgets in the window: nine-slice sprites, buttons, check boxes, sliders, loading bars,
-- layout backgrounds, clipping layouts, scroll views and their bars, and the extension controls, each shown
-- in a scene of its own and probed at chosen points.
-- res/nine.png is 30 x 30 in nine 10-point cells: red top left, green top right, blue bottom
-- left, yellow bottom right, white middle, grey edges. The other pictures are plain colours:
-- normal.png blue, pressed.png red, box.png dark grey, cross.png green (10 x 10), bar.png grey
-- (100 x 10), ball.png magenta (10 x 10), fill.png green (100 x 10), back.png cyan (16 x 16);
-- disc.png is a white disc filling its 40 x 40 box, clear around it.
local T = require "playertest"

local RED, GREEN, BLUE, YELLOW = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}
local WHITE, GREY, BLACK = {255, 255, 255}, {128, 128, 128}, {0, 0, 0}
local NORMAL, BOX, CROSS, BAR, BALL, FILL, BACK =
  {0, 0, 200}, {60, 60, 60}, {0, 220, 0}, {100, 100, 100}, {255, 0, 255}, {0, 200, 0}, {0, 200, 200}
local LOCAL, PLIST = 0, 1
local NINE = {x = 0, y = 0, width = 30, height = 30}
local MIDDLE = {x = 10, y = 10, width = 10, height = 10}

-- A scene holding what make returns, placed with its lower left corner at (x, y).
local function scene(make, x, y)
  return function()
    local s = tv.Scene:create()
    local node = make()
    node:setAnchorPoint({x = 0, y = 0})
    node:setPosition(x or 20, y or 20)
    s:addChild(node)
    return s
  end
end

-- A nine-slice sprite of nine.png at 90 x 90 points from (20, 20).
local function nine(f, insets)
  return scene(function()
    local sprite = tvui.Scale9Sprite:create("res/widgets/nine.png", NINE, insets or MIDDLE)
    sprite:setPreferredSize({width = 90, height = 90})
    if f then f(sprite) end
    return sprite
  end)
end

-- A switch from (20, 20) masked by the disc (centre (40, 40), radius 20): its faces are back.png
-- (on) and box.png (off), each four times as large, so both stand out of the mask all round.
local function switch(on)
  return scene(function()
    local face = function(file)
      local sprite = tv.Sprite:create(file)
      sprite:setScale(4)
      return sprite
    end
    local s = tv.ControlSwitch:create(tv.Sprite:create("res/widgets/disc.png"), face("res/widgets/back.png"),
                                      face("res/widgets/box.png"), tv.Sprite:create("res/widgets/ball.png"))
    s:setOn(on)
    return s
  end)
end

-- A potentiometer from (20, 20) at four times its size, at a value between 0 and 1: its track is
-- box.png (80 x 80 points, centre (60, 60)), its radial progress back.png (64 x 64, from 28 to
-- 92) and its thumb ball.png (40 x 40, from 40 to 80).
local function potentiometer(value)
  return scene(function()
    local p = tv.ControlPotentiometer:create("res/widgets/box.png", "res/widgets/back.png", "res/widgets/ball.png")
    p:setScale(4)
    p:setValue(value)
    return p
  end)
end

-- A 100 x 60 layout from (20, 20).
local function layout(f)
  return scene(function()
    local l = tvui.Layout:create()
    l:setContentSize({width = 100, height = 60})
    f(l)
    return l
  end)
end

-- A 60 x 60 clipping layout from (20, 20) holding a white 200 x 200 layer.
local function clipping(kind, f)
  return layout(function(l)
    l:setContentSize({width = 60, height = 60})
    l:setClippingEnabled(true)
    l:setClippingType(kind)
    l:addChild(tv.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 200, 200))
    if f then f(l) end
  end)
end

-- A 100 x 100 scroll view from (20, 20) over a 100 x 300 container with a red block at its
-- bottom and a green one at its top. A view takes its size again when it enters the scene, which
-- shows the container's top: f runs once it has.
local function scrollView(f)
  local view
  return scene(function()
    view = tvui.ScrollView:create()
    view:setContentSize({width = 100, height = 100})
    view:setInnerContainerSize({width = 100, height = 300})
    view:addChild(tv.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 100, 50))
    local top = tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 100, 50)
    top:setPosition(0, 250)
    view:addChild(top)
    return view
  end), function() f(view) end
end

T.run(function()
  tv.SpriteFrameCache:getInstance():addSpriteFrames("res/sheet.plist")
  local cases = {
    -- Nine-slice sprites.
    {"a nine-slice sprite stretched to three times its size keeps its corners", nine(), {
      {25, 105, RED}, {105, 105, GREEN}, {25, 25, BLUE}, {105, 25, YELLOW},
      {65, 65, WHITE, "the stretched middle"}, {65, 105, GREY, "the top edge"}, {25, 65, GREY, "the left edge"},
      {115, 65, BLACK, "beside it"}}},
    {"flipped across, its corners swap", nine(function(s) s:setFlippedX(true) end), {
      {25, 105, GREEN}, {105, 105, RED}, {25, 25, YELLOW}, {105, 25, BLUE}}},
    {"without scale-9 the whole image stretches", nine(function(s) s:setScale9Enabled(false) end), {
      {25, 105, RED}, {45, 85, RED, "a corner three times as large"}, {65, 65, WHITE}}},
    {"smaller than its corners, the corners share the size", nine(function(s)
      s:setPreferredSize({width = 10, height = 10})
    end), {{22, 28, RED}, {28, 28, GREEN}, {22, 22, BLUE}, {28, 22, YELLOW}, {35, 25, BLACK}}},
    {"negative cap insets are drawn cut to the image", nine(nil, {x = -5, y = -5, width = -3, height = -3}),
     {{80, 65, WHITE, "the image's middle"}}},
    {"a gray nine-slice sprite", nine(function(s) s:setState(1) end), {
      {25, 105, {76, 76, 76}}, {105, 105, {150, 150, 150}}, {65, 65, WHITE}}},

    -- Buttons, check boxes, sliders and bars.
    {"a button shows its normal image, filling it when scale-9", scene(function()
      local b = tvui.Button:create("res/widgets/normal.png", "res/widgets/pressed.png")
      b:setScale9Enabled(true)
      b:setContentSize({width = 80, height = 40})
      return b
    end), {{22, 22, NORMAL}, {98, 58, NORMAL}, {105, 40, BLACK}}},
    {"a check box unselected shows its box", scene(function()
      return tvui.CheckBox:create("res/widgets/box.png", "res/widgets/cross.png")
    end), {{30, 30, BOX}, {22, 22, BOX}}},
    {"a selected check box shows its cross over its box", scene(function()
      local box = tvui.CheckBox:create("res/widgets/box.png", "res/widgets/cross.png")
      box:setSelected(true)
      return box
    end), {{30, 30, CROSS}, {22, 22, BOX}}},
    {"a slider at 0% has its ball at its start", scene(function()
      local s = tvui.Slider:create("res/widgets/bar.png", "res/widgets/ball.png")
      s:loadProgressBarTexture("res/widgets/fill.png")
      return s
    end, 20, 100), {{20, 105, BALL}, {70, 105, BAR}, {118, 105, BAR}}},
    {"a slider at 50% has its ball in the middle and its progress before it", scene(function()
      local s = tvui.Slider:create("res/widgets/bar.png", "res/widgets/ball.png")
      s:loadProgressBarTexture("res/widgets/fill.png")
      s:setPercent(50)
      return s
    end, 20, 100), {{70, 105, BALL}, {40, 105, FILL}, {100, 105, BAR}}},
    {"a loading bar at 50% inks the half at its start", scene(function()
      return tvui.LoadingBar:create("res/widgets/fill.png", 50)
    end, 20, 100), {{25, 105, FILL}, {65, 105, FILL}, {75, 105, BLACK}, {115, 105, BLACK}}},
    {"a loading bar from the right inks the other half", scene(function()
      local bar = tvui.LoadingBar:create("res/widgets/fill.png", 50)
      bar:setDirection(1)
      return bar
    end, 20, 100), {{25, 105, BLACK}, {65, 105, BLACK}, {75, 105, FILL}, {115, 105, FILL}}},
    {"an image view that cannot find its image draws nothing", scene(function()
      local view = tvui.ImageView:create("res/widgets/missing.png")
      view:ignoreContentAdaptWithSize(false)
      view:setContentSize({width = 40, height = 40})
      return view
    end), {{40, 40, BLACK}}},

    -- Layout backgrounds and clipping.
    {"a layout's solid background colour", layout(function(l)
      l:setBackGroundColorType(1)
      l:setBackGroundColor({r = 255, g = 0, b = 0})
    end), {{22, 22, RED}, {118, 78, RED}, {125, 50, BLACK}}},
    {"at half opacity", layout(function(l)
      l:setBackGroundColorType(1)
      l:setBackGroundColor({r = 255, g = 0, b = 0})
      l:setBackGroundColorOpacity(128)
    end), {{70, 50, {128, 0, 0}}}},
    {"a layout's gradient runs from the top down", layout(function(l)
      l:setBackGroundColorType(2)
      l:setBackGroundColor({r = 255, g = 0, b = 0}, {r = 0, g = 0, b = 255})
    end), {{70, 79, {250, 0, 5}}, {70, 21, {5, 0, 250}}, {70, 50, {128, 0, 128}}}, 12},
    {"a background image keeps its size in the middle", layout(function(l)
      l:setBackGroundImage("res/widgets/back.png")
    end), {{70, 50, BACK}, {25, 25, BLACK}}},
    {"sliced, it fills the layout", layout(function(l)
      l:setBackGroundImage("res/widgets/back.png")
      l:setBackGroundImageScale9Enabled(true)
    end), {{70, 50, BACK}, {22, 22, BACK}, {118, 78, BACK}}},
    {"a background image from a sprite-sheet frame", layout(function(l)
      l:setBackGroundImage("wide.png", PLIST)
    end), {{62, 54, RED}, {78, 54, GREEN}, {62, 46, BLUE}, {78, 46, WHITE}}},
    {"the background lies under the children", layout(function(l)
      l:setBackGroundColorType(1)
      l:setBackGroundColor({r = 255, g = 0, b = 0})
      l:addChild(tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 20, 20))
    end), {{30, 30, GREEN}, {60, 60, RED}}},
    {"a stencil-clipping layout draws its children only inside it", clipping(0), {
      {25, 25, WHITE}, {75, 75, WHITE}, {85, 50, BLACK}, {50, 85, BLACK}}},
    {"a scissor-clipping layout too", clipping(1), {
      {25, 25, WHITE}, {75, 75, WHITE}, {85, 50, BLACK}, {50, 85, BLACK}}},
    {"a turned stencil clip follows its rectangle", clipping(0, function(l)
      l:setRotation(45)
    end), {{62, 20, WHITE, "inside the turned square"}, {25, 55, BLACK, "inside its box, outside the square"}}},
    {"clips nest", clipping(0, function(l)
      local inner = tvui.Layout:create()
      inner:setContentSize({width = 30, height = 100})
      inner:setClippingEnabled(true)
      inner:setPosition(10, 10)
      inner:addChild(tv.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 200, 200))
      l:addChild(inner)
    end), {{40, 40, BLUE}, {40, 75, BLUE, "the inner clip reaches past the outer"},
           {40, 90, BLACK, "but the outer one cuts it"}, {70, 40, WHITE}}},

    -- Scroll and list views.
    {"a scroll view at its top hides what lies below its view", {scrollView(function(v) v:jumpToTop() end)}, {
      {70, 100, GREEN}, {70, 30, BLACK}, {70, 125, BLACK, "above the view"}}},
    {"scrolled to the bottom it shows it", {scrollView(function(v) v:jumpToBottom() end)}, {
      {70, 30, RED}, {70, 100, BLACK}, {70, 290, BLACK, "the top block, now above the view"}}},
    {"a scroll bar kept shown stands at the top of its track at the container's top", {scrollView(function(v)
      v:setScrollBarAutoHideEnabled(false)
      v:setScrollBarColor({r = 255, g = 255, b = 0})
      v:setScrollBarOpacity(255)
      v:jumpToTop()
    end)}, {{100, 90, YELLOW}, {100, 75, GREEN, "below the bar"}, {95, 90, GREEN, "beside the bar"}}},
    {"and at its bottom at the container's bottom", {scrollView(function(v)
      v:setScrollBarAutoHideEnabled(false)
      v:setScrollBarColor({r = 255, g = 255, b = 0})
      v:setScrollBarOpacity(255)
      v:jumpToBottom()
    end)}, {{100, 50, YELLOW}, {100, 90, BLACK}}},
    {"a list view clips the items outside its view", scene(function()
      local list = tvui.ListView:create()
      list:setContentSize({width = 100, height = 100})
      for i = 1, 4 do
        local item = tvui.Layout:create()
        item:setContentSize({width = 100, height = 60})
        item:setBackGroundColorType(1)
        item:setBackGroundColor(i % 2 == 1 and {r = 255, g = 0, b = 0} or {r = 0, g = 0, b = 255})
        list:pushBackCustomItem(item)
      end
      list:jumpToTop()
      return list
    end), {{70, 100, RED}, {70, 50, BLUE}, {70, 125, BLACK}, {70, 10, BLACK}}},

    -- Extension controls and views.
    {"a control button draws its nine-slice background", scene(function()
      local button = tv.ControlButton:create(tvui.Scale9Sprite:create("res/widgets/nine.png", NINE, MIDDLE))
      button:setPreferredSize({width = 90, height = 90})
      return button
    end), {{25, 105, RED}, {105, 25, YELLOW}, {65, 65, WHITE}}},
    {"a switch on shows its on face and its thumb at the right, inside its mask's disc only", switch(true), {
      {32, 40, BACK}, {40, 57, BACK, "near the disc's top"}, {55, 40, BALL, "the thumb"},
      {23, 23, BLACK, "the mask's corner, outside the disc"}, {65, 40, BLACK, "the face beyond the mask"}}},
    {"off, its off face and its thumb at the left", switch(false), {
      {48, 40, BOX}, {25, 40, BALL, "the thumb"}, {23, 57, BLACK, "the mask's corner"}, {15, 40, BLACK}}},
    {"a potentiometer at 0 shows its track and thumb, no progress", potentiometer(0), {
      {22, 22, BOX, "the track"}, {60, 60, BALL, "the thumb"}, {86, 86, BOX}, {34, 86, BOX}}},
    {"at a quarter its progress inks the quarter clockwise from twelve o'clock", potentiometer(0.25), {
      {86, 86, BACK}, {86, 34, BOX}, {34, 34, BOX}, {34, 86, BOX}, {60, 60, BALL}}},
    {"at three quarters, three of them", potentiometer(0.75), {
      {86, 86, BACK}, {86, 34, BACK}, {34, 34, BACK}, {34, 86, BOX}, {22, 22, BOX}}},
    {"an extension scroll view clips its container", scene(function()
      local container = tv.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 300, 300)
      return tv.ScrollView:create({width = 60, height = 60}, container)
    end), {{25, 25, WHITE}, {75, 75, WHITE}, {85, 50, BLACK}}},
  }
  -- A case's maker is a function making its scene, or a pair of that and what to do once the
  -- scene shows.
  for _, case in ipairs(cases) do
    local make, after = case[2], nil
    if type(make) == "table" then make, after = make[1], make[2] end
    T.show(make())
    if after then
      after()
      T.frames(2)
    end
    T.expectAt(case[3], case[4] or 10, case[1])
  end
end)
