-- Classes and calls a game reaches that no other case does, each read by what it shows: the focus
-- listener hearing requestFocus move the focus between widgets (its handler tints the widget that
-- gained it); tvui.Helper's searches, layout pass and box on the screen; the atlas node's calls
-- on an atlas label (quads to draw, texture); grid actions run backwards.
local T = require "playertest"

local director = tv.Director:getInstance()
local WHITE, GREEN, BLACK = {255, 255, 255}, {0, 255, 0}, {0, 0, 0}
local RED, BLUE = {255, 0, 0}, {0, 0, 255}

local function c3(c) return {r = c[1], g = c[2], b = c[3]} end

T.run(function()
  -- Focus: three white pictures as widgets; the focus listener's handler tints the widget that
  -- gained the focus green and the one that lost it white again, so the screen shows where the
  -- focus is. A request for the focus the widget holds already changes nothing.
  local scene = tv.Scene:create()
  local widgets = {}
  for i = 1, 3 do
    local w = tvui.ImageView:create("res/studio/white.png")
    w:setScale(2)
    w:setPosition(100 * i, 160)
    w:setFocusEnabled(true)
    scene:addChild(w)
    widgets[i] = w
  end
  local heard = {}
  local listener = tv.EventListenerFocus:create()
  listener:registerScriptHandler(function(lost, gained)
    heard[#heard + 1] = {lost, gained}
    if lost then lost:setColor(c3(WHITE)) end
    if gained then gained:setColor(c3(GREEN)) end
  end)
  director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, widgets[1])
  T.show(scene)
  local function focusShown(at, what)
    local probes = {}
    for i = 1, 3 do probes[i] = {100 * i, 160, i == at and GREEN or WHITE, "widget " .. i} end
    T.expectAt(probes, 8, what)
  end
  focusShown(nil, "no focus yet")
  -- Each row: the widget asked, the widget then shown focused, the events heard so far.
  for _, row in ipairs({{1, 1, 1}, {3, 3, 2}, {3, 3, 2}, {2, 2, 3}}) do
    local asked, shown, events = row[1], row[2], row[3]
    widgets[asked]:requestFocus()
    T.frames(2)
    focusShown(shown, "after widget " .. asked .. " asked for the focus")
    T.eq(#heard, events, "focus events heard after widget " .. asked .. " asked")
  end
  T.check(heard[2][1] == widgets[1] and heard[2][2] == widgets[3], "the second event: widget 1 lost it, widget 3 gained it")
  director:getEventDispatcher():removeEventListener(listener)
  widgets[1]:requestFocus()
  T.frames(2)
  T.eq(#heard, 3, "no event reaches a removed listener")
  focusShown(2, "a removed listener's handler tints nothing")

  -- tvui.Helper: a tree of widgets searched by name and by tag (the one found is hidden, and the
  -- screen shows which); a layout pass places a child bound to a layout component at its
  -- percentages of the parent's new size, and does nothing while the layout system is off; a
  -- node's box on the screen is where its pixels are, under a parent scaled and moved.
  local helperScene = tv.Scene:create()
  local root = tvui.Layout:create()
  root:setContentSize({width = 480, height = 320})
  local leaves = {}
  for i = 1, 3 do
    local holder = tvui.Layout:create()
    holder:setName("holder" .. i)
    root:addChild(holder)
    local leaf = tvui.ImageView:create("res/studio/white.png")
    leaf:setName("leaf" .. i)
    leaf:setTag(10 + i)
    leaf:setPosition(100 * i, 260)
    holder:addChild(leaf)
    leaves[i] = leaf
  end
  helperScene:addChild(root)
  T.show(helperScene)
  local searches = {
    {"seekWidgetByName leaf2", function() return tvui.Helper:seekWidgetByName(root, "leaf2") end, 2},
    {"seekWidgetByTag 13", function() return tvui.Helper:seekWidgetByTag(root, 13) end, 3},
    {"seekWidgetByName of none", function() return tvui.Helper:seekWidgetByName(root, "leaf9") end, nil},
  }
  for _, row in ipairs(searches) do
    for _, leaf in ipairs(leaves) do leaf:setVisible(true) end
    local found = row[2]()
    if found then found:setVisible(false) end
    T.frames(2)
    local probes = {}
    for i = 1, 3 do probes[i] = {100 * i, 260, i == row[3] and BLACK or WHITE, "leaf " .. i} end
    T.expectAt(probes, 8, row[1])
  end

  local parent = tv.Node:create()
  parent:setContentSize({width = 200, height = 100})
  parent:setPosition(40, 40)
  local child = T.rect(RED, 0, 0, 20, 20)
  child:ignoreAnchorPointForPosition(false)
  child:setAnchorPoint({x = 0.5, y = 0.5})
  parent:addChild(child)
  local layout = tvui.LayoutComponent:bindLayoutComponent(child)
  layout:setPositionPercentXEnabled(true)
  layout:setPositionPercentYEnabled(true)
  layout:setPositionPercentX(0.5)
  layout:setPositionPercentY(0.5)
  helperScene:addChild(parent)
  layout:refreshLayout()
  T.frames(2)
  T.expectAt({{140, 90, RED, "the child at the middle of 200 x 100"}}, 8, "the layout")
  -- (parent at 40, 40: the middle of 400 x 200 is (240, 140).)
  for _, row in ipairs({{"with the layout system off", false, {140, 90}, {240, 140}},
                        {"with the layout system on", true, {240, 140}, {140, 90}}}) do
    parent:setContentSize({width = 200, height = 100})
    layout:refreshLayout()
    parent:setContentSize({width = 400, height = 200})
    tvui.Helper:changeLayoutSystemActiveState(row[2])
    tvui.Helper:doLayout(parent)
    tvui.Helper:changeLayoutSystemActiveState(true)
    T.frames(2)
    T.expectAt({{row[3][1], row[3][2], RED, "the child"}, {row[4][1], row[4][2], BLACK, "not there"}}, 8,
               "a layout pass " .. row[1])
  end
  parent:removeFromParent()

  local scaled = tv.Node:create()
  scaled:setScale(1.5)
  scaled:setPosition(60, 30)
  local boxed = T.rect(BLUE, 20, 20, 40, 30)
  scaled:addChild(boxed)
  helperScene:addChild(scaled)
  T.frames(2)
  local box = tvui.Helper:convertBoundingBoxToScreen(boxed)
  local zoom = director:getOpenGLView():getFrameZoomFactor()
  local _, frameHeight = T.frameSize()
  -- The box counts from the frame's top left in frame points; the frame buffer from its bottom
  -- left in pixels.
  local function shown(x, y) return T.pixel(x * zoom, frameHeight - y * zoom) end
  local inset = 3
  for _, probe in ipairs({{box.x + inset, box.y + inset, BLUE, "the box's top left"},
                          {box.x + box.width - inset, box.y + box.height - inset, BLUE, "its bottom right"},
                          {box.x + box.width + inset, box.y + box.height / 2, BLACK, "right of it"},
                          {box.x + box.width / 2, box.y - inset, BLACK, "above it"}}) do
    T.expectColor(shown(probe[1], probe[2]), probe[3], 8, "convertBoundingBoxToScreen: " .. probe[4])
  end

  -- The atlas node's calls on an atlas label of res/quad.png's four 16 x 16 quarters ("0" red,
  -- "1" green, "2" blue, "3" white): the quads drawn and the texture.
  local atlasScene = tv.Scene:create()
  local label = tv.LabelAtlas:_create("0123", "res/quad.png", 16, 16, string.byte("0"))
  label:setPosition(100, 100)
  atlasScene:addChild(label)
  T.show(atlasScene)
  local glyphs = {{108, RED}, {124, GREEN}, {140, BLUE}, {156, WHITE}}
  local function glyphsShown(count, what, colours)
    local probes = {}
    for i, g in ipairs(glyphs) do probes[i] = {g[1], 108, i <= count and (colours or {})[i] or (i <= count and g[2]) or BLACK, "glyph " .. i} end
    T.expectAt(probes, 12, what)
  end
  glyphsShown(4, "the label")
  T.eq(label:getQuadsToDraw(), 4, "quads to draw")
  label:setQuadsToDraw(2)
  T.frames(2)
  glyphsShown(2, "two quads drawn")
  label:setQuadsToDraw(4)
  label:setTexture(tv.Director:getInstance():getTextureCache():addImage("res/studio/white.png"))
  T.frames(2)
  glyphsShown(1, "a texture of one white quarter: its first glyph white", {WHITE})

  -- Grid actions run backwards: tiles that fade out or turn off, reversed, start gone and end
  -- shown; their forward run starts shown. A second of the director's time spans about 100
  -- frames while a run starts, so its first frames are its start however slow the machine.
  local gridScene = tv.Scene:create()
  local grid = tv.NodeGrid:create()
  grid:addChild(T.rect(RED, 140, 80, 200, 160))
  gridScene:addChild(grid)
  T.show(gridScene)
  local function redShare()
    local ink, all = T.inkAt(140, 80, 200, 160)
    return ink / all
  end
  local full = redShare()
  T.check(full > 0.9, "the picture before any grid action")
  local cells = {width = 4, height = 4}
  for _, row in ipairs({
      {"fading tiles from the top right", function() return tv.FadeOutTRTiles:create(1, cells) end},
      {"fading tiles upwards", function() return tv.FadeOutUpTiles:create(1, cells) end},
      {"turning off tiles", function() return tv.TurnOffTiles:create(1, cells, 7) end}}) do
    local name = row[1]
    T.slowTime(100)
    grid:runAction(row[2]())
    T.frames(3)
    T.check(redShare() > 0.6, name .. ": forwards, most of the picture shows at the start")
    grid:stopAllActions()
    grid:runAction(tv.StopGrid:create())
    T.frames(2)
    local backwards = row[2]():reverse()
    grid:runAction(tv.Sequence:create(backwards, tv.StopGrid:create()))
    T.frames(3)
    T.check(redShare() < 0.4, string.format("%s: backwards, most of the picture is gone at the start (%.2f shows)", name, redShare()))
    -- The rest of the run at the clock's pace: frames slowed by a busy spell while the time was
    -- measured would make a second of it far more than a hundred frames.
    director:getScheduler():setTimeScale(1)
    T.waitUntil(function() return grid:getNumberOfRunningActions() == 0 end, name .. ": the run backwards")
    T.frames(2)
    T.check(redShare() > 0.9, name .. ": backwards, the whole picture at the end")
  end
  director:getScheduler():setTimeScale(1)
end)
