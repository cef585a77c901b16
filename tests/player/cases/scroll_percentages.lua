-- Which end of the content a scroll view shows after each jump and timed scroll, by percentage
-- and by name, in every direction a view scrolls, for the scroll view and the list: a percentage
-- of 0 shows the top (vertically) or the left (horizontally) and 100 the bottom or the right; a
-- call along an axis the view does not scroll leaves what it shows. The content is a grid of
-- cells a view wide and high, each of its own colour, so the pixel at the view's middle names
-- the cell in view. A page view's turn to a later page brings it in from the right (across) or
-- from below (up and down), and ends showing it.
local T = require "playertest"

local VERTICAL, HORIZONTAL, BOTH = 1, 2, 3
local AUTOSCROLL_ENDED = 10
local SIDE = 100  -- of the view and of each cell
local LEFT, BOTTOM = 190, 110  -- where the view stands; its middle is (240, 160)

-- The cell at column col (from the left) and row row (from the top).
local function colour(col, row) return {40 + 80 * col, 40 + 80 * row, 120} end

local function cell(col, row)
  local item = tvui.Layout:create()
  item:setContentSize({width = SIDE, height = SIDE})
  item:setBackGroundColorType(1)
  local c = colour(col, row)
  item:setBackGroundColor({r = c[1], g = c[2], b = c[3]})
  return item
end

-- The views, each with the columns and rows of its content and how a script hears that a timed
-- scroll ended.
local function scrollView(direction)
  local view = tvui.ScrollView:create()
  view:setDirection(direction)
  local cols = direction == VERTICAL and 1 or 3
  local rows = direction == HORIZONTAL and 1 or 3
  view:setInnerContainerSize({width = cols * SIDE, height = rows * SIDE})
  for col = 0, cols - 1 do
    for row = 0, rows - 1 do
      local item = cell(col, row)
      item:setPosition(col * SIDE, (rows - 1 - row) * SIDE)
      view:addChild(item)
    end
  end
  return view, cols, rows, function(handler) view:addEventListener(handler) end
end

local function listView(direction)
  local list = tvui.ListView:create()
  list:setDirection(direction)
  local cols = direction == HORIZONTAL and 3 or 1
  local rows = direction == VERTICAL and 3 or 1
  for i = 0, 2 do
    list:pushBackCustomItem(direction == HORIZONTAL and cell(i, 0) or cell(0, i))
  end
  return list, cols, rows, function(handler) list:addScrollViewEventListener(handler) end
end

local views = {
  {"tvui.ScrollView vertical", function() return scrollView(VERTICAL) end},
  {"tvui.ScrollView horizontal", function() return scrollView(HORIZONTAL) end},
  {"tvui.ScrollView both ways", function() return scrollView(BOTH) end},
  {"tvui.ListView vertical", function() return listView(VERTICAL) end},
  {"tvui.ListView horizontal", function() return listView(HORIZONTAL) end},
}

