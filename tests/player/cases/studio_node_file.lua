-- Node files written by hand from the README build the tree a person expects and it draws: each
-- class with its own properties (pictures and sprite frames, labels of each kind, a tile map,
-- particles, an armature, a skeleton with its skins and skin groups, a nested node file, widgets),
-- the common properties, and the file's timeline from createTimeline playing over frames (tweens,
-- colours, visibility, an event, and inner-action frames driving the nested file's timeline), a
-- track of frames of several kinds, and a file nested deeper than entries are made.
-- res/studio/red.png, blue.png, white.png: 16 x 16 plain; res/quad.png 32 x 32 quarters (red top left,
-- green top right, blue bottom left, white bottom right); res/inner.json: a blue square (tag 7)
-- that its own timeline moves from x 0 to 40 over frames 0 to 20.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}
local YELLOW, CYAN, NORMAL = {255, 255, 0}, {0, 255, 255}, {0, 0, 200}

-- The x of the left edge of the ink in the row at design y between x0 and x1; nil without ink.
local function inkFrom(y, x0, x1)
  for x = x0, x1 do
    if T.inkAt(x, y, 1, 1) > 0 then return x end
  end
end

-- How many pixels of the design box are mostly green.
local function greenPixels(x, y, w, h)
  local px, py = T.pointToPixel(x, y)
  local bytes = T.region(px, py, w, h)
  local count = 0
  for i = 1, w * h * 4, 4 do
    if bytes[i + 1] > 120 and bytes[i] < 80 and bytes[i + 2] < 80 then count = count + 1 end
  end
  return count
end

