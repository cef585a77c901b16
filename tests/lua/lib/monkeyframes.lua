-- What the monkey (see monkey.lua) reads back after each of its steps and at its end, so that a
-- step that spoils the engine's drawing, uploads or read-backs for later is found where it was
-- taken: after each step a frame is drawn, a texture and a label are made and drawn into a
-- render texture that is read back, and every tenth step the screen is captured (the picture
-- read from its file); at the end, with the director set back as a game would, a reference scene
-- (colour layers, a sprite, a render texture's sprite) draws the colours it should where it
-- should, read from the frame the window shows.
local T = require "playertest"

local monkeyframes = {}

local sheet = "res/fixtures/sprites/sheet.png"

-- {r, g, b} of the frame's pixel that shows the point (x, y), read with the script's own pack
-- state set to what the read needs.
local function pixel(x, y)
  gl.pixelStorei(0x0D05 --[[PACK_ALIGNMENT]], 4)
  for _, name in ipairs({0x0D02, 0x0D03, 0x0D04}) do gl.pixelStorei(name, 0) end  -- row length, skips
  local px, py = T.pointToPixel(x, y)
  local bytes = gl.readPixels(math.floor(px), math.floor(py), 1, 1, 0x1908 --[[RGBA]], 0x1401 --[[UNSIGNED_BYTE]], 4)
  return {bytes[1] or -1, bytes[2] or -1, bytes[3] or -1}
end

-- run: the monkey's say, director and stage() (the scene of the run, made with the view).
function monkeyframes.start(run)
  local say, director = run.say, run.director
  -- Beside the result, in the project's folder, which goes with the case.
  local folder = (os.getenv("PLAYER_TEST_RESULT") or "./result"):match("^(.*)/[^/]*$") or '.'
  run.stage()
  local view = director:getOpenGLView()
  local design = view:getDesignResolutionSize()
  local policy = view:getResolutionPolicy()
  local frame, zoom = view:getFrameSize(), view:getFrameZoomFactor()
  local capturing = false
  local captures = 0

  local function after(index)
    -- A texture of its own (uploaded when first drawn) and a label, drawn into a render texture.
    local image = tv.Image:new()
    if not image:initWithImageFile(sheet) then error("step " .. index .. ": the picture does not read", 0) end
    local texture = tv.Texture2D:new()
    if not texture:initWithImage(image) then error("step " .. index .. ": no texture of the picture", 0) end
    local sprite = tv.Sprite:createWithTexture(texture)
    local label = tv.Label:createWithSystemFont("step " .. index, "", 12)
    sprite:setPosition(8, 8)
    label:setPosition(8, 8)
    -- 16 points a side, in pixels at the content scale a step may have set.
    local side = math.floor(16 * director:getContentScaleFactor() + 0.5)
    local target = tv.RenderTexture:create(16, 16)
    target:retain()   -- past the frame's autorelease pool
    target:beginWithClear(0, 0, 1, 1)
    sprite:visit()
    label:visit()
    target:endToLua()
    -- A capture every tenth step: the window's frame is up to the screen's size, and encoding
    -- it costs several times the rest of the reads.
    if not capturing and index % 10 == 0 then
      capturing = true
      captures = captures + 1
      tv.utils:captureScreen(function(ok, path)
        capturing = false
        if not ok then error("step " .. index .. ": the screen was not captured", 0) end
        do
          local shot = tv.Image:new()
          if not (shot:initWithImageFile(path) and shot:getWidth() > 0) then
            error("step " .. index .. ": the captured picture does not read: " .. tostring(path), 0)
          end
        end
      end, folder .. "/capture-" .. (captures % 2) .. ".png")
    end
    T.frames(1)
    local back = target:newImage()
    target:release()
    if not (back and back:getWidth() == side and back:getHeight() == side) then
      error(string.format("step %d: the render texture was not read back as %d x %d pixels", index, side, side), 0)
    end
  end

  -- The director set back as a game sets it for a scene of its own, then the reference scene.
  local function finish()
    say("the reference scene")
    view = director:getOpenGLView()
    pcall(director.setContentScaleFactor, director, 1)
    -- The zoom and the frame are each bounded by the other and by the screen less the window's
    -- bars, measured on the window as it stands: set back in one frame, right after a change the
    -- window system had not yet applied, one was cut for good by a window of a stale size. A game
    -- sets them again, a few frames apart, until both hold.
    local deadline = os.time() + 30
    repeat
      pcall(view.setFrameSize, view, frame.width, frame.height)
      T.frames(2)
      pcall(view.setFrameZoomFactor, view, zoom)
      T.frames(2)
      local now = view:getFrameSize()
      local back = now.width == frame.width and now.height == frame.height and view:getFrameZoomFactor() == zoom
    until back or os.time() > deadline
    local now = view:getDesignResolutionSize()
    if now.width ~= design.width or now.height ~= design.height then
      pcall(view.setDesignResolutionSize, view, design.width, design.height, policy)
    end
    pcall(director.setProjection, director, 0 --[[2D]])
    pcall(director.setClearColor, director, {r = 0, g = 0, b = 0, a = 1})
    pcall(director.setNotificationNode, director, nil)
    pcall(director.setDisplayStats, director, false)
    pcall(director.resume, director)
    pcall(director.startAnimation, director)
    pcall(director:getScheduler().setTimeScale, director:getScheduler(), 1)
    -- Four boxes of 200 x 130 points with gaps between them, which the 480 x 320 points of the
    -- view put in the quarters of the 64 x 64 surface.
    local scene = tv.Scene:create()
    local function square(colour, x, y)
      local layer = tv.LayerColor:create({r = colour[1], g = colour[2], b = colour[3], a = 255}, 200, 130)
      layer:setPosition(x, y)
      scene:addChild(layer)
    end
    square({255, 0, 0}, 0, 0)
    square({0, 255, 0}, 240, 0)
    local sprite = tv.Sprite:create()
    sprite:setTextureRect({x = 0, y = 0, width = 200, height = 130})
    sprite:setColor({r = 255, g = 255, b = 0})
    sprite:setAnchorPoint({x = 0, y = 0})
    sprite:setPosition(240, 160)
    scene:addChild(sprite)
    local target = tv.RenderTexture:create(200, 130)
    target:beginWithClear(0, 0, 1, 1)
    target:endToLua()
    target:setPosition(100, 225)
    scene:addChild(target)
    -- A transition the monkey began ends first (a scene asked for meanwhile follows it), as a
    -- game sees it: the reference scene is the one running within a few seconds of frames. The
    -- changes the game asked for while the transition ran come before it, and one of them may end
    -- the director (a pop of its last scene): then no scene runs again.
    director:replaceScene(scene)
    for _ = 1, 600 do
      local running = director:getRunningScene()
      if running == scene then break end
      -- A transition the monkey paused goes on when the game resumes it.
      if running and not tolua.isnull(running) then pcall(running.resume, running) end
      T.frames(1)
    end
    if director:getRunningScene() ~= scene then error("the reference scene: it never became the running scene", 0) end
    T.frames(3)
    local expected = {
      {100, 65, {255, 0, 0}, "the red layer"}, {340, 65, {0, 255, 0}, "the green layer"},
      {340, 225, {255, 255, 0}, "the yellow sprite"}, {100, 225, {0, 0, 255}, "the render texture's blue"},
      {220, 145, {0, 0, 0}, "the clear colour between them"},
    }
    local function wrong()
      for _, e in ipairs(expected) do
        local got = pixel(e[1], e[2])
        for i = 1, 3 do
          if math.abs(got[i] - e[3][i]) > 8 then
            return string.format("the reference scene: %s at (%d, %d) is %d %d %d, not %d %d %d", e[4], e[1], e[2],
                                 got[1], got[2], got[3], e[3][1], e[3][2], e[3][3])
          end
        end
      end
    end
    -- The window takes the frame size set back above when the X server and the window manager
    -- get to it, which a loaded machine delays by many frames: until then the part of the frame
    -- past the window's old size reads as nothing. A picture still wrong once that has had its
    -- time is the fault.
    local deadline = os.time() + 30
    local problem = wrong()
    while problem do
      if os.time() > deadline then error(problem, 0) end
      T.frames(1)
      problem = wrong()
    end
  end

  return {weight = 0, after = after, finish = finish}
end

return monkeyframes
