-- player: real input
-- Input reaches what it touches through the camera that draws it and every transform above it.
-- Under a parent scaled 0.5, a parent moved and turned, an orthographic camera zoomed 2x and a
-- perspective camera as at the identity: content dragged in a list view, a page view and an
-- extension table view stays under the finger; table cells, menu items and the extension
-- controls answer clicks where they are drawn and not beside them, and an edit box opens its
-- field where the view shows it, as large, its text as large as the box draws it, which keeps
-- off the box's border. Between targets drawn by
-- different cameras, the one drawn on top answers, whatever their kinds and tree order.
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1, USER2 = 2, 4
local TOUCH_UP_INSIDE, VALUE_CHANGED = 32, 256
local TABLE_CELL_TOUCHED, TABLE_CELL_SIZE, TABLE_CELL_AT, TABLE_CELLS = 2, 6, 7, 8

-- Row (or stripe) i in a colour that tells its index.
local function colour(i)
  return {r = 40 + (i % 10) * 20, g = 60 + math.floor(i / 10) * 80, b = 120}
end
local function indexOf(pixel)
  if pixel[3] < 100 or pixel[3] > 140 then return nil end
  return math.floor((pixel[2] - 60) / 80 + 0.5) * 10 + math.floor((pixel[1] - 40) / 20 + 0.5)
end

-- A plain node in parent at (x, y).
local function nodeIn(parent, x, y)
  local node = tv.Node:create()
  node:setPosition(x or 0, y or 0)
  parent:addChild(node)
  return node
end

local userCamera = T.userCamera

-- Where each context puts things: a holder node whose point (240, 160) shows near the view's
-- middle, the camera that draws it and the mask of that camera.
local contexts = {
  {"the identity", function(scene)
     return nodeIn(scene), scene:getDefaultCamera(), 1
   end},
  {"a parent scaled 0.5", function(scene)
     local holder = nodeIn(scene, 120, 80)
     holder:setScale(0.5)
     return holder, scene:getDefaultCamera(), 1
   end},
  {"a parent moved and turned", function(scene)
     local turned = nodeIn(scene, 260, 150)
     turned:setRotation(30)
     return nodeIn(turned, -240, -160), scene:getDefaultCamera(), 1
   end},
  {"an orthographic camera zoomed 2x", function(scene)
     local camera = userCamera(scene, tv.Camera:createOrthographic(240, 160, -1024, 1024))
     camera:setPosition(120, 80)
     return nodeIn(scene), camera, USER1
   end},
  {"a perspective camera", function(scene)
     local size = director:getWinSize()
     local camera = userCamera(scene, tv.Camera:createPerspective(60, size.width / size.height, 1, 2000))
     camera:setPosition3D({x = 240, y = -40, z = 330})
     camera:lookAt({x = 240, y = 160, z = 0})
     return nodeIn(scene), camera, USER1
   end},
}

-- The row or stripe `index` shows at the node's point `from`; pressed there and moved to `to` in
-- steps, it is still under the finger.
local function staysUnderFinger(at, node, from, to, index, what)
  local fx, fy = at(node, from[1], from[2])
  local tx, ty = at(node, to[1], to[2])
  T.eq(indexOf(T.pixelAt(fx, fy)), index, what .. ": where the finger goes down")
  T.press(fx, fy)
  T.frames(1)
  for i = 1, 6 do
    T.moveTo(fx + (tx - fx) * i / 6, fy + (ty - fy) * i / 6)
    T.frames(1)
  end
  T.frames(3)
  T.eq(indexOf(T.pixelAt(tx, ty)), index, what .. ": under the finger once it moved")
  T.release(tx, ty)
  T.frames(2)
end

-- Clicks the node's point; true when answered() counts more after it.
local function answersAt(at, node, x, y, answered)
  local before = answered()
  T.click(at(node, x, y))
  T.inputHandled()
  T.frames(1)
  return answered() > before
end

-- The scrolling view, 120 x 120 from the holder's point (180, 100).
local function inView(holder, view)
  view:setContentSize({width = 120, height = 120})
  view:setPosition(180, 100)
  holder:addChild(view)
  return view
