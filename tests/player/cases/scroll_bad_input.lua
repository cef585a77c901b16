-- Scrolling views given what a game should not give them, while frames run: sizes and times that
-- are not numbers or are huge; a list of 10,000 items and a table of 10,000 cells (what lies in
-- view draws where it belongs, wherever the list is scrolled); views that take themselves out of
-- the scene, the script letting go of them, from their own callbacks.
local T = require "playertest"

local NAN, HUGE = 0 / 0, 1e30
local GREEN = {0, 200, 0}

-- Item i (from 0) has a colour of its own.
local function colour(i)
  return {40 + (i % 20) * 10, 40 + math.floor(i / 20) % 20 * 10, 40 + math.floor(i / 400) * 8}
end

local function rgb(c) return {r = c[1], g = c[2], b = c[3]} end

T.run(function()
  local scene = tv.Scene:create()
  -- A marker that every frame draws.
  local marker = T.rect(GREEN, 440, 280, 30, 30)
  scene:addChild(marker)
  T.show(scene)

  -- Sizes and times that are no numbers or are huge: the views go on drawing, their containers
  -- at places that are numbers.
  local view = tvui.ScrollView:create()
  view:setContentSize({width = 100, height = 100})
  view:setPosition(20, 200)
  view:setBounceEnabled(true)
  view:addChild(T.rect({255, 0, 0}, 0, 0, 100, 50))
  scene:addChild(view)
  local pages = tvui.PageView:create()
  pages:setContentSize({width = 100, height = 100})
  pages:setPosition(140, 200)
  pages:addPage(tvui.Layout:create())
  pages:addPage(tvui.Layout:create())
  scene:addChild(pages)
  for _, size in ipairs({{NAN, NAN}, {HUGE, HUGE}, {100, NAN}, {-HUGE, 300}, {NAN, HUGE}}) do
    local what = size[1] .. " x " .. size[2]
    view:setInnerContainerSize({width = size[1], height = size[2]})
    view:jumpToPercentBothDirection({x = NAN, y = HUGE})
    view:scrollToPercentVertical(NAN, 0.05, true)
    view:scrollToBottom(NAN, false)
    view:scrollToTop(HUGE, true)
    view:setScrollBarWidth(size[1])
    pages:setContentSize({width = size[1], height = size[2]})
    pages:scrollToPage(1)
    T.frames(3)
    local p = view:getInnerContainerPosition()
    T.check(p.x == p.x and p.y == p.y, what .. ": the container at a place that is a number")
    T.expectAt({{455, 295, GREEN, "the marker"}}, 8, what)
  end
  view:removeFromParent()
  pages:removeFromParent()

  -- 10,000 items of 20 points in a 140 x 200 list: scrolled half way, item 4995 tops the view.
  local list = tvui.ListView:create()
  list:setContentSize({width = 140, height = 200})
  list:setPosition(20, 20)
  for i = 0, 9999 do
    local item = tvui.Layout:create()
    item:setContentSize({width = 140, height = 20})
    item:setBackGroundColorType(1)
    item:setBackGroundColor(rgb(colour(i)))
    list:pushBackCustomItem(item)
  end
  scene:addChild(list)
  T.frames(2)
  T.expectAt({{90, 215, colour(0), "the first item"}, {90, 25, colour(9), "the tenth item"}}, 4, "the list's top")
  list:jumpToPercentVertical(50)
  T.frames(2)
  T.expectAt({{90, 215, colour(4995)}, {90, 195, colour(4996)}, {90, 25, colour(5004)}}, 4, "half way down")
  local ended = false
  list:addScrollViewEventListener(function(_, event) if event == 10 then ended = true end end)
  list:scrollToBottom(0.2, true)
  T.waitUntil(function() return ended end, "the list's scroll to its bottom")
  T.frames(2)
  T.expectAt({{90, 25, colour(9999), "the last item"}, {90, 215, colour(9990)}}, 4, "the list's bottom")

  -- A table of 10,000 cells from the top down: scrolled to show cell 5000 at its top.
  local tableView = tv.TableView:create({width = 140, height = 200})
  tableView:setPosition(200, 20)
  tableView:setVerticalFillOrder(0)
  tableView:registerScriptHandler(function() return 140, 20 end, 6)
  tableView:registerScriptHandler(function(t, index)
    local cell = t:dequeueCell()
    if not cell then
      cell = tv.TableViewCell:create()
      local layer = tv.LayerColor:create({r = 0, g = 0, b = 0, a = 255}, 140, 20)
      layer:setTag(1)
      cell:addChild(layer)
    end
    cell:getChildByTag(1):setColor(rgb(colour(index)))
    return cell
  end, 7)
  tableView:registerScriptHandler(function() return 10000 end, 8)
  tableView:reloadData()
  scene:addChild(tableView)
  tableView:setContentOffset({x = 0, y = 200 - 200000 + 100000})
  T.frames(2)
  T.expectAt({{270, 215, colour(5000)}, {270, 195, colour(5001)}, {270, 25, colour(5009)}}, 4, "the table at cell 5000")
  T.check(#tableView:getContainer():getChildren() <= 12, "only the cells in view: " .. #tableView:getContainer():getChildren())

  -- Views whose own callbacks take them out of the scene, the script dropping them.
  local gone = {}
  local function vanish(node, what)
    return function()
      if gone[what] then return end
      gone[what] = true
      node:removeFromParent()
    end
  end
  do
    local scrolled = tvui.ScrollView:create()
    scrolled:setContentSize({width = 100, height = 100})
    scrolled:setInnerContainerSize({width = 100, height = 400})
    local AUTOSCROLL_ENDED = 10
    local remove = vanish(scrolled, "scroll view")
    scrolled:addEventListener(function(_, event) if event == AUTOSCROLL_ENDED then remove() end end)
    scene:addChild(scrolled)
    scrolled:scrollToBottom(0.1, false)

    local turning = tvui.PageView:create()
    turning:setContentSize({width = 100, height = 100})
    turning:addPage(tvui.Layout:create())
    turning:addPage(tvui.Layout:create())
    turning:addEventListener(vanish(turning, "page view"))
    scene:addChild(turning)
    turning:scrollToPage(1)

    tableView:registerScriptHandler(vanish(tableView, "table view"), 0)
    tableView:setDelegate()
    tableView:setContentOffsetInDuration({x = 0, y = -1000}, 0.1)
  end
  list = nil
  tableView = nil
  collectgarbage()
  T.waitUntil(function() return gone["scroll view"] and gone["page view"] and gone["table view"] end,
              "every view gone")
  collectgarbage()
  T.frames(3)
  T.expectAt({{455, 295, GREEN, "the marker"}, {90, 25, colour(9999), "the list, still there"},
              {270, 100, {0, 0, 0}, "nothing where the table was"}}, 8, "after they went")
end)
