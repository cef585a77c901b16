-- A UI file written by hand from the README builds the widget tree a person expects and it draws:
-- layouts placing their children by linear and relative parameters, a scroll view's inner size
-- and direction, list items, pages, buttons, check boxes, radio buttons of a group, a slider and
-- loading bars at their percents, texts of each kind, a rich text, an edit box, nine-slice
-- pictures by their cap insets, a percent position; and the file's legacy actions play on their
-- widget, eased by their frames' easing type, looping or ending with the script's function.
-- res/widgets: normal.png blue, pressed.png red, box.png dark grey, cross.png green (10 x 10),
-- bar.png grey and fill.png green (100 x 10), ball.png magenta (10 x 10); nine.png 30 x 30 in
-- nine cells (red top left, white middle).
local T = require "playertest"

local RED, GREEN, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {255, 255, 255}, {0, 0, 0}
local NORMAL, PRESSED, BOX, CROSS, BAR, BALL, FILL =
  {0, 0, 200}, {200, 0, 0}, {60, 60, 60}, {0, 220, 0}, {100, 100, 100}, {255, 0, 255}, {0, 200, 0}

-- The function the action's end runs, made in the main chunk (the body runs as a coroutine).
local done = 0
local ended = tv.CallFunc:create(function() done = done + 1 end)
ended:retain()

T.run(function()
  local root = tvs.GUIReader:getInstance():widgetFromJsonFile("res/panel.json")
  T.eq(tolua.type(root), "tvui.Layout", "the root panel")
  local scene = tv.Scene:create()
  scene:addChild(root)
  T.show(scene)
  T.expectAt({{30, 280, BOX, "the column's first box, on the left"}, {70, 250, BOX, "the second, centred"},
              {110, 220, BOX, "the third, on the right"}, {30, 220, BLACK, "nothing where no box stands"},
              {190, 240, NORMAL, "the centred picture of the relative box"},
              {210, 240, PRESSED, "the one right of it"},
              {275, 285, CROSS, "the scroll view's inner top"}, {275, 105, BLACK, "its lower part, clipped away"},
              {420, 290, BOX, "the first list item"}, {420, 260, NORMAL, "the second"},
              {420, 230, PRESSED, "the third"},
              {240, 160, BOX, "placed at half the panel's size"},
              {70, 100, RED, "the page view's first page"},
              {150, 70, NORMAL, "the button"}, {190, 70, CROSS, "the selected check box"},
              {220, 70, BOX, "the first radio button, not selected"}, {250, 70, CROSS, "the selected second"},
              {290, 70, FILL, "the slider's progress"}, {330, 70, BALL, "its ball at 50"}, {360, 70, BAR, "its bar"},
              {370, 105, FILL, "the loading bar's quarter, from the right"}, {300, 105, BLACK, "its empty part"},
              {68, 25, WHITE, "the bitmap text's A"}, {98, 23, WHITE, "the atlas text's 0"},
              {235, 35, RED, "the edit box's nine-slice corner"}, {315, 35, RED, "the nine-slice sprite's corner"},
              {340, 25, WHITE, "its stretched middle"}}, 12, "the widgets")
  T.check(T.inkAt(15, 15, 30, 20) > 10, "the text draws")
  T.check(T.inkAt(130, 15, 40, 20) > 10, "the text field draws its text")
  T.check(T.inkAt(190, 15, 30, 20) > 10, "the rich text draws")

  -- The file's actions: a move whose second frame eases in by the square of the time.
  local manager = tvs.ActionManagerEx:getInstance()
  local slide = manager:getActionByName("ui/elsewhere/panel.json", "slide")
  T.eq(tolua.type(slide), "tvs.ActionObject", "filed under the file's name")
  T.near(slide:getTotalTime(), 1, 1e-4, "ten frames of a tenth of a second")
  slide:updateToFrameByTime(0.5)
  T.frames(2)
  T.expectAt({{440, 60, NORMAL, "a quarter of the way at half the time"}, {440, 90, BLACK, "not half way"}}, 12,
             "eased half way")
  -- A frame eased by the curve of its parameters, the control points (0.25, 0.1) and (0.25, 1) of
  -- a Bezier from (0, 0) to (1, 1) with time along x: 0.80 of the way at half the time (a cubic in
  -- time through the four values would be 0.29 of the way, as would the points read y first).
  manager:getActionByName("panel.json", "curve"):updateToFrameByTime(0.5)
  T.frames(2)
  T.expectAt({{440, 126, NORMAL, "0.80 of the way"}, {440, 90, BLACK, "not half way"},
              {440, 65, BLACK, "not 0.29 of the way"}}, 12, "Bezier")
  manager:playActionByName("panel.json", "slide", ended)
  T.eq(slide:isPlaying(), true, "playing")
  T.waitUntil(function() return done == 1 end, "the action's end", 200)
  T.eq(slide:isPlaying(), false, "ended")
  T.frames(1)
  T.expectAt({{440, 150, NORMAL, "at the last frame"}, {440, 30, BLACK, "gone from the first"}}, 12, "ended")

  -- Moving the playhead of a playing action: it plays on from there.
  manager:playActionByName("panel.json", "slide")
  slide:setCurrentTime(0.8)
  T.frames(1)
  local bottom
  for y = 0, 319 do
    local p = T.pixelAt(440, y)
    if p[3] > 150 and p[1] < 60 then
      bottom = y
      break
    end
  end
  T.check(bottom and bottom > 90, "the picture stands near its end at once: " .. tostring(bottom))
  T.waitUntil(function() return not slide:isPlaying() end, "the end from there", 60)

  -- A looping tint goes on past its length.
  local turn = manager:playActionByName("panel.json", "turn")
  T.waitUntil(function()
    local p = T.pixelAt(440, 150)
    return p[3] < 60
  end, "the tint toward red", 60)
  T.frames(30)
  T.eq(turn:isPlaying(), true, "the loop plays on")
  manager:stopActionByName("panel.json", "turn")
  T.eq(turn:isPlaying(), false, "stopped")
  ended:release()
end)
