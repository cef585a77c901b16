-- Particle systems in the window: emitters leave ink around their source and none far away;
-- display frames (plain and packed turned) give the particles their picture; a batch node draws
-- its systems with its texture where they stand; free particles stay where they were emitted
-- while grouped ones move with their emitter; in radius mode particles circle their source; a
-- texture that cannot be loaded draws nothing.
-- res/dot.png is a white 8 x 8 square; res/quad.png has four quarters (red top left, green top
-- right, blue bottom left, white bottom right); res/sheet.plist's "wide.png" is those quarters
-- 32 x 16, packed turned.
local T = require "playertest"

local R, G, B, W, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}

-- An emitter from a property-list dictionary: white opaque particles that stay as they start,
-- many a second; fields override.
local function emitter(fields)
  local d = {maxParticles = 100, particleLifespan = 1, startParticleSize = 24, finishParticleSize = -1,
             startColorRed = 1, startColorGreen = 1, startColorBlue = 1, startColorAlpha = 1,
             finishColorRed = 1, finishColorGreen = 1, finishColorBlue = 1, finishColorAlpha = 1,
             duration = -1, speed = 0, blendFuncSource = 1, blendFuncDestination = 771}
  for k, v in pairs(fields or {}) do d[k] = v end
  return tv.ParticleSystemQuad:create(d)
end

local ink = T.ink

local function shown(node, x, y)
  local scene = T.sceneWith(node, x, y)
  T.show(scene)
  return scene
end

