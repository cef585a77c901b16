-- player: real input
-- Every widget class and every control class of the bindings, clicked with the real pointer in
-- the contexts games put them in: a click in the middle of what the widget draws reaches the
-- widget, a click just beside it does not.
--
-- The rows come from the bindings: every class deriving from tvui.Widget and from tv.Control has
-- a maker below or a line saying why it has none; a class with neither fails the case.
--
-- Where the widget stands is read from the frame, not worked out: its ink (each maker gives the
-- widget a look that fills the area it answers in) tells the middle to click and, walking from
-- there across, up and down, where the ink ends; the clicks beside it go a few pixels past that.
-- A widget's touch listener must hear the middle click begin and end, and nothing of the others;
-- a control must take the middle click from the listeners after it and leave them the others.
--
-- Each entry but the last is one context, every row in it, in the landscape window. The last
-- runs every row in the portrait window, each in one of the contexts (in turn, by the rows'
-- order), so that every context and every row meets the other orientation.
-- player: row identity
-- player: row scaled
-- player: row turned
-- player: row zoomed
-- player: row perspective
-- player: row portrait {"isLandscape": false}
local T = require "playertest"

local director = tv.Director:getInstance()
local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local USER1 = 2

local function layer(c, w, h)
  return tv.LayerColor:create({r = c[1], g = c[2], b = c[3], a = 255}, w, h)
end
local ORANGE, TEAL = {255, 140, 0}, {0, 160, 160}

-- Gives a widget that draws less than the area it answers in (text, nothing at all) a backdrop
-- over that area, so that its ink is that area.
local function backed(node)
  local size = node:getContentSize()
  node:addChild(layer(ORANGE, size.width, size.height))
  return node
end

local function sized(widget, w, h)
  widget:ignoreContentAdaptWithSize(false)
  widget:setContentSize({width = w, height = h})
  return widget
end

local function coloured(layout, w, h)
  layout:setContentSize({width = w, height = h})
  layout:setBackGroundColorType(1)
  layout:setBackGroundColor({r = TEAL[1], g = TEAL[2], b = TEAL[3]})
  return layout
end

local function checkBox(class)
  local box = class:create("res/widgets/box.png", "res/widgets/box.png", "res/widgets/cross.png",
                           "res/widgets/box.png", "res/widgets/cross.png")
  box:setScale(2)
  return box
end

-- A maker returns the node to place, and the widget or control clicked when that is another
-- (one the placed node holds). Widgets that answer no touch until told are told.
local WIDGETS = {
  ["tvui.Widget"] = function() return backed(sized(tvui.Widget:create(), 60, 40)) end,
  ["tvui.Layout"] = function() return coloured(tvui.Layout:create(), 80, 50) end,
  ["tvui.HBox"] = function() return coloured(tvui.HBox:create(), 80, 50) end,
  ["tvui.VBox"] = function() return coloured(tvui.VBox:create(), 80, 50) end,
  ["tvui.RelativeBox"] = function() return coloured(tvui.RelativeBox:create(), 80, 50) end,
  ["tvui.ScrollView"] = function()
    local view = coloured(tvui.ScrollView:create(), 80, 50)
    view:setInnerContainerSize({width = 80, height = 120})
    return view
  end,
  ["tvui.ListView"] = function()
    local list = coloured(tvui.ListView:create(), 80, 60)
    local item = coloured(tvui.Layout:create(), 80, 20)
    list:pushBackCustomItem(item)
    return list
  end,
  ["tvui.PageView"] = function()
    local pages = coloured(tvui.PageView:create(), 80, 50)
    pages:addPage(coloured(tvui.Layout:create(), 80, 50))
    return pages
  end,
  ["tvui.Button"] = function()
    local button = tvui.Button:create("res/widgets/normal.png")
    button:setScale9Enabled(true)
    return sized(button, 80, 40)
  end,
  ["tvui.CheckBox"] = function() return checkBox(tvui.CheckBox) end,
  ["tvui.RadioButton"] = function() return checkBox(tvui.RadioButton) end,
  ["tvui.RadioButtonGroup"] = function()
    -- The group draws nothing; its buttons are rows of their own.
    return backed(sized(tvui.RadioButtonGroup:create(), 60, 40))
  end,
  ["tvui.ImageView"] = function()
    local image = tvui.ImageView:create("res/widgets/normal.png")
    image:setScale9Enabled(true)
    return sized(image, 60, 40)
  end,
  ["tvui.LoadingBar"] = function()
    local bar = tvui.LoadingBar:create("res/widgets/fill.png", 100)
    bar:setScaleY(2)
    return bar
  end,
  ["tvui.Slider"] = function()
    local slider = tvui.Slider:create("res/widgets/bar.png", "res/widgets/ball.png")
    slider:setPercent(50)
    slider:setScaleY(2)
    return slider
  end,
  ["tvui.TextField"] = function() return backed(tvui.TextField:create("name", DEJAVU, 24)) end,
  ["tvui.Text"] = function() return backed(tvui.Text:create("Ab", DEJAVU, 30)) end,
  ["tvui.TextBMFont"] = function() return backed(tvui.TextBMFont:create("AB", "res/font.fnt")) end,
  ["tvui.TextAtlas"] = function() return backed(tvui.TextAtlas:create("120", "res/glyphs.png", 16, 16, "0")) end,
  ["tvui.RichText"] = function()
    local rich = sized(tvui.RichText:create(), 80, 40)
    rich:pushBackElement(tvui.RichElementText:create(1, {r = 255, g = 255, b = 255}, 255, "Ab", DEJAVU, 24))
    rich:formatText()
    return backed(rich)
  end,
  ["tvui.EditBox"] = function()
    local box = tvui.EditBox:create({width = 80, height = 36}, "res/widgets/normal.png")
    -- A click that reaches the box (after its touch listener heard it end) begins its editing:
    -- the box leaves then, so that no editor opens over the view to take the clicks after it.
    box:registerScriptEditBoxHandler(function(event, sender)
      if event == "began" then sender:removeFromParent() end
    end)
    return box
  end,
}

