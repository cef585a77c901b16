-- player: real input
-- Scrolling by hand: real presses, drags and flicks of the mouse on a list view, an extension
-- table view and a page view. Flicked, a list or a table glides on after the release and comes
-- to rest; dragged past its top it springs back (a list without bounce never leaves it); a drag
-- or a flick selects no item while a tap does, and a tap that stops a glide touches no cell; a
-- short fast flick turns a page and a slow short drag does not. Where the content stands is read
-- from the window's pixels.
local T = require "playertest"

local ROW, ROWS = 40, 60
local TOP, HEIGHT = 300, 280  -- both scrolling columns run from y = 20 to 300
local LIST_X, LIST_W, LIST_PROBE = 20, 140, 90  -- the probe keeps off the list's scroll bar
local TABLE_X, TABLE_W, TABLE_PROBE = 180, 60, 210

-- Row i (from 0) of the list and of the table is filled with a colour that tells its index.
local function rowColour(i)
  return {40 + (i % 20) * 10, 40 + math.floor(i / 20) * 40, 0}
end

local function rowAt(r, g, b)
  if r < 20 and g < 20 and b < 20 then return nil end
  return math.floor((g - 40) / 40 + 0.5) * 20 + math.floor((r - 40) / 10 + 0.5)
end

-- How far the column at x is scrolled down from its top, in points, from its pixels: negative
-- when it is pulled down past its top (black shows above the first row).
local function offsetAt(x)
  local px, py = T.pointToPixel(x, TOP - HEIGHT)
  local bytes = T.region(px, py, 1, HEIGHT)
  local function row(k)  -- k pixels down from the top
    local at = (HEIGHT - 1 - k) * 4
    return bytes[at + 1], bytes[at + 2], bytes[at + 3]
  end
  local first = rowAt(row(0))
  local k = 0
  if not first then
    while k < HEIGHT and not rowAt(row(k)) do k = k + 1 end
    return -k
  end
  while k < HEIGHT and rowAt(row(k)) == first do k = k + 1 end
  return first * ROW + (ROW - k)
end

-- Waits until the view's scroll notices (counted by notices()) stop coming, then until the
-- column at x stands still; returns where.
local function restingOffset(x, notices, what)
  local seen, quiet = -1, false
  for _ = 1, 200 do
    local now = notices()
    quiet = now == seen
    if quiet then break end
    seen = now
    T.frames(3)
  end
  T.check(quiet, what .. ": the scroll notices stop")
  local last, still = nil, 0
  T.waitUntil(function()
    local now = offsetAt(x)
    still = now == last and still + 1 or 0
    last = now
    return still >= 3
  end, what .. ": the pixels still", 200)
  return last
end

-- Presses at (x, y), moves by (dx, dy) a frame, `steps` times, and holds there.
local function drag(x, y, dx, dy, steps)
  T.press(x, y)
  T.frames(1)
  for i = 1, steps do
    T.moveTo(x + dx * i, y + dy * i)
    T.frames(1)
  end
end