-- name, the call, the end it shows across ("left", "right"; nil: where it was), the end it shows
-- up and down ("top", "bottom"; nil: where it was), whether it takes time.
local calls = {}
local function jumpAndScroll(name, jump, scroll, across, upDown)
  calls[#calls + 1] = {name, jump, across, upDown, false}
  calls[#calls + 1] = {name:gsub("jump", "scroll"), scroll, across, upDown, true}
end
local function percents(x, y)
  return {x = x, y = y}
end
for _, p in ipairs({0, 100}) do
  jumpAndScroll("jumpToPercentVertical(" .. p .. ")",
                function(v) v:jumpToPercentVertical(p) end,
                function(v) v:scrollToPercentVertical(p, 0.1, p == 0) end, nil, p == 0 and "top" or "bottom")
  jumpAndScroll("jumpToPercentHorizontal(" .. p .. ")",
                function(v) v:jumpToPercentHorizontal(p) end,
                function(v) v:scrollToPercentHorizontal(p, 0.1, p == 0) end, p == 0 and "left" or "right", nil)
end
for _, xy in ipairs({{0, 0}, {100, 100}, {100, 0}, {0, 100}}) do
  local x, y = xy[1], xy[2]
  jumpAndScroll(string.format("jumpToPercentBothDirection(%d, %d)", x, y),
                function(v) v:jumpToPercentBothDirection(percents(x, y)) end,
                function(v) v:scrollToPercentBothDirection(percents(x, y), 0.1, x == 0) end,
                x == 0 and "left" or "right", y == 0 and "top" or "bottom")
end
for _, named in ipairs({{"Top", nil, "top"}, {"Bottom", nil, "bottom"}, {"Left", "left"}, {"Right", "right"},
                        {"TopLeft", "left", "top"}, {"TopRight", "right", "top"},
                        {"BottomLeft", "left", "bottom"}, {"BottomRight", "right", "bottom"}}) do
  jumpAndScroll("jumpTo" .. named[1],
                function(v) v["jumpTo" .. named[1]](v) end,
                function(v) v["scrollTo" .. named[1]](v, 0.1, true) end, named[2], named[3])
end

T.run(function()
  for _, row in ipairs(views) do
    local scene = tv.Scene:create()
    local view, cols, rows, listen = row[2]()
    view:setContentSize({width = SIDE, height = SIDE})
    view:setPosition(LEFT, BOTTOM)
    scene:addChild(view)
    local ended = false
    listen(function(_, event) if event == AUTOSCROLL_ENDED then ended = true end end)
    T.show(scene)
    local function middleCol(which) return which == "left" and 0 or which == "right" and cols - 1 or math.floor(cols / 2) end
    local function middleRow(which) return which == "top" and 0 or which == "bottom" and rows - 1 or math.floor(rows / 2) end
    for _, call in ipairs(calls) do
      local name, make, across, upDown, timed = call[1], call[2], call[3], call[4], call[5]
      local what = row[1] .. " " .. name
      -- Each call starts from the middle cell (50 per cent shows it whichever way 0 lies).
      view:jumpToPercentBothDirection({x = 50, y = 50})
      T.frames(1)
      T.expectAt({{240, 160, colour(middleCol(), middleRow()), "the middle cell"}}, 8, what .. ": before")
      ended = false
      make(view)
      if timed then
        T.waitUntil(function() return ended end, what .. ": the scroll's end")
      end
      T.frames(1)
      local col = cols > 1 and middleCol(across) or 0
      local rowIndex = rows > 1 and middleRow(upDown) or 0
      T.expectAt({{240, 160, colour(col, rowIndex),
                   string.format("the cell %s, %s", across or "across as before", upDown or "up and down as before")},
                  {LEFT + 5, BOTTOM + 5, colour(col, rowIndex), "the view's bottom left"},
                  {LEFT + SIDE - 5, BOTTOM + SIDE - 5, colour(col, rowIndex), "its top right"}}, 8, what)
    end
  end

  -- Page views: pages 0 to 2 of their own colours; a turn from page 0 to page 2, slowed so that
  -- it spans many frames, passes a frame where page 1 and page 2 share the view, page 2 on the
  -- side it comes from; then page 2 fills it.
  local PAGE_HORIZONTAL, PAGE_VERTICAL, TURNING = 0, 1, 0
  local pageRows = {
    {"tvui.PageView across", PAGE_HORIZONTAL, {LEFT + 5, BOTTOM + 50}, {LEFT + SIDE - 5, BOTTOM + 50}, "right"},
    {"tvui.PageView up and down", PAGE_VERTICAL, {LEFT + 50, BOTTOM + SIDE - 5}, {LEFT + 50, BOTTOM + 5}, "bottom"},
  }
  for _, row in ipairs(pageRows) do
    local scene = tv.Scene:create()
    local pages = tvui.PageView:create()
    pages:setContentSize({width = SIDE, height = SIDE})
    pages:setPosition(LEFT, BOTTOM)
    pages:setDirection(row[2])
    for i = 0, 2 do pages:addPage(cell(i, 0)) end
    scene:addChild(pages)
    local turned = false
    pages:addEventListener(function(_, event) if event == TURNING then turned = true end end)
    T.show(scene)
    T.expectAt({{240, 160, colour(0, 0), "page 0"}}, 8, row[1] .. ": at first")
    T.slowTime(200)
    pages:scrollToPage(2)
    local earlier, later = row[3], row[4]
    T.waitUntil(function()
      local a, b = T.pixelAt(earlier[1], earlier[2]), T.pixelAt(later[1], later[2])
      local function is(p, c) return math.abs(p[1] - c[1]) <= 8 and math.abs(p[2] - c[2]) <= 8 end
      return is(a, colour(1, 0)) and is(b, colour(2, 0))
    end, row[1] .. ": a frame with page 1 and page 2 coming in from the " .. row[5], 600)
    T.waitUntil(function() return turned end, row[1] .. ": the turn's end", 600)
    tv.Director:getInstance():getScheduler():setTimeScale(1)
    T.frames(2)
    T.expectAt({{240, 160, colour(2, 0), "page 2"}, {earlier[1], earlier[2], colour(2, 0), "page 2 all over"},
                {later[1], later[2], colour(2, 0), "page 2 all over"}}, 8, row[1] .. ": after the turn")
  end
end)
