-- Render textures and screen captures: what a script visits between begin and end lands in the
-- target's texture (shown through its sprite, read back by newImage, written by saveToFile, also
-- between begin and end, by a name under the writable path or an absolute path), opaque wherever
-- its picture is and in its colours where it is half transparent, an auto-drawn target redraws its
-- children each frame, a target's picture shows through the cameras that draw the target in
-- every context, an auto-drawn target's children show where they would stand as its plain
-- children wherever the target stands (moved off half its size, under a parent scaled down,
-- turned), 3D models drawn into a target land where it shows them, and tv.utils:captureScreen
-- writes the frame that was drawn, opaque as the window shows it, and calls back once.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}
local JPG, PNG = 0, 1

local rect = T.rect

-- Shows a picture file (or texture) at its size with its bottom left at (x, y).
local function picture(scene, source, x, y)
  local sprite = type(source) == "string" and tv.Sprite:create(source) or tv.Sprite:createWithTexture(source)
  sprite:setAnchorPoint({x = 0, y = 0})
  sprite:setPosition(x, y)
  scene:addChild(sprite)
  return sprite
end

T.run(function()
  local writable = tv.FileUtils:getInstance():getWritablePath()

  -- A 64 x 32 target: cleared to blue, a red square drawn at its bottom left, green at its top right.
  local target = tv.RenderTexture:create(64, 32)
  local red, green = rect(RED, 0, 0, 16, 16), rect(GREEN, 48, 16, 16, 16)
  red:retain()
  green:retain()
  target:beginWithClear(0, 0, 1, 1)
  red:visit()
  green:visit()
  target:endToLua()
  red:release()
  green:release()

  local scene = tv.Scene:create()
  target:setPosition(132, 116)  -- its sprite is centred on it: the texture spans (100, 100) to (164, 132)
  scene:addChild(target)
  T.check(target:saveToFile("rt-round-trip.png", PNG), "saveToFile writes a PNG")
  T.check(target:saveToFile("rt-round-trip.jpg", JPG), "saveToFile writes a JPEG")
  local image = target:newImage()
  T.eq(image:getWidth() .. "x" .. image:getHeight(), "64x32", "newImage's size")
  local fromImage = tv.Texture2D:new()
  T.check(fromImage:initWithImage(image), "newImage gives a usable image")
  picture(scene, writable .. "rt-round-trip.png", 200, 100)
  picture(scene, writable .. "rt-round-trip.jpg", 300, 100)
  picture(scene, fromImage, 200, 200)
  T.show(scene)
  for _, at in ipairs({{100, 100, "the target's sprite"}, {200, 100, "the saved PNG"}, {300, 100, "the saved JPEG"},
                       {200, 200, "newImage"}}) do
    local x, y = at[1], at[2]
    T.expectAt({{x + 4, y + 4, RED}, {x + 60, y + 28, GREEN}, {x + 30, y + 8, BLUE}, {x + 4, y + 28, BLUE}},
               at[3] == "the saved JPEG" and 40 or 4, at[3])
  end

  -- Clearing outside begin/end changes the texture at once; auto-draw redraws the children.
  target:clear(1, 1, 1, 1)
  T.frames(1)
  T.expectAt({{104, 104, WHITE}, {160, 128, WHITE}}, 4, "after clear")

  -- Between begin and end, newImage and saveToFile hold what was drawn so far; what is drawn
  -- after them still lands in the target. A red half-transparent square drawn over the blue
  -- keeps the target opaque there: saved and shown over white, it shows no white through.
  local partial = tv.RenderTexture:create(64, 32)
  local half, late = rect({255, 0, 0, 128}, 0, 0, 16, 16), rect(GREEN, 48, 16, 16, 16)
  half:retain()
  late:retain()
  partial:beginWithClear(0, 0, 1, 1)
  half:visit()
  local soFar = partial:newImage()
  T.check(partial:saveToFile("rt-so-far.png", PNG), "saveToFile between begin and end")
  late:visit()
  partial:endToLua()
  half:release()
  late:release()
  local soFarTexture = tv.Texture2D:new()
  T.check(soFarTexture:initWithImage(soFar), "newImage between begin and end gives an image")
  local PURPLE = {128, 0, 127}
  scene = tv.Scene:create()
  scene:addChild(rect(WHITE, 0, 0, 480, 320))
  picture(scene, soFarTexture, 100, 100)
  picture(scene, writable .. "rt-so-far.png", 200, 100)
  partial:setPosition(332, 116)
  scene:addChild(partial)
  T.show(scene)
  for _, at in ipairs({{100, 100, "newImage between begin and end"}, {200, 100, "saved between begin and end"}}) do
    local x, y = at[1], at[2]
    T.expectAt({{x + 4, y + 4, PURPLE}, {x + 60, y + 28, BLUE, "drawn after"}, {x + 30, y + 8, BLUE}}, 6, at[3])
  end
  T.expectAt({{304, 104, PURPLE}, {360, 128, GREEN}, {330, 108, BLUE}}, 6, "the target after end")

  -- A half-transparent red square drawn into a clear target keeps its colour: saved by a name
  -- (under the writable path) or by an absolute path, and made into a texture by newImage, it
  -- shows over white as the target itself does, not dulled by its alpha twice.
  local clear = tv.RenderTexture:create(32, 32)
  local halfRed = rect({255, 0, 0, 128}, 0, 0, 32, 32)
  halfRed:retain()
  clear:beginWithClear(0, 0, 0, 0)
  halfRed:visit()
  clear:endToLua()
  halfRed:release()
  local absolute = T.projectFile("rt-half-absolute.png")
  T.check(clear:saveToFile("rt-half.png", PNG), "saved by a name")
  T.check(clear:saveToFile(absolute, PNG), "saved by an absolute path")
  local halfTexture = tv.Texture2D:new()
  T.check(halfTexture:initWithImage(clear:newImage()), "newImage of the half-transparent target")
  scene = tv.Scene:create()
  scene:addChild(rect(WHITE, 0, 0, 480, 320))
  clear:setPosition(116, 116)  -- its texture spans (100, 100) to (132, 132)
  scene:addChild(clear)
  picture(scene, writable .. "rt-half.png", 200, 100)
  picture(scene, absolute, 300, 100)
  picture(scene, halfTexture, 400, 100)
  T.show(scene)
  local PINK = {255, 127, 127}
  T.expectAt({{116, 116, PINK, "the target"}, {216, 116, PINK, "saved by a name"},
              {316, 116, PINK, "saved by an absolute path"}, {416, 116, PINK, "newImage"}}, 6, "half-transparent red")

  -- A target's picture shows through the cameras that draw the target, in its place, in every
  -- context (a target a user camera draws showed where the default camera would have shown it):
  -- green in its middle, nothing beside it, and nothing where the default camera would show a
  -- target that only a user camera draws.
  T.eachContext(function()
    local filled = tv.RenderTexture:create(50, 50)
    filled:clear(0, 1, 0, 1)
    return filled
  end, function(context, placed)
    for _, shown in ipairs(placed) do
      local function at(x, y)
        local world = shown.subject:convertToWorldSpace({x = x, y = y})
        local point = shown.camera:projectGL({x = world.x, y = world.y, z = 0})
        return point.x, point.y
      end
      local mx, my = at(0, 0)
      local bx, by = at(40, 0)
      T.expectAt({{mx, my, GREEN, "its middle"}, {bx, by, BLACK, "beside it"}}, 8, "a target " .. context)
      if #placed == 1 and shown.camera:getCameraFlag() ~= 1 then
        local world = shown.subject:convertToWorldSpace({x = 0, y = 0})
        T.expectAt({{world.x, world.y, BLACK, "where the default camera would show it"}}, 8, "a target " .. context)
      end
    end
  end)

  -- Auto-draw: the children are drawn into the target once a frame, whichever cameras and
  -- however many show it: a half-transparent square that stays one frame leaves its mark once in
  -- a target that is not cleared (drawn once per camera, it came out twice as strong or more).
  for _, context in ipairs({
    {"seen by the default camera", 1},
    {"seen by the default camera and a user camera", 3},
    {"seen by a zoomed user camera only", 2, 240},
  }) do
    local what = "auto-draw " .. context[1]
    scene = tv.Scene:create()
    T.userCamera(scene, tv.Camera:createOrthographic(context[3] or 480, (context[3] or 480) * 2 / 3, -1024, 1024))
    local zoom = context[3] and 480 / context[3] or 1
    local auto = tv.RenderTexture:create(40, 40)
    auto:setAutoDraw(true)
    auto:setClearFlags(0x4000)  -- colour
    auto:setClearColor({r = 0, g = 0, b = 1, a = 1})
    local moving = rect(RED, 0, 0, 10, 10)
    auto:addChild(moving)
    -- The texture spans (0, 0) to (40, 40); children draw with the target's transform, so the
    -- child at (0, 0) lands on the target's pixels (20, 20) to (30, 30).
    auto:setPosition(20, 20)
    auto:setCameraMask(context[2], true)
    scene:addChild(auto)
    T.show(scene)
    T.expectAt({{25 * zoom, 25 * zoom, RED}, {5 * zoom, 5 * zoom, BLUE}}, 4, what)
    moving:setPosition(-20, -20)
    T.frames(1)
    T.expectAt({{25 * zoom, 25 * zoom, BLUE}, {5 * zoom, 5 * zoom, RED}}, 4, what .. " after the child moved")
    moving:removeFromParent()
    auto:setClearFlags(0)
    auto:clear(0, 0, 0, 1)
    local stamp = rect({255, 0, 0, 128}, -20, -20, 40, 40)
    auto:addChild(stamp)
    T.frames(1)
    stamp:removeFromParent()
    T.frames(2)
    T.expectAt({{20 * zoom, 20 * zoom, {128, 0, 0}}}, 6, what .. ": a mark left by one frame")
  end

  -- 3D models drawn into a target of another size than the window's land where the target
  -- shows them, as the window would show them there (seen from the window's eye, in its
  -- perspective), whether a script visits them between begin and end or the target draws them
  -- as its children; a see-through model blends over the 2D drawn before it and under that drawn
  -- after it. The 120 x 120 target at (60, 60) shows the world points (0, 0) to (120, 120) where
  -- they are. A cube of side 40 at (60, 60), below and left of the eye, shows its front face
  -- (from about (24, 30) to (67, 73)), its top and its right side (up to about x = 91 and
  -- y = 86). (They were drawn through the window's projection: small, towards the target's
  -- bottom left corner.)
  local cube = T.writeProjectFile("cube.obj", "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n" ..
    "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n" ..
    "f 1 2 3 4\nf 6 5 8 7\nf 2 6 7 3\nf 5 1 4 8\nf 4 3 7 8\nf 5 6 2 1\n")
  local function model(opacity)
    local node = tv.Sprite3D:create(cube)
    node:setScale(40)
    node:setColor({r = 255, g = 0, b = 0})
    node:setOpacity(opacity)
    return node
  end
  -- The nodes a row draws, at (x, y) plus their places: an opaque model alone, or a blue
  -- rectangle under a see-through model's left side and a yellow band over its top.
  local function opaqueModel(x, y)
    local node = model(255)
    node:setPosition(x, y)
    return {node}
  end
  local function seeThroughModel(x, y)
    local node = model(128)
    node:setPosition(x, y)
    return {T.rect(BLUE, x - 60, y - 60, 60, 120), node, T.rect({255, 255, 0}, x - 60, y + 16, 120, 44)}
  end
  local opaqueProbes = {{60, 60, RED, "the model's front"}, {84, 60, RED, "its right side"}, {60, 80, RED, "its top"},
                        {60, 100, BLACK, "above it"}, {14, 60, BLACK, "left of it"}, {60, 20, BLACK, "below it"}}
  local seeThroughProbes = {{50, 50, {128, 0, 127}, "the model's front over the blue"},
                            {84, 60, {128, 0, 0}, "its right side over nothing"},
                            {70, 90, {255, 255, 0}, "the band over the model"},
                            {12, 12, BLUE, "the blue beside the model"}, {110, 20, BLACK, "beside the blue"}}
  for _, row in ipairs({
    {"an opaque model a script visits", opaqueModel, opaqueProbes},
    {"an opaque model a script visits into a target with a depth buffer", opaqueModel, opaqueProbes, 0x88F0},
    {"a see-through model a script visits", seeThroughModel, seeThroughProbes},
    {"a see-through model a script visits into a target with a depth buffer", seeThroughModel, seeThroughProbes, 0x88F0},
    {"an opaque model the target draws", opaqueModel, opaqueProbes, nil, true},
    {"a see-through model the target draws", seeThroughModel, seeThroughProbes, nil, true},
    -- Cleared to the depth a script left as it was made: the far plane, where the model shows.
    {"an opaque model the target draws, clearing its depth buffer too", opaqueModel, opaqueProbes, 0x88F0, true, 0x4100},
  }) do
    local what = "into a target: " .. row[1]
    local target = tv.RenderTexture:create(120, 120, 2 --[[RGBA8888]], row[4] or 0)
    target:setPosition(60, 60)
    scene = tv.Scene:create()
    scene:addChild(target)
    if row[5] then
      target:setAutoDraw(true)
      target:setClearFlags(row[6] or 0x4000)  -- colour (and depth)
      target:setClearColor({r = 0, g = 0, b = 0, a = 1})
      -- Children draw with the target's transform: at (0, 0) of it, they are at (60, 60).
      for _, node in ipairs(row[2](0, 0)) do target:addChild(node) end
    else
      local nodes = row[2](60, 60)
      target:beginWithClear(0, 0, 0, 1, 1)
      for _, node in ipairs(nodes) do node:visit() end
      target:endToLua()
    end
    T.show(scene)
    T.expectAt(row[3], 12, what)
  end

  -- A scene a script visits into a target draws through its shown cameras only: an 80 x 80 box
  -- that only a user camera sees lands in the target while the camera shows and stays out of it
  -- once the camera is set invisible, the scene's own colour landing either way.
  for _, hidden in ipairs({false, true}) do
    local what = hidden and "a scene visited into a target: a box only a hidden camera sees"
                        or "a scene visited into a target: a box a shown camera sees"
    local visited = tv.Scene:create()
    visited:addChild(rect(RED, 0, 0, 480, 320))
    local camera = T.userCamera(visited, tv.Camera:createOrthographic(480, 320, -1024, 1024))
    camera:setVisible(not hidden)
    local box = rect(GREEN, 200, 120, 80, 80)
    box:setCameraMask(2)
    visited:addChild(box)
    local target = tv.RenderTexture:create(480, 320)
    target:beginWithClear(0, 0, 0, 1)
    visited:visit()
    target:endToLua()
    target:setPosition(240, 160)
    scene = tv.Scene:create()
    scene:addChild(target)
    T.show(scene)
    T.expectAt({{240, 160, hidden and RED or GREEN, "the box's middle"}, {205, 125, hidden and RED or GREEN, "its corner"},
                {100, 160, RED, "the scene beside it"}}, 12, what)
  end

  -- An auto-drawn 120 x 120 target with a red square (20 x 20) at its (0, 0) and a green one at
  -- its (-40, -40) shows them where they would stand as its plain children, wherever it stands:
  -- {what, where its origin and its (0, 10) show, what it is held by}. Away from half its size
  -- it shows what the window shows where it stands; turned, it draws them in its own space.
  for _, context in ipairs({
    {"standing at (240, 160)", {240, 160}, {240, 170}},
    {"under a parent scaled 0.5 at (200, 100)", {200, 100}, {200, 105}, function(target)
       local parent = tv.Node:create()
       parent:setPosition(200, 100)
       parent:setScale(0.5)
       target:setPosition(0, 0)
       parent:addChild(target)
       return parent
     end},
    {"turned a quarter clockwise at (240, 160)", {240, 160}, {250, 160}, function(target)
       target:setRotation(90)
       return target
     end},
  }) do
    local what = "an auto-drawn target " .. context[1]
    scene = tv.Scene:create()
    local target = tv.RenderTexture:create(120, 120)
    target:setAutoDraw(true)
    target:setClearFlags(0x4000)  -- colour
    target:setClearColor({r = 0, g = 0, b = 0, a = 1})
    target:addChild(rect(RED, 0, 0, 20, 20))
    target:addChild(rect(GREEN, -40, -40, 20, 20))
    target:setPosition(240, 160)
    scene:addChild(context[4] and context[4](target) or target)
    T.show(scene)
    -- A point of the target's space (x, y) shows at origin + x * across + y * up.
    local origin, ten = context[2], context[3]
    local up = {(ten[1] - origin[1]) / 10, (ten[2] - origin[2]) / 10}
    local across = {up[2], -up[1]}
    local function at(x, y) return origin[1] + x * across[1] + y * up[1], origin[2] + x * across[2] + y * up[2] end
    local rx, ry = at(10, 10)
    local gx, gy = at(-30, -30)
    local bx, by = at(-40, 30)
    T.expectAt({{rx, ry, RED, "the red square's middle"}, {gx, gy, GREEN, "the green square's middle"},
                {bx, by, BLACK, "the target's clear colour beside them"}}, 8, what)
  end

  -- captureScreen: once the frame is drawn, the file holds it and f is called once.
  scene = tv.Scene:create()
  scene:addChild(rect(RED, 0, 0, 50, 50))
  scene:addChild(rect(GREEN, 50, 0, 50, 50))
  T.show(scene)
  local calls, result, path = 0, nil, nil
  tv.utils:captureScreen(function(ok, file)
    calls = calls + 1
    result, path = ok, file
  end, "capture.png")
  T.waitUntil(function() return calls > 0 end, "the capture's callback")
  T.frames(3)
  T.eq(calls, 1, "the callback runs once")
  T.eq(result, true, "the capture was written")
  T.eq(path, writable .. "capture.png", "a relative name goes under the writable path")
  local shot = tv.Image:new()
  T.check(shot:initWithImageFile(path), "the capture decodes")
  local w, h = T.frameSize()
  T.eq(shot:getWidth() .. "x" .. shot:getHeight(), w .. "x" .. h, "the capture's size is the frame's")
  -- Shown over white: the window is opaque, and so is its capture, empty areas included.
  local shown = tv.Scene:create()
  shown:addChild(rect(WHITE, 0, 0, 480, 320))
  -- Frame pixels back to design points.
  local viewX, viewY = T.pointToPixel(0, 0)
  local perPoint = T.pointToPixel(1, 0) - viewX
  local shotSprite = picture(shown, path, -viewX / perPoint, -viewY / perPoint)
  shotSprite:setScale(1 / perPoint)
  T.show(shown)
  T.expectAt({{10, 10, RED}, {60, 10, GREEN}, {120, 10, BLACK}}, 8, "the captured frame")

  -- Under a design the frame shows with bars beside it (SHOW_ALL) or cuts (NO_BORDER), the
  -- capture is still the whole frame as the window shows it: its size, the bars, the cut.
  local view = tv.Director:getInstance():getOpenGLView()
  local design, policy = view:getDesignResolutionSize(), view:getResolutionPolicy()
  local SHOW_ALL, NO_BORDER = 2, 1
  for _, row in ipairs({{SHOW_ALL, 400, 320, "bars", BLACK}, {NO_BORDER, 400, 400, "cut", RED}}) do
    local what = "the capture with a design of " .. row[4]
    view:setDesignResolutionSize(row[2], row[3], row[1])
    scene = tv.Scene:create()
    scene:addChild(rect(RED, 0, 0, row[2], row[3]))
    scene:addChild(rect(GREEN, row[2] / 2 - 20, row[3] / 2 - 20, 40, 40))
    T.show(scene)
    local taken
    tv.utils:captureScreen(function(ok, file) taken = {ok, file} end, "capture-" .. row[4] .. ".png")  -- a name each: pictures are cached by name
    T.waitUntil(function() return taken ~= nil end, what)
    T.eq(taken[1], true, what .. " was written")
    view:setDesignResolutionSize(design.width, design.height, policy)
    local image = tv.Image:new()
    T.check(image:initWithImageFile(taken[2]), what .. " decodes")
    T.eq(image:getWidth() .. "x" .. image:getHeight(), w .. "x" .. h, what .. ": its size is the frame's")
    -- The capture shown over white, a pixel of it on each pixel of the frame.
    shown = tv.Scene:create()
    shown:addChild(rect(WHITE, -1000, -1000, 3000, 3000))
    viewX, viewY = T.pointToPixel(0, 0)
    perPoint = T.pointToPixel(1, 0) - viewX
    shotSprite = picture(shown, taken[2], -viewX / perPoint, -viewY / perPoint)
    shotSprite:setScale(1 / perPoint)
    T.show(shown)
    T.frames(2)
    local function at(x, y, colour, where)
      local got = T.pixel(x, y)
      for i = 1, 3 do
        if math.abs(got[i] - colour[i]) > 8 then
          error(string.format("%s: %s at frame pixel (%d, %d) is %d %d %d", what, where, x, y, got[1], got[2], got[3]), 0)
        end
      end
    end
    at(math.floor(w / 2), math.floor(h / 2), GREEN, "the middle")
    at(2, math.floor(h / 2), row[5], "the left edge")
    at(w - 3, math.floor(h / 2), row[5], "the right edge")
  end

  -- A script that removes every listener, or the after-draw ones, takes no capture away: one
  -- asked for before the removal and one after are both written and called back.
  local dispatcher = tv.Director:getInstance():getEventDispatcher()
  for _, remove in ipairs({function() dispatcher:removeAllEventListeners() end,
                           function() dispatcher:removeCustomEventListeners("director_after_draw") end}) do
    local answers = {}
    tv.utils:captureScreen(function(ok) answers[#answers + 1] = ok end, "capture-before.png")
    remove()
    T.rearm()   -- the case's own frame listener went too
    T.frames(1)
    tv.utils:captureScreen(function(ok) answers[#answers + 1] = ok end, "capture-after.png")
    remove()
    T.rearm()
    T.waitUntil(function() return #answers == 2 end, "captures asked for around a removal of listeners")
    T.eq(answers[1] and answers[2], true, "both captures were written")
  end

  -- A file that cannot be written: f(false, name), still once.
  local failures, failedName = 0, nil
  tv.utils:captureScreen(function(ok, file)
    failures = failures + (ok and 0 or 1)
    failedName = file
  end, "no/such/folder/capture.png")
  T.waitUntil(function() return failedName ~= nil end, "the failed capture's callback")
  T.frames(2)
  T.eq(failures, 1, "the failure is reported once")
  T.eq(failedName, "no/such/folder/capture.png", "with the name as given")
end)