-- Flicks the column at x up and checks that it glides on for 10 frames after the release, then
-- comes to rest; notices() counts the view's scroll notices.
local function flickAndGlide(x, notices, what)
  local before = notices()
  T.flick(x, 60, x, 195, 3)
  T.waitOffFrame(function() return notices() > before end, what .. ": the flick's first move")
  T.frames(2)
  local trail = {offsetAt(x)}
  for _ = 1, 10 do
    T.frames(1)
    trail[#trail + 1] = offsetAt(x)
  end
  for i = 2, #trail do
    T.check(trail[i] > trail[i - 1],
            what .. ": still gliding " .. (i - 1) .. " frames after the release: " .. table.concat(trail, ","))
  end
  local rest = restingOffset(x, notices, what .. ": the glide's end")
  T.check(rest > trail[#trail], what .. ": the glide went on past the tenth frame: " .. rest)
  return rest
end

local function count(list, value)
  local n = 0
  for _, v in ipairs(list) do if v == value then n = n + 1 end end
  return n
end

local SCROLLING, BOUNCE_TOP, AUTOSCROLL_ENDED = 4, 5, 10
local START, END = 0, 1

T.run(function()
  local scene = tv.Scene:create()
  tv.Director:getInstance():runWithScene(scene)

  local list = tvui.ListView:create()
  list:setContentSize({width = LIST_W, height = HEIGHT})
  list:setPosition(LIST_X, TOP - HEIGHT)
  list:setBounceEnabled(true)
  for i = 0, ROWS - 1 do
    local item = tvui.Layout:create()
    item:setContentSize({width = LIST_W, height = ROW})
    item:setBackGroundColorType(1)
    local c = rowColour(i)
    item:setBackGroundColor({r = c[1], g = c[2], b = c[3]})
    item:setTouchEnabled(true)
    list:pushBackCustomItem(item)
  end
  scene:addChild(list)
  local selections, scrolls = {}, {}
  list:addEventListener(function(_, event) selections[#selections + 1] = event .. "@" .. list:getCurSelectedIndex() end)
  list:addScrollViewEventListener(function(_, event) scrolls[#scrolls + 1] = event end)

  local tableView = tv.TableView:create({width = TABLE_W, height = HEIGHT})
  tableView:setPosition(TABLE_X, TOP - HEIGHT)
  tableView:setVerticalFillOrder(0)  -- top down
  tableView:registerScriptHandler(function() return TABLE_W, ROW end, 6)
  tableView:registerScriptHandler(function(t, index)
    local cell = t:dequeueCell() or tv.TableViewCell:create()
    cell:removeAllChildren()
    local c = rowColour(index)
    cell:addChild(tv.LayerColor:create({r = c[1], g = c[2], b = c[3], a = 255}, TABLE_W, ROW))
    return cell
  end, 7)
  tableView:registerScriptHandler(function() return ROWS end, 8)
  tableView:setDelegate()
  local touched, tableScrolls = {}, 0
  tableView:registerScriptHandler(function(_, cell) touched[#touched + 1] = cell:getIdx() end, 2)
  tableView:registerScriptHandler(function() tableScrolls = tableScrolls + 1 end, 0)
  tableView:reloadData()
  scene:addChild(tableView)

  local PAGE_X, PAGE_Y, PAGE = 260, 60, 200
  local pages = tvui.PageView:create()
  pages:setContentSize({width = PAGE, height = PAGE})
  pages:setPosition(PAGE_X, PAGE_Y)
  local pageColours = {{200, 60, 60}, {60, 200, 60}, {60, 60, 200}}
  for _, c in ipairs(pageColours) do
    local page = tvui.Layout:create()
    page:setBackGroundColorType(1)
    page:setBackGroundColor({r = c[1], g = c[2], b = c[3]})
    pages:addPage(page)
  end
  scene:addChild(pages)
  local turns = 0
  pages:addEventListener(function() turns = turns + 1 end)
  T.frames(2)
  T.window()
  T.eq(offsetAt(LIST_PROBE), 0, "the list starts at its top")
  T.eq(offsetAt(TABLE_PROBE), 0, "the table starts at its top")

  -- A tap on an item selects it; one on a cell touches it.
  T.click(LIST_PROBE, TOP - 2.5 * ROW)
  T.waitOffFrame(function() return #selections == 2 end, "the tap's selection")
  T.eq(table.concat(selections, ","), START .. "@2," .. END .. "@2", "a tap selects item 2")
  T.click(TABLE_PROBE, TOP - 1.5 * ROW)
  T.waitOffFrame(function() return #touched == 1 end, "the tapped cell")
  T.eq(touched[1], 1, "a tap touches cell 1")

  -- Pulled down past its top a list shows the gap, less than the drag, and springs back; without
  -- bounce it never leaves its top. Neither drag selects anything.
  for _, case in ipairs({{bounce = true}, {bounce = false}}) do
    list:setBounceEnabled(case.bounce)
    scrolls = {}
    drag(LIST_PROBE, 150, 0, -15, 6)
    T.frames(1)
    local held = offsetAt(LIST_PROBE)
    if case.bounce then
      T.check(held < -10 and held > -90, "pulled past the top by less than the 90-point drag: " .. held)
    else
      T.eq(held, 0, "without bounce the top stays put")
    end
    T.release(LIST_PROBE, 60)
    if case.bounce then
      T.waitOffFrame(function() return scrolls[#scrolls] == AUTOSCROLL_ENDED end, "the spring's end event")
    end
    T.eq(restingOffset(LIST_PROBE, function() return #scrolls end, "the pulled list"), 0,
         "back at the top (bounce " .. tostring(case.bounce) .. ")")
    T.eq(count(scrolls, BOUNCE_TOP), case.bounce and 1 or 0, "bounce-top events")
  end
  list:setBounceEnabled(true)
  T.eq(#selections, 2, "no selection from a drag that scrolled")

  -- The table springs back the same way.
  drag(TABLE_PROBE, 150, 0, -15, 6)
  T.frames(1)
  local held = offsetAt(TABLE_PROBE)
  T.check(held < -10 and held > -90, "the table pulled past its top by less than the drag: " .. held)
  T.release(TABLE_PROBE, 60)
  local function tableNotices() return tableScrolls end
  T.eq(restingOffset(TABLE_PROBE, tableNotices, "the pulled table"), 0, "the table back at its top")

  -- A flick up: the list glides on after the release and comes to rest, with scroll events all
  -- along and the end's event last.
  scrolls = {}
  flickAndGlide(LIST_PROBE, function() return #scrolls end, "the list")
  T.check(count(scrolls, SCROLLING) >= 10 and scrolls[#scrolls] == AUTOSCROLL_ENDED,
          "scrolling events through the glide, the end last: " .. table.concat(scrolls, ","))
  T.eq(#selections, 2, "no selection from a flick")

  -- The table glides too; a tap while it glides stops it and touches no cell.
  flickAndGlide(TABLE_PROBE, tableNotices, "the table")
  local glided = offsetAt(TABLE_PROBE)
  T.flick(TABLE_PROBE, 60, TABLE_PROBE, 195, 3)
  T.waitOffFrame(function() return offsetAt(TABLE_PROBE) > glided + 40 end, "the table's second glide")
  T.frames(2)
  T.click(TABLE_PROBE, 150)
  local stopped = restingOffset(TABLE_PROBE, tableNotices, "the caught table")
  T.frames(10)
  T.eq(offsetAt(TABLE_PROBE), stopped, "the caught table stays where the tap stopped it")
  T.eq(#touched, 1, "the tap that stopped the glide touched no cell")

  -- Pages: a slow short drag falls back, a short fast flick turns.
  local function pageShown(i)
    local c = pageColours[i]
    local left, right = T.pixelAt(PAGE_X + 5, PAGE_Y + 100), T.pixelAt(PAGE_X + PAGE - 5, PAGE_Y + 100)
    for k = 1, 3 do
      if math.abs(left[k] - c[k]) > 8 or math.abs(right[k] - c[k]) > 8 then return false end
    end
    return true
  end
  T.check(pageShown(1), "the first page shows")
  drag(PAGE_X + 150, PAGE_Y + 100, -3, 0, 10)
  T.release(PAGE_X + 120, PAGE_Y + 100)
  T.frames(30)
  T.check(pageShown(1), "a slow drag of 30 points falls back to the first page")
  T.eq(turns, 0, "no turning event when no page turns")

  T.flick(PAGE_X + 150, PAGE_Y + 100, PAGE_X + 90, PAGE_Y + 100, 2)
  T.waitOffFrame(function() return pageShown(2) end, "the second page after a short flick")
  T.frames(5)
  T.check(pageShown(2), "the second page stays")
  T.eq(turns, 1, "one turning event")
end)