local function sprite(file) return tv.Sprite:create(file) end

-- A picker shows its parts on the node it is made for, which holds it too.
local function hostedPicker(class)
  local host = tv.Node:create()
  local picker = class:create(host, {x = -30, y = -30})
  host:addChild(picker)
  host:setScale(0.5)
  return host, picker
end

local CONTROLS = {
  ["tv.Control"] = function()
    local control = tv.Control:create()
    control:setContentSize({width = 60, height = 40})
    return backed(control)
  end,
  ["tv.ControlButton"] = function()
    local button = tv.ControlButton:create(tvui.Scale9Sprite:create("res/widgets/normal.png"))
    button:setPreferredSize({width = 80, height = 40})
    return button
  end,
  ["tv.ControlSlider"] = function()
    local slider = tv.ControlSlider:create("res/widgets/bar.png", "res/widgets/fill.png", "res/widgets/ball.png")
    slider:setValue(0.5)
    slider:setScaleY(2)
    return slider
  end,
  ["tv.ControlSwitch"] = function()
    -- A square mask: the switch shows, and answers in, the whole of its box.
    local function face(file)
      local s = sprite(file)
      s:setScale(40 / 16)
      return s
    end
    return tv.ControlSwitch:create(face("res/widgets/back.png"), face("res/widgets/back.png"),
                                   face("res/widgets/box.png"), sprite("res/widgets/ball.png"))
  end,
  ["tv.ControlStepper"] = function()
    local stepper = tv.ControlStepper:create(sprite("res/widgets/normal.png"), sprite("res/widgets/pressed.png"))
    stepper:setScale(2)
    return stepper
  end,
  ["tv.ControlPotentiometer"] = function()
    local knob = tv.ControlPotentiometer:create("res/widgets/box.png", "res/widgets/back.png", "res/widgets/ball.png")
    knob:setScale(3)
    return knob
  end,
  ["tv.ControlColourPicker"] = function()
    local picker = tv.ControlColourPicker:create()
    picker:setScale(0.35)
    return picker
  end,
  ["tv.ControlHuePicker"] = function() return hostedPicker(tv.ControlHuePicker) end,
  ["tv.ControlSaturationBrightnessPicker"] = function() return hostedPicker(tv.ControlSaturationBrightnessPicker) end,
}

local REASONS = {
  ["tvui.AbstractCheckButton"] = "made only as tvui.CheckBox or tvui.RadioButton, both rows",
}