T.run(function()
  -- Every class of the file, each reported to the function once.
  local seen, calls = {}, 0
  local kinds = tv.TSLoader:createNode("res/kinds.json", function(node)
    calls = calls + 1
    seen[node:getName()] = tolua.type(node)
  end)
  T.eq(kinds:getName(), "kinds", "the root")
  local expected = {picture = "tv.Sprite", frame = "tv.Sprite", ttf = "tv.Label", system = "tv.Label",
                    bitmap = "tv.Label", atlas = "tv.Label", map = "tv.TMXTiledMap", sparks = "tv.ParticleSystemQuad",
                    hero = "tvs.Armature", skeleton = "tvs.SkeletonNode", arm = "tvs.BoneNode", spine = "sp.SkeletonAnimation",
                    panel = "tvui.Layout", button = "tvui.Button", bar = "tvui.LoadingBar", nine = "tvui.ImageView",
                    text = "tvui.Text", unknown = "tv.Node", inner = "tv.Node", mover = "tv.Sprite"}
  for name, class in pairs(expected) do T.eq(seen[name], class, name .. "'s class") end
  T.eq(calls, 23, "one call per node made")
  local scene = tv.Scene:create()
  scene:addChild(kinds)
  T.show(scene)
  T.frames(10)
  T.expectAt({{30, 290, RED, "a picture"}, {60, 290, BLUE, "a sprite frame of the file's sheet"},
              {198, 290, WHITE, "the bitmap label's A"}, {238, 288, WHITE, "the atlas label's 0"},
              {288, 276, RED, "the map's first cell, top left"}, {296, 236, YELLOW, "its second row"},
              {40, 200, GREEN, "the particles"},
              {100, 130, RED, "the armature's body"}, {160, 130, BLUE, "its arm"},
              {232, 150, WHITE, "the bone's debug kite"}, {250, 150, RED, "the skin of the skin group"},
              {388, 158, BLUE, "the nested file's square"},
              {40, 35, CYAN, "the panel's background"}, {90, 30, NORMAL, "the button"},
              {170, 25, {0, 200, 0}, "the loading bar's filled half"}, {230, 25, BLACK, "its empty half"},
              {275, 45, RED, "the nine-slice image's corner"}, {315, 35, WHITE, "its stretched middle"}}, 12, "kinds")
  local ttfInk = T.inkAt(82, 272, 40, 40)
  T.check(ttfInk > 40, "the TTF label draws: " .. ttfInk)
  T.check(greenPixels(82, 272, 40, 40) > ttfInk / 2, "in its text colour")
  T.check(T.inkAt(132, 272, 40, 40) > 40, "the system-font label draws")
  T.check(T.inkAt(405, 20, 30, 20) > 10, "the text widget draws")
  local skeleton = kinds:getChildByName("skeleton")
  skeleton:changeSkins("blue")
  T.frames(2)
  T.expectAt({{250, 150, BLUE, "the file's other skin group"}}, 12, "skins")

  -- The common properties, then the file's timeline.
  local props = tv.TSLoader:createNode("res/props.json")
  scene = tv.Scene:create()
  scene:addChild(props)
  T.show(scene)
  T.expectAt({{48, 278, RED, "scale 2 doubles the picture"}, {88, 242, RED, "rotation 90 turns it down"},
              {88, 258, BLACK, "where it stood unturned"}, {130, 258, GREEN, "a colour tints white"},
              {170, 258, {128, 0, 0}, "opacity 128"}, {210, 258, BLACK, "not visible"},
              {250, 258, RED, "the higher z order on top"}, {288, 266, GREEN, "flipped: green on the left"},
              {304, 266, RED, "and red on the right"}, {350, 258, {255, 0, 255}, "added to the blue ground"},
              {412, 272, RED, "anchored at its top right"}, {428, 288, BLACK, "not past it"},
              {20, 150, RED, "the timeline's node before it runs"}, {28, 48, BLUE, "the nested square at rest"}},
             12, "properties")

  local timeline = tv.TSLoader:createTimeline("res/props.json")
  T.eq(tolua.type(timeline), "tvs.ActionTimeline", "the file's timeline")
  T.eq(timeline:getDuration(), 40, "its duration")
  local events = {}
  timeline:setFrameEventCallFunc(function(frame) events[#events + 1] = frame:getEvent() end)
  props:runAction(timeline)
  timeline:gotoFrameAndPause(10)
  T.frames(2)
  T.near(inkFrom(150, 0, 479), 20 + 100 - 8, 1.01, "the tween at frame 10 of 40")
  T.expectAt({{360, 100, RED, "visible until frame 20"}, {48, 48, BLUE, "the nested file held at its frame 10"}},
             12, "frame 10")
  T.expectColor(T.pixelAt(300, 100), {191, 0, 64}, 12, "the colour a quarter of the way to blue")

  timeline:play("go", false)
  T.waitUntil(function() return timeline:getCurrentFrame() >= 24 end, "frame 24")
  local first = inkFrom(48, 0, 200)
  T.frames(3)
  local later = inkFrom(48, 0, 200)
  T.check(first and later and later ~= first, "the nested file's timeline plays from frame 20 on: " ..
          tostring(first) .. " then " .. tostring(later))
  T.eq(T.inkAt(352, 92, 16, 16), 0, "the blinker is hidden from frame 20")
  T.waitUntil(function() return not timeline:isPlaying() end, "the end of the animation", 200)
  T.frames(1)
  T.near(inkFrom(150, 0, 479), 420 - 8, 1.01, "the tween's end")
  T.expectColor(T.pixelAt(300, 100), BLUE, 12, "the colour's end")
  T.eq(table.concat(events, ","), "boom", "the event frame was heard once")

  -- One track with frames of several kinds (res/mixed.json): each kind tweens between its own
  -- key frames, so the event at frame 30 stops neither the move from x 100 to 300 nor the fade
  -- beside the colour frame.
  local mixed = tv.TSLoader:createNode("res/mixed.json")
  scene = tv.Scene:create()
  scene:addChild(mixed)
  T.show(scene)
  local mixedTimeline = tv.TSLoader:createTimeline("res/mixed.json")
  local heard = {}
  mixedTimeline:setFrameEventCallFunc(function(frame) heard[#heard + 1] = frame:getEvent() end)
  mixed:runAction(mixedTimeline)
  mixedTimeline:gotoFrameAndPause(45)
  T.frames(2)
  T.near(inkFrom(208, 0, 479), 250, 1.01, "three quarters of the way at frame 45")
  T.expectColor(T.pixelAt(258, 208), {64, 0, 0}, 8, "red from frame 10, a quarter opaque at frame 45")
  mixedTimeline:gotoFrameAndPlay(0, false)
  local between
  T.waitUntil(function()
    local frame = mixedTimeline:getCurrentFrame()
    if frame >= 36 and frame <= 50 then between = inkFrom(208, 0, 479) end
    return between ~= nil
  end, "a frame between the event and the end")
  T.check(between > 200 and between < 300, "moving on past the event: " .. between)
  T.waitUntil(function() return not mixedTimeline:isPlaying() end, "the end of the mixed track", 200)
  T.eq(table.concat(heard, ","), "half", "the event heard once")

  -- A file nested 300 entries deep: the entries down to depth 200 are made (the blue picture
  -- there draws), the deeper ones are left out (the white one below it), and the rest of the
  -- file loads, its timeline too.
  local opening = {}
  for depth = 1, 300 do
    if depth == 1 then
      opening[depth] = '{"x": 100, "y": 100, "children": ['
    elseif depth == 200 then
      opening[depth] = '{"classname": "Sprite", "texture": "res/studio/blue.png", "children": ['
    elseif depth == 201 then
      opening[depth] = '{"classname": "Sprite", "texture": "res/studio/white.png", "x": 40, "y": 8, "children": ['
    else
      opening[depth] = '{"children": ['
    end
  end
  local deepPath = T.writeProjectFile("deep.json", '{"name": "deep", "children": [' .. table.concat(opening) ..
    string.rep("]}", 300) .. ', {"classname": "Sprite", "texture": "res/studio/red.png", "actionTag": 80, ' ..
    '"x": 300, "y": 150}], "duration": 10, "timelines": [{"actionTag": 80, "frames": [' ..
    '{"type": "Position", "frameIndex": 0, "x": 300, "y": 150}, {"type": "Position", "frameIndex": 10, "x": 400, "y": 150}]}]}')
  local deep = tv.TSLoader:createNode(deepPath)
  T.check(deep ~= nil, "the deep file loads")
  scene = tv.Scene:create()
  scene:addChild(deep)
  T.show(scene)
  T.expectAt({{100, 100, BLUE, "the picture at depth 200"}, {132, 100, BLACK, "nothing from depth 201"},
              {300, 150, RED, "the entry after the deep one"}}, 12, "deep file")
  local deepTimeline = tv.TSLoader:createTimeline(deepPath)
  T.check(deepTimeline ~= nil, "the deep file's timeline loads")
  deep:runAction(deepTimeline)
  deepTimeline:gotoFrameAndPause(5)
  T.frames(2)
  T.expectAt({{350, 150, RED, "half way at frame 5"}, {300, 150, BLACK, "gone from its start"}}, 12, "deep timeline")
end)
