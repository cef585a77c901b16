-- player: real input
-- Menus as a user meets them with the real pointer. Items aligned in rows (alignItemsInColumns)
-- or columns (alignItemsInRows) show where the layout rule puts them, each answering a click
-- there: rows stacked from the top, each as high as its tallest item, 5 points apart, the block
-- centred on the menu's point, and a row's n items spread across the menu's width at its
-- 1/(n+1), 2/(n+1), ...; columns likewise from the left, their items spread down the height. A
-- toggle item shows its next sub-item at each click and calls its handler with the new index. A
-- multiplex layer shows one of its layers, and only that one's menu answers; a layer shown again
-- answers again. A touch that moves on after its menu lost its items reaches nothing, and the
-- menu answers for new items.
local T = require "playertest"

local director = tv.Director:getInstance()

-- A solid item of w x h in {r, g, b} whose clicks add its name to clicked.
local clicked = {}
local function item(name, colour, w, h)
  local face = tv.LayerColor:create({r = colour[1], g = colour[2], b = colour[3], a = 255}, w, h)
  local it = tv.MenuItemSprite:create(face, tv.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, w, h))
  it:registerScriptTapHandler(function() clicked[#clicked + 1] = name end)
  return it
end

-- Clicks the design point and returns what was clicked (waits for one name, or for the click to
-- reach the engine).
local function click(x, y, expectNothing)
  clicked = {}
  T.click(x, y)
  if expectNothing then
    T.inputHandled()
    T.frames(2)
  else
    T.waitOffFrame(function() return #clicked > 0 end, string.format("a click at (%g, %g) answered", x, y))
    T.frames(2)
  end
  return table.concat(clicked, ",")
end

local COLOURS = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}}

T.run(function()
  director:runWithScene(tv.Scene:create())
  T.frames(2)
  T.window()
  local size = director:getWinSize()
  T.eq(size.width .. "x" .. size.height, "480x320", "the window's design size")

  -- Layouts: the menu's items by size, the call that aligns them, and where each item's centre
  -- must be (the menu at the window's centre, as it is made).
  local layouts = {
    {"two rows of 2 and 3 items", {{40, 20}, {40, 20}, {40, 30}, {40, 30}, {40, 30}},
     function(menu) menu:alignItemsInColumns(2, 3) end,
     -- rows 20 and 30 high, 5 apart: 55 in all, centred on y 160
     {{160, 177.5}, {320, 177.5}, {120, 147.5}, {240, 147.5}, {360, 147.5}}},
    {"two columns of 3 and 2 items", {{40, 20}, {40, 20}, {40, 20}, {60, 20}, {60, 20}},
     function(menu) menu:alignItemsInRows(3, 2) end,
     -- columns 40 and 60 wide, 5 apart: 105 in all, centred on x 240
     {{207.5, 240}, {207.5, 160}, {207.5, 80}, {262.5, 160 + 160 / 3}, {262.5, 160 - 160 / 3}}},
  }
  for _, layout in ipairs(layouts) do
    local items = {}
    for i, s in ipairs(layout[2]) do items[i] = item(tostring(i), COLOURS[i], s[1], s[2]) end
    local menu = tv.Menu:create(unpack(items))
    layout[3](menu)
    local scene = tv.Scene:create()
    scene:addChild(menu)
    T.show(scene)
    for i, at in ipairs(layout[4]) do
      local w, h = layout[2][i][1], layout[2][i][2]
      local what = layout[1] .. ", item " .. i
      T.expectAt({{at[1], at[2], COLOURS[i], "its centre"},
                  {at[1] - w / 2 + 2, at[2] - h / 2 + 2, COLOURS[i], "its bottom left"},
                  {at[1] + w / 2 - 2, at[2] + h / 2 - 2, COLOURS[i], "its top right"},
                  {at[1] + w / 2 + 2, at[2], {0, 0, 0}, "beside it"}}, 8, what)
      T.eq(click(at[1] + w / 2 - 3, at[2] - h / 2 + 3), tostring(i), what .. ": a click near its corner")
    end
  end

  -- A toggle of a red and a green item.
  local indices = {}
  local toggle = tv.MenuItemToggle:create(item("off", {255, 0, 0}, 60, 30), item("on", {0, 255, 0}, 60, 30))
  toggle:registerScriptTapHandler(function(_, sender) indices[#indices + 1] = sender:getSelectedIndex() end)
  toggle:setPosition(-100, 0)
  local scene = tv.Scene:create()
  scene:addChild(tv.Menu:create(toggle))
  T.show(scene)
  T.expectAt({{140, 160, {255, 0, 0}, "the first sub-item"}}, 8, "the toggle at first")
  for i, expected in ipairs({{1, {0, 255, 0}}, {0, {255, 0, 0}}}) do
    indices = {}
    T.click(140, 160)
    T.waitOffFrame(function() return #indices > 0 end, "the toggle's handler, click " .. i)
    T.frames(2)
    T.eq(table.concat(indices, ","), tostring(expected[1]), "click " .. i .. ": the handler sees the new index")
    T.expectAt({{140, 160, expected[2], "the shown sub-item"}, {125, 160, expected[2], "across it"}}, 8,
               "the toggle after click " .. i)
  end

  -- A multiplex of two full-window layers, each with a menu item in the same place.
  local layers = {}
  for i, colour in ipairs({{60, 0, 0}, {0, 0, 60}}) do
    local layer = tv.LayerColor:create({r = colour[1], g = colour[2], b = colour[3], a = 255})
    local menu = tv.Menu:create(item("layer " .. i, {200, 200, 200}, 80, 40))
    layer:addChild(menu)
    layers[i] = layer
  end
  local multiplex = tv.LayerMultiplex:create(layers[1], layers[2])
  scene = tv.Scene:create()
  scene:addChild(multiplex)
  T.show(scene)
  local function shows(index, what)
    T.expectAt({{20, 20, index == 1 and {60, 0, 0} or {0, 0, 60}, "the shown layer"},
                {240, 160, {200, 200, 200}, "its item"}}, 8, what)
    T.eq(click(240, 160), "layer " .. index, what .. ": only the shown layer's item answers")
  end
  shows(1, "the multiplex at first")
  multiplex:switchTo(1)
  T.frames(2)
  shows(2, "switched to the second layer")
  multiplex:switchTo(0)
  T.frames(2)
  shows(1, "switched back to the first")
  multiplex:switchToAndReleaseMe(1)
  T.frames(2)
  shows(2, "switched on, the first let go")

  -- A touch that moves on and ends after its menu lost its items reaches nothing.
  local held = item("held", {255, 0, 0}, 80, 40)
  local menu = tv.Menu:create(held)
  scene = tv.Scene:create()
  scene:addChild(menu)
  T.show(scene)
  clicked = {}
  T.press(240, 160)
  T.waitOffFrame(function() return held:isSelected() end, "the pressed item selected")
  menu:removeAllChildren()
  held = nil
  collectgarbage()
  T.frames(2)
  T.moveTo(242, 162)
  T.frames(2)
  T.release(242, 162)
  T.inputHandled()
  T.frames(2)
  T.eq(table.concat(clicked, ","), "", "nothing answers the touch")
  T.eq(menu:getChildrenCount(), 0, "no items")
  menu:addChild(item("new", {0, 255, 0}, 80, 40))
  T.frames(2)
  T.eq(click(240, 160), "new", "the menu answers for a new item")
end)