-- The rows: {name, make, control = true for a control}, sorted by name; and what is wrong with
-- the makers against the classes of the bindings.
local function rows()
  local list, problems = {}, {}
  for _, group in ipairs({{"tvui.Widget", WIDGETS}, {"tv.Control", CONTROLS}}) do
    local classes = T.classesUnder(group[1])
    for name in pairs(classes) do
      if group[2][name] then
        list[#list + 1] = {name, group[2][name], control = group[1] == "tv.Control"}
      elseif not REASONS[name] then
        problems[#problems + 1] = name .. ": no maker, and no reason says why it is not clicked"
      end
    end
    for name in pairs(group[2]) do
      if not classes[name] then problems[#problems + 1] = name .. ": a maker for no class under " .. group[1] end
    end
  end
  table.sort(list, function(a, b) return a[1] < b[1] end)
  table.sort(problems)
  return list, problems
end

-- ---------------------------------------------------------------------------------------------
-- The contexts: {name, place(scene, node)}, which puts the made node into a new scene as the
-- context says.

local function size() return director:getWinSize() end

-- Where the widget shows, in design points of the window: a little off the middle, so that what
-- stands at its bottom left corner (a layout) has room too.
local function spot()
  return size().width / 2 - 30, size().height / 2 - 20
end

local function underParent(px, py, scale, rotation)
  return function(scene, node)
    local parent = tv.Node:create()
    parent:setPosition(px, py)
    parent:setScale(scale)
    parent:setRotation(rotation)
    scene:addChild(parent)
    local x, y = spot()
    node:setPosition(parent:convertToNodeSpace({x = x, y = y}))
    parent:addChild(node)
  end
end

local function seenBy(camera, x, y)
  return function(scene, node)
    T.userCamera(scene, camera())
    node:setPosition(x(), y())
    scene:addChild(node)
    node:setCameraMask(USER1, true)
  end
end

local CONTEXTS = {
  {"identity", function(scene, node)
     node:setPosition(spot())
     scene:addChild(node)
   end},
  {"scaled", function(scene, node) underParent(60, 40, 1.5, 0)(scene, node) end},
  {"turned", function(scene, node) underParent(size().width / 2, size().height / 2, 1, 30)(scene, node) end},
  -- The camera's origin at the window's: the view twice as large about the bottom left corner.
  {"zoomed", seenBy(function()
     return tv.Camera:createOrthographic(size().width / 2, size().height / 2, -1024, 1024)
   end, function() return select(1, spot()) / 2 end, function() return select(2, spot()) / 2 end)},
  -- Looking down from in front at the point the widget stands on.
  {"perspective", seenBy(function()
     local x, y = spot()
     local camera = tv.Camera:createPerspective(60, size().width / size().height, 1, 2000)
     camera:setPosition3D({x = x, y = y - 250, z = 300})
     camera:lookAt({x = x, y = y, z = 0})
     return camera
   end, function() return (spot()) end, function() return select(2, spot()) end)},
}

-- ---------------------------------------------------------------------------------------------
-- The ink.

-- The window's clear colour: no widget draws it (the colour pickers draw black, white, greys and
-- every hue at full strength).
local GROUND = {0, 60, 30}

-- The frame as drawn: ink(px, py) whether the frame-buffer pixel shows anything but the ground,
-- and the frame's size.
local function frame()
  local width, height = T.frameSize()
  local bytes = T.region(0, 0, width, height)
  local function ink(px, py)
    if px < 0 or py < 0 or px >= width or py >= height then return false end
    local i = (py * width + px) * 4
    return math.abs(bytes[i + 1] - GROUND[1]) > 30 or math.abs(bytes[i + 2] - GROUND[2]) > 30
        or math.abs(bytes[i + 3] - GROUND[3]) > 30
  end
  return ink, width, height
end

-- Whether the pixel and the two pixels round it every way show ink: a click there lands on ink
-- whichever way the pointer's pixel rounds.
local function solid(ink, px, py)
  for dy = -2, 2 do
    for dx = -2, 2 do
      if not ink(px + dx, py + dy) then return false end
    end
  end
  return true
end

-- The pixel to click in the middle of the ink (the solid pixel nearest the ink's centroid), and
-- the pixels just past the ink's end from there, right, left, up and down; nil when the frame
-- shows no ink.
local MARGIN = 4
local function spots()
  local ink, width, height = frame()
  local sx, sy, count = 0, 0, 0
  for py = 0, height - 1 do
    for px = 0, width - 1 do
      if ink(px, py) then sx, sy, count = sx + px, sy + py, count + 1 end
    end
  end
  if count == 0 then return nil end
  local cx, cy = math.floor(sx / count + 0.5), math.floor(sy / count + 0.5)
  local middle
  for r = 0, 60 do
    for dy = -r, r do
      for dx = -r, r do
        if (math.abs(dx) == r or math.abs(dy) == r) and solid(ink, cx + dx, cy + dy) then
          middle = middle or {cx + dx, cy + dy}
        end
      end
    end
    if middle then break end
  end
  if not middle then return nil end
  local beside = {}
  for _, d in ipairs({{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) do
    local k = 1
    while ink(middle[1] + k * d[1], middle[2] + k * d[2]) do k = k + 1 end
    -- No ink from where it ends to a little past the spot.
    local clear = true
    for j = k, k + MARGIN + 2 do
      if ink(middle[1] + j * d[1], middle[2] + j * d[2]) then clear = false end
    end
    local x, y = middle[1] + (k + MARGIN) * d[1], middle[2] + (k + MARGIN) * d[2]
    if clear and x >= 2 and y >= 2 and x < width - 2 and y < height - 2 then beside[#beside + 1] = {x, y} end
  end
  return middle, beside, count
end

-- The design point whose pixel is the frame-buffer pixel (px, py) (its middle).
local function pointOf(px, py)
  local x0, y0 = T.pointToPixel(0, 0)
  local x1, y1 = T.pointToPixel(1, 1)
  return (px + 0.5 - x0) / (x1 - x0), (py + 0.5 - y0) / (y1 - y0)
end

-- ---------------------------------------------------------------------------------------------

T.run(function()
  local entry = os.getenv("PLAYER_TEST_ROW")
  local list, problems = rows()
  T.eq(table.concat(problems, "; "), "", "classes of the bindings without a maker")

  director:setClearColor({r = GROUND[1] / 255, g = GROUND[2] / 255, b = GROUND[3] / 255, a = 1})
  T.show(tv.Scene:create())
  T.window()

  -- What the listeners after the scene's own hear: a control that takes a touch keeps it from
  -- them.
  local after = {}
  local backstop = tv.EventListenerTouchOneByOne:create()
  backstop:registerScriptHandler(function() after[#after + 1] = "began" return true end, 40 --[[began]])
  backstop:registerScriptHandler(function() after[#after + 1] = "ended" end, 42 --[[ended]])
  director:getEventDispatcher():addEventListenerWithFixedPriority(backstop, 100)

  -- Each fault is logged as it is found.
  local faults = {}
  local function fault(text)
    faults[#faults + 1] = text
    release_print("fault: " .. text)
  end
  local contexts = {}
  for _, context in ipairs(CONTEXTS) do
    if context[1] == entry then contexts[1] = context end
  end
  if entry == "portrait" then contexts = CONTEXTS end
  T.check(#contexts > 0, "the entry " .. tostring(entry) .. " names a context")
  for i, row in ipairs(list) do
    local name = row[1]
    local context = contexts[(i - 1) % #contexts + 1]
    local where = string.format("%s in context %s%s", name, context[1], entry == "portrait" and ", portrait" or "")
    local node, target = row[2]()
    target = target or node
    node:retain()
    local heard = {}
    if not row.control then
      target:setTouchEnabled(true)
      target:addTouchEventListener(function(sender, kind)
        heard[#heard + 1] = (rawequal(sender, target) and "" or "another's ") .. ({[0] = "began", "moved", "ended", "cancelled"})[kind]
      end)
    end
    local scene = tv.Scene:create()
    context[2](scene, node)
    T.show(scene)
    local middle, beside = spots()
    if not middle then
      fault(where .. ": draws no ink")
    else
      local mx, my = pointOf(middle[1], middle[2])
      -- Beside it: nobody hears, the listeners after the scene's own do.
      for _, spot in ipairs(beside) do T.click(pointOf(spot[1], spot[2])) end
      T.inputHandled()
      T.frames(1)
      if #beside < 2 then fault(where .. ": the ink leaves too little room beside it") end
      if #heard > 0 or #after ~= 2 * #beside then
        -- Again one by one, to tell which of them was taken.
        for _, spot in ipairs(beside) do
          heard, after = {}, {}
          local x, y = pointOf(spot[1], spot[2])
          T.click(x, y)
          T.inputHandled()
          T.frames(1)
          if #heard > 0 or #after ~= 2 then
            fault(string.format("%s: a click beside its ink at (%.1f, %.1f) reached it (%s)", where, x, y,
                                #heard > 0 and table.concat(heard, ",") or "taken from the listeners after it"))
          end
        end
      end
      -- In the middle: the widget hears it begin and end, the listeners after it hear nothing.
      heard, after = {}, {}
      T.click(mx, my)
      T.inputHandled()
      T.frames(1)
      local what
      if row.control then
        what = #after > 0 and "the listeners after it heard " .. table.concat(after, ",")
      elseif table.concat(heard, ",") ~= "began,ended" then
        what = "the widget heard " .. (#heard > 0 and table.concat(heard, ",") or "nothing")
      end
      if what then fault(string.format("%s: a click in the middle of its ink at (%.1f, %.1f): %s", where, mx, my, what)) end
      heard, after = {}, {}
    end
    node:removeFromParent()
    node:release()
  end
  T.eq(table.concat(faults, "\n"), "", "faults")
end)