T.run(function()
  -- Ink near the source after some frames, none far away.
  local spreading = {
    {"a red emitter with a texture from its list", function()
      return emitter({textureFileName = "res/dot.png", speed = 60, angleVariance = 180, startParticleSize = 6,
                      particleLifespan = 0.4, startColorGreen = 0, startColorBlue = 0})
    end},
    {"a ready-made sun", function() return tv.ParticleSun:create() end},
  }
  for _, case in ipairs(spreading) do
    shown(case[2](), 240, 160)
    T.frames(20)
    T.check(ink(240, 160, 60, 60) > 50, case[1] .. ": ink near the source")
    T.eq(ink(240 + 150, 160, 40, 40), 0, case[1] .. ": inked pixels far right")
    T.eq(ink(240, 160 - 120, 40, 40), 0, case[1] .. ": inked pixels far below")
  end

  -- The ready-made emitters where they place themselves: rain and snow fall from all along the
  -- top edge, a spiral's particles sent one way turn round it, fireworks come in colours.
  for _, case in ipairs({{"rain", tv.ParticleRain, 1.5, 180, 140}, {"snow", tv.ParticleSnow, 3, 260, 60}}) do
    local scene = tv.Scene:create()
    local system = case[2]:create()
    scene:addChild(system)
    T.show(scene)
    T.frames(math.floor(case[3] * 60))
    local columns = 0
    for x = 0, 400, 80 do
      if T.inkAt(x, case[4], 80, case[5]) > 0 then columns = columns + 1 end
    end
    T.check(columns >= 4, string.format("%s: ink in %d of 6 columns across the top", case[1], columns))
  end
  -- The spiral sends its particles straight up; they swing round it over the seconds.
  shown(tv.ParticleSpiral:create(), 240, 160)
  local reached = {}
  for _ = 1, 18 do
    T.frames(10)
    for _, box in ipairs({{"above", 240, 200}, {"below", 240, 120}, {"left", 200, 160}, {"right", 280, 160}}) do
      if ink(box[2], box[3], 30, 30) > 0 then reached[box[1]] = true end
    end
  end
  for _, side in ipairs({"above", "below", "left", "right"}) do
    T.check(reached[side], "a spiral's particles sent upwards reach " .. side .. " it")
  end
  shown(tv.ParticleFireworks:create(), 240, 100)
  T.frames(60)
  local coloured, inked = 0, 0
  local fw, fh = T.frameSize()
  local bytes = T.region(0, 0, fw, fh)
  for i = 1, #bytes, 4 do
    local hi, lo = math.max(bytes[i], bytes[i + 1], bytes[i + 2]), math.min(bytes[i], bytes[i + 1], bytes[i + 2])
    if hi > 40 then
      inked = inked + 1
      if hi - lo > 60 then coloured = coloured + 1 end
    end
  end
  T.check(coloured > inked / 4, string.format("fireworks in colours: %d of %d inked pixels", coloured, inked))

  -- Two emitters of one description each take their own random course.
  local scene = tv.Scene:create()
  for _, x in ipairs({120, 360}) do
    local system = emitter({textureFileName = "res/dot.png", speed = 60, angleVariance = 180, startParticleSize = 4,
                            particleLifespan = 2, maxParticles = 40})
    system:setPosition(x, 160)
    scene:addChild(system)
  end
  T.show(scene)
  T.frames(30)
  local lx, ly = T.pointToPixel(20, 60)
  local rx, ry = T.pointToPixel(260, 60)
  local left, right = T.region(lx, ly, 200, 200), T.region(rx, ry, 200, 200)
  local differ = 0
  for i = 1, #left, 4 do
    if math.abs(left[i] - right[i]) > 60 then differ = differ + 1 end
  end
  T.check(differ > 100, "two emitters of one description draw different pictures (" .. differ .. " pixels differ)")

  -- Display frames: the particles show the frame's part of the picture. (Frames are made when
  -- used: the autorelease pool takes them at the end of a frame.)
  tv.SpriteFrameCache:getInstance():addSpriteFrames("res/sheet.plist")
  local function quarter(x, y)
    return function() return tv.SpriteFrame:create("res/quad.png", {x = x, y = y, width = 16, height = 16}) end
  end
  local frames = {
    {"the red quarter", quarter(0, 0), {{0, 0, R}}},
    {"the green quarter", quarter(16, 0), {{0, 0, G}}},
    {"a frame packed turned", function() return tv.SpriteFrameCache:getInstance():getSpriteFrame("wide.png") end,
     {{-7, 7, R}, {7, 7, G}, {-7, -7, B}, {7, -7, W}}},
  }
  local system = emitter({startParticleSize = 32})
  shown(system, 240, 160)
  for _, f in ipairs(frames) do
    system:setDisplayFrame(f[2]())
    T.frames(2)
    for _, probe in ipairs(f[3]) do
      T.expectAt({{240 + probe[1], 160 + probe[2], probe[3]}}, 8, f[1])
    end
  end

  -- A batch node draws its systems with its texture, each where it stands within the batch.
  local batch = tv.ParticleBatchNode:create("res/quad.png")
  local child = emitter({startParticleSize = 16})
  child:setTextureWithRect(batch:getTexture(), {x = 0, y = 16, width = 16, height = 16})
  child:setPosition(40, 60)
  batch:addChild(child)
  shown(batch, 100, 50)
  T.frames(2)
  T.expectAt({{140, 110, B, "the batched system"}, {40, 60, BLACK, "where it would be outside the batch"}}, 8)

  -- Free particles stay where they were emitted, grouped ones go with their emitter.
  for _, case in ipairs({{"free", 0, 100, 300}, {"grouped", 2, 300, 100}}) do
    local moving = emitter({particleLifespan = 5, startParticleSize = 16})
    moving:setPositionType(case[2])
    shown(moving, 100, 100)
    T.frames(3)
    moving:stopSystem()
    moving:setPosition(300, 100)
    T.frames(2)
    T.expectAt({{case[3], 100, W, "where the particles show"}, {case[4], 100, BLACK, "where they do not"}}, 8, case[1])
  end

  -- Radius mode: each particle circles the source at its radius. Set off straight below it and
  -- turning 90 degrees a second, the particles lie on the circle's arc from the bottom round
  -- through the right to the top when the first of them gets there, with no ink inside or outside
  -- the circle and none yet on its left.
  local circling = emitter({particleLifespan = 6, startParticleSize = 24})
  circling:setEmitterMode(1)
  circling:setStartRadius(60)
  circling:setEndRadius(60)
  circling:setRotatePerSecond(90)
  circling:setAngle(90)
  circling:setAngleVar(0)
  shown(circling, 240, 160)
  T.waitUntil(function() return ink(240, 220, 8, 8) > 0 end, "the first particles to reach the top", 900)
  for _, p in ipairs({{"bottom", 240, 100}, {"lower right", 282, 118}, {"right", 300, 160}, {"upper right", 282, 202}}) do
    T.check(ink(p[2], p[3], 8, 8) > 0, "ink on the circle's " .. p[1])
  end
  for _, p in ipairs({{"centre", 240, 160}, {"inside, below", 240, 130}, {"inside, right", 270, 160},
                      {"outside, below", 240, 65}, {"outside, right", 335, 160}, {"the left, not reached", 180, 160}}) do
    T.eq(ink(p[2], p[3], 8, 8), 0, "inked pixels at the " .. p[1])
  end

  -- Frames of half a second, as a loaded machine may draw them: the particles a frame emits are
  -- born over its time, not all at its end. A stream sent right at 100 points a second leaves no
  -- gaps half a second's way (50 points) apart; particles that live a third of a second show on
  -- every frame, those born late in it.
  local director = tv.Director:getInstance()
  local function slowFrames(what, make, check)
    shown(make(), 100, 160)
    director:setAnimationInterval(0.5)
    T.frames(5)
    T.check(director:getDeltaTime() > 0.4, what .. ": frames of half a second: " .. director:getDeltaTime())
    check()
    director:setAnimationInterval(1 / 60)
  end
  slowFrames("a stream", function()
    return emitter({speed = 100, angle = 0, particleLifespan = 2, startParticleSize = 6, maxParticles = 200})
  end, function()
    for x = 110, 280, 10 do T.check(ink(x, 160, 8, 8) > 0, "a stream in slow frames: ink at x = " .. x) end
  end)
  slowFrames("short lives", function()
    return emitter({particleLifespan = 0.3, startParticleSize = 16, maxParticles = 100})
  end, function()
    for i = 1, 3 do
      T.check(ink(100, 160, 8, 8) > 0, "particles of a third of a second in slow frames: frame " .. i)
      T.frames(1)
    end
  end)

  -- A texture that cannot be loaded: logged, nothing drawn, the rest of the frame still drawn.
  local scene = shown(emitter({textureFileName = "res/nowhere.png"}), 240, 160)
  local sprite = tv.Sprite:create("res/quad.png")
  sprite:setPosition(50, 50)
  scene:addChild(sprite)
  T.frames(5)
  T.eq(ink(240, 160, 40, 40), 0, "inked pixels of a system without its texture")
  T.expectAt({{42, 58, R, "the sprite beside it"}}, 8)
end)