end

-- Each interaction builds its subject in the holder and checks it through at(node, x, y), the
-- design point where the view shows the node's point (x, y).
local interactions = {
  {"a list view dragged", function(holder)
     local list = inView(holder, tvui.ListView:create())
     for i = 0, 19 do
       local item = tvui.Layout:create()
       item:setContentSize({width = 120, height = 20})
       item:setBackGroundColorType(1)
       item:setBackGroundColor(colour(i))
       list:pushBackCustomItem(item)
     end
     return list
   end, function(list, at, what)
     -- Row 4 is under the list's point (60, 30), row 1 three rows up.
     staysUnderFinger(at, list, {60, 30}, {60, 90}, 4, what)
   end},
  {"a page view dragged", function(holder)
     local pages = inView(holder, tvui.PageView:create())
     for p = 0, 2 do
       local page = tvui.Layout:create()
       page:setContentSize({width = 120, height = 120})
       for s = 0, 5 do
         local c = colour(p * 6 + s)
         local stripe = tv.LayerColor:create({r = c.r, g = c.g, b = c.b, a = 255}, 20, 120)
         stripe:setPosition(s * 20, 0)
         page:addChild(stripe)
       end
       pages:addPage(page)
     end
     return pages
   end, function(pages, at, what)
     staysUnderFinger(at, pages, {90, 60}, {50, 60}, 4, what)
   end},
  {"an extension table view", function(holder)
     local table = tv.TableView:create({width = 120, height = 120})
     table:setPosition(180, 100)
     table:setVerticalFillOrder(0)  -- top down
     table:registerScriptHandler(function() return 120, 20 end, TABLE_CELL_SIZE)
     table:registerScriptHandler(function(t, index)
       local cell = t:dequeueCell() or tv.TableViewCell:create()
       cell:removeAllChildren()
       local c = colour(index)
       cell:addChild(tv.LayerColor:create({r = c.r, g = c.g, b = c.b, a = 255}, 120, 20))
       return cell
     end, TABLE_CELL_AT)
     table:registerScriptHandler(function() return 20 end, TABLE_CELLS)
     table:setDelegate()
     local touched = {}
     table:registerScriptHandler(function(_, cell) touched[#touched + 1] = cell:getIdx() end, TABLE_CELL_TOUCHED)
     table:reloadData()
     holder:addChild(table)
     return {table = table, touched = touched}
   end, function(subject, at, what)
     local table, touched = subject.table, subject.touched
     T.check(answersAt(at, table, 60, 70, function() return #touched end), what .. ": a click touches a cell")
     T.eq(touched[1], 2, what .. ": the cell drawn under the click")
     staysUnderFinger(at, table, {60, 30}, {60, 90}, 4, what)
   end},
  {"a menu item", function(holder)
     local item = tv.MenuItemLabel:create(tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 60, 40))
     local clicks = {n = 0}
     item:registerScriptTapHandler(function() clicks.n = clicks.n + 1 end)
     item:setPosition(240, 160)
     local menu = tv.Menu:create(item)
     menu:setPosition(0, 0)
     holder:addChild(menu)
     return {node = item, answered = function() return clicks.n end}
   end, "inside and outside"},
  {"a control button", function(holder)
     local button = tv.ControlButton:create(tvui.Scale9Sprite:create("res/widgets/normal.png"))
     button:setPreferredSize({width = 60, height = 40})
     button:setPosition(240, 160)
     local clicks = 0
     button:registerControlEventHandler(function() clicks = clicks + 1 end, TOUCH_UP_INSIDE)
     holder:addChild(button)
     return {node = button, answered = function() return clicks end}
   end, "inside and outside"},
  {"a control slider", function(holder)
     local slider = tv.ControlSlider:create("res/widgets/bar.png", "res/widgets/fill.png", "res/widgets/ball.png")
     slider:setScale(1.5)
     slider:setPosition(240, 160)
     holder:addChild(slider)
     return slider
   end, function(slider, at, what)
     local size = slider:getContentSize()
     T.click(at(slider, size.width / 4, size.height / 2))
     T.waitOffFrame(function() return math.abs(slider:getValue() - 0.25) < 0.04 end,
                    what .. ": a click a quarter along sets a quarter (" .. slider:getValue() .. ")")
   end},
  {"a control stepper", function(holder)
     local stepper = tv.ControlStepper:create(tv.Sprite:create("res/widgets/disc.png"),
                                              tv.Sprite:create("res/widgets/disc.png"))
     stepper:setPosition(240, 160)
     holder:addChild(stepper)
     return stepper
   end, function(stepper, at, what)
     local size = stepper:getContentSize()
     T.click(at(stepper, size.width * 0.85, size.height / 2))
     T.waitOffFrame(function() return stepper:getValue() == 1 end, what .. ": its plus half steps up")
     T.click(at(stepper, size.width * 0.15, size.height / 2))
     T.waitOffFrame(function() return stepper:getValue() == 0 end, what .. ": its minus half steps down")
   end},
  {"a potentiometer", function(holder)
     local dial = tv.ControlPotentiometer:create("res/widgets/disc.png", "res/widgets/disc.png", "res/widgets/ball.png")
     dial:setScale(2)
     dial:setPosition(240, 160)
     holder:addChild(dial)
     return dial
   end, function(dial, at, what)
     -- A quarter turn clockwise, from the top of the dial to its right.
     local size = dial:getContentSize()
     local cx, cy, r = size.width / 2, size.height / 2, size.width * 0.35
     local x, y = at(dial, cx, cy + r)
     T.press(x, y)
     T.frames(1)
     for i = 1, 6 do
       local angle = math.pi / 2 - math.pi / 2 * i / 6
       T.moveTo(at(dial, cx + r * math.cos(angle), cy + r * math.sin(angle)))
       T.frames(1)
     end
     T.release(at(dial, cx + r, cy))
     T.waitOffFrame(function() return math.abs(dial:getValue() - 0.25) < 0.05 end,
                    what .. ": a quarter turn turns it a quarter (" .. dial:getValue() .. ")")
   end},
  {"a colour picker", function(holder)
     local picker = tv.ControlColourPicker:create()
     picker:setScale(0.5)
     picker:setPosition(240, 160)
     holder:addChild(picker)
     return picker
   end, function(picker, at, what)
     -- The panel is 220 across: the square spans 60 to 160, the ring of hues runs round 110, 110.
     local square = picker:getcolourPicker()
     T.click(at(picker, 60 + 75, 60 + 25))
     T.waitOffFrame(function()
       return math.abs(square:getSaturation() - 0.75) < 0.05 and math.abs(square:getBrightness() - 0.25) < 0.05
     end, what .. ": the square's point under the click")
     T.click(at(picker, 110, 110 + 87))
     T.waitOffFrame(function() return math.abs(picker:getHuePicker():getHue() - 90) < 6 end,
                    what .. ": the ring's hue under the click (" .. picker:getHuePicker():getHue() .. ")")
   end},
  {"an edit box", function(holder)
     local box = tvui.EditBox:create({width = 120, height = 30}, "res/widgets/box.png")
     box:setFontColor({r = 0, g = 0, b = 0})  -- the field is white behind a dark text
     box:setPosition(240, 160)
     local events = {}
     box:registerScriptEditBoxHandler(function(name) events[#events + 1] = name end)
     holder:addChild(box)
     return {box = box, events = events}
   end, function(subject, at, what)
     local box, events = subject.box, subject.events
     local size = box:getContentSize()
     -- Where the view shows the box: its middle, and how long its middle lines show.
     local w, h = size.width, size.height
     local function span(x1, y1, x2, y2)
       local ax, ay = at(box, x1, y1)
       local bx, by = at(box, x2, y2)
       return math.sqrt((bx - ax) ^ 2 + (by - ay) ^ 2)
     end
     local mx, my = at(box, w / 2, h / 2)
     local across, up = span(0, h / 2, w, h / 2), span(w / 2, 0, w / 2, h)
     local left, right, bottom, top = mx - across / 2, mx + across / 2, my - up / 2, my + up / 2
     T.click(at(box, size.width / 2, size.height / 2))
     T.waitOffFrame(function() return events[1] == "began" end, what .. ": the editing began")
     T.frames(5)
     -- The screen as a person sees it, the field over the game: white over the rectangle of that
     -- middle and size, and not beyond it.
     local shot = T.capture(left - 8, bottom - 8, right - left + 16, top - bottom + 16)
     local shotLeft, shotTop = T.screenPoint(left - 8, top + 8)
     local function white(x, y)
       local sx, sy = T.screenPoint(x, y)
       local p = shot.at(sx - shotLeft, sy - shotTop)
       return p[1] > 220 and p[2] > 220 and p[3] > 220
     end
     -- (The caret blinks a few points in from the field's left edge.)
     for _, probe in ipairs({{mx, my, true}, {left + 7, my, true}, {right - 3, my, true}, {mx, bottom + 3, true},
                             {mx, top - 3, true}, {left - 5, my, false}, {right + 5, my, false},
                             {mx, bottom - 5, false}, {mx, top + 5, false}}) do
       T.eq(white(probe[1], probe[2]), probe[3], string.format("%s: the field at (%d, %d) of the rectangle (%d, %d)-(%d, %d)",
            what, probe[1], probe[2], left, bottom, right, top))
     end
     T.key("Escape")
     T.waitOffFrame(function() return events[#events] == "ended" end, what .. ": the editing ended")
   end},
  {"an edit box's text", function(holder)
     -- res/widgets/nine.png: a 30 x 30 nine-slice picture whose borders are 10 wide.
     local box = tvui.EditBox:create({width = 120, height = 30}, "res/widgets/nine.png")
     box:setFont("Arial", 24)
     box:setFontColor({r = 255, g = 0, b = 255})  -- the field is white behind it
     box:setText("HHH")
     box:setPosition(240, 160)
     local events = {}
     box:registerScriptEditBoxHandler(function(name) events[#events + 1] = name end)
     holder:addChild(box)
     return {box = box, events = events, turned = holder:getParent():getRotation() ~= 0}
   end, function(subject, at, what)
     local box, events = subject.box, subject.events
     local size = box:getContentSize()
     local function magenta(p) return p[1] > 150 and p[3] > 150 and p[2] < 110 end
     -- The text keeps off the border, as a text field's does: no magenta over the background's
     -- left border, the box's points 0 to 10 across.
     for x = 0.5, 9.5 do
       for y = 1, size.height - 1, 2 do
         local sx, sy = at(box, x, y)
         T.check(not magenta(T.pixelAt(sx, sy)), string.format("%s: text over the border at the box's (%g, %g)",
                                                                what, x, y))
       end
     end
     -- The rows of the screen that show magenta over the box's shown rectangle, as a person
     -- sees it: how many from the highest to the lowest.
     local xs, ys = {}, {}
     for _, corner in ipairs({{0, 0}, {size.width, 0}, {0, size.height}, {size.width, size.height}}) do
       local sx, sy = at(box, corner[1], corner[2])
       xs[#xs + 1], ys[#ys + 1] = sx, sy
     end
     local left, right = math.min(unpack(xs)), math.max(unpack(xs))
     local bottom, top = math.min(unpack(ys)), math.max(unpack(ys))
     local function textHeight()
       local shot = T.capture(left, bottom, right - left, top - bottom)
       local first, last
       for row = 0, shot.height - 1 do
         for column = 0, shot.width - 1 do
           if magenta(shot.at(column, row)) then
             first, last = first or row, row
             break
           end
         end
       end
       return first and last - first + 1 or 0
     end
     local drawn = textHeight()
     T.check(drawn > 4, what .. ": the box draws its text (" .. drawn .. " rows)")
     T.click(at(box, size.width * 0.8, size.height / 2))
     T.waitOffFrame(function() return events[1] == "began" end, what .. ": the editing began")
     T.frames(5)
     -- The field shows the text as large as the box drew it (a turned box's text has no upright
     -- height to hold it against).
     local typed = textHeight()
     if not subject.turned then
       T.check(math.abs(typed - drawn) <= math.max(2, drawn * 0.2),
               string.format("%s: the field's text %d rows high, the box's %d", what, typed, drawn))
     else
       T.check(typed > 4, what .. ": the field shows the text")
     end
     T.key("Escape")
     T.waitOffFrame(function() return events[#events] == "ended" end, what .. ": the editing ended")
   end},
}

-- Clicks just inside the subject's node, then just outside it, along both of its axes.
local function insideAndOutside(subject, at, what)
  local node = subject.node
  local size = node:getContentSize()
  local w, h = size.width, size.height
  for _, probe in ipairs({{0.9 * w, 0.5 * h, true}, {0.5 * w, 0.1 * h, true},
                          {1.25 * w, 0.5 * h, false}, {0.5 * w, -0.25 * h, false}}) do
    T.eq(answersAt(at, node, probe[1], probe[2], subject.answered), probe[3],
         string.format("%s: answers a click at its point (%g, %g)", what, probe[1], probe[2]))
  end
end

T.run(function()
  T.window()
  for _, context in ipairs(contexts) do
    for _, interaction in ipairs(interactions) do
      local what = interaction[1] .. " under " .. context[1]
      local scene = tv.Scene:create()
      local holder, camera, mask = context[2](scene)
      local subject = interaction[2](holder)
      holder:setCameraMask(mask, true)
      T.show(scene)
      local function at(node, x, y)
        local world = node:convertToWorldSpace({x = x, y = y})
        local shown = camera:projectGL({x = world.x, y = world.y, z = 0})
        return shown.x, shown.y
      end
      local check = interaction[3]
      if check == "inside and outside" then check = insideAndOutside end
      check(subject, at, what)
    end
  end

  -- Two targets in one place, one drawn by the scene's camera, one by a camera drawn after it
  -- (or before it): the one on top answers, whichever kinds they are and though the other
  -- comes later in the tree.
  local kinds = {
    {"a menu item", function(parent, answer)
       local item = tv.MenuItemLabel:create(tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 80, 60))
       item:registerScriptTapHandler(answer)
       item:setPosition(240, 160)
       local menu = tv.Menu:create(item)
       menu:setPosition(0, 0)
       parent:addChild(menu)
     end},
    {"a button", function(parent, answer)
       local button = tvui.Button:create("res/widgets/normal.png")
       button:setScale9Enabled(true)
       button:setContentSize({width = 80, height = 60})
       button:setPosition(240, 160)
       button:addClickEventListener(answer)
       parent:addChild(button)
     end},
    {"a control button", function(parent, answer)
       local button = tv.ControlButton:create(tvui.Scale9Sprite:create("res/widgets/normal.png"))
       button:setPreferredSize({width = 80, height = 60})
       button:setPosition(240, 160)
       button:registerControlEventHandler(answer, TOUCH_UP_INSIDE)
       parent:addChild(button)
     end},
  }
  for _, top in ipairs(kinds) do
    for _, below in ipairs(kinds) do
      for _, depth in ipairs({2, -1}) do
        local scene = tv.Scene:create()
        local hud = tv.Camera:create()
        hud:setCameraFlag(USER2)
        hud:setDepth(depth)
        scene:addChild(hud)
        local answers = {}
        local hudLayer, worldLayer = tv.Node:create(), tv.Node:create()
        scene:addChild(hudLayer)
        scene:addChild(worldLayer)
        top[2](hudLayer, function() answers[#answers + 1] = "hud" end)
        below[2](worldLayer, function() answers[#answers + 1] = "world" end)
        hudLayer:setCameraMask(USER2, true)
        T.show(scene)
        T.click(240, 160)
        T.waitOffFrame(function() return #answers > 0 end, "an answer")
        T.frames(5)
        local what = string.format("%s drawn by a camera of depth %d over %s of the scene's camera", top[1], depth, below[1])
        T.eq(table.concat(answers, ","), depth > 0 and "hud" or "world", what)
      end
    end
  end
end)
