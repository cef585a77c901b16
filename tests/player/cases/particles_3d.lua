-- 3D particle systems as a player sees them: the quota caps the dots on screen, a clone emits
-- where it is put, forced emissions appear at once, particles left in the world or kept with
-- their system, their default size whichever way the system turns, the speed limit, and
-- emitters that ride on particles within their quota.
local T = require "playertest"

local USER1 = 2

T.run(function()
  local director = tv.Director:getInstance()
  local size = director:getWinSize()
  local cx, cy = size.width / 2, size.height / 2
  -- Design points per unit at z = 0, seen from z = 3 with a 60 degree view.
  local unit = cy / math.tan(math.rad(30)) / 3

  local scene = tv.Scene:create()
  local camera = tv.Camera:createPerspective(60, size.width / size.height, 0.1, 500)
  camera:setCameraFlag(USER1)
  camera:setDepth(1)
  camera:setPosition3D({x = 0, y = 0, z = 3})
  camera:lookAt({x = 0, y = 0, z = 0})
  scene:addChild(camera)
  director:runWithScene(scene)

  local function system(file, x, y)
    local s = tv.PUParticleSystem3D:create("res/" .. file, "res/dots.material")
    T.check(s ~= nil, file .. " loads")
    s:setPosition3D({x = x, y = y, z = 0})
    s:setCameraMask(USER1)
    scene:addChild(s)
    return s
  end
  -- Ink in a band of the given height (units) round y, from x1 to x2 (units).
  local function inkIn(x1, x2, y, h)
    return (T.inkAt(cx + x1 * unit, cy + (y - h / 2) * unit, (x2 - x1) * unit, h * unit))
  end
  local dot  -- the ink of one dot, measured on the first one
  -- How wide (units) the ink is on the row of points at y.
  local function widthAt(y)
    return (T.inkAt(cx - 2 * unit, cy + y * unit, 4 * unit, 1)) / unit
  end
  -- How high (units) the ink is on the column of points at x.
  local function heightAt(x)
    return (T.inkAt(cx + x * unit, cy - 2 * unit, 1, 4 * unit)) / unit
  end

  -- Forced emission: the dots appear at once, within the quota, even for a huge count.
  local still = system("still.pu", 0, 0)
  still:startParticleSystem()
  T.frames(1)
  T.eq(inkIn(-0.2, 0.2, 0, 0.4), 0, "nothing before it is asked")
  still:forceEmission(nil, 1)
  T.frames(1)
  -- One dot's ink, the measure of the checks below.
  dot = inkIn(-0.2, 0.2, 0, 0.4)
  T.check(dot > 0.3 * (0.1 * unit) ^ 2, "a forced dot at the emitter: " .. dot)

  -- Two rows of dots from x = -2.5 to the right, the lower one capped at three (the forced dot
  -- stays between them).
  local free = system("line.pu", -2.5, 1)
  local capped = system("line.pu", -2.5, -1)
  capped:setParticleQuota(3)
  free:startParticleSystem()
  capped:startParticleSystem()
  -- Without a quota the emitter always has a dot within 0.4 of it (they come a quarter apart).
  T.waitUntil(function()
    return free:getAliveParticleCount() >= 8 and inkIn(-2.6, -2.2, -1, 0.3) == 0
  end, "eight dots in the free row, and the capped row's emitter bare", 600)
  local freeInk, cappedInk = inkIn(-2.6, 2.5, 1, 0.3), inkIn(-2.6, 2.5, -1, 0.3)
  -- (Dots off a pixel's middle cover a little less than the forced one: the bounds are loose.)
  T.check(freeInk > 5.5 * dot, "the free row shows its dots: " .. freeInk .. " (a dot " .. dot .. ")")
  T.check(cappedInk < 3.8 * dot and cappedInk > 1.5 * dot, "the capped row shows three dots: " .. cappedInk)
  -- Lowered on a running system, the quota takes away the dots above it in the next frame.
  free:setParticleQuota(2)
  T.frames(1)
  freeInk = inkIn(-2.6, 2.5, 1, 0.3)
  T.check(freeInk < 2.8 * dot and freeInk > 0.5 * dot, "the free row cut to two: " .. freeInk)
  free:setParticleQuota(4294967295)  -- refused
  T.eq(free:getParticleQuota(), 2, "a quota beyond the most is refused")
  free:removeFromParent()
  capped:removeFromParent()

  -- A clone of a running system emits from where it is put.
  local original = system("line.pu", -2.5, 1)
  original:startParticleSystem()
  local copy = original:clone()
  copy:setPosition3D({x = -2.5, y = -1, z = 0})
  copy:setCameraMask(USER1)
  scene:addChild(copy)
  T.waitUntil(function() return inkIn(-2.6, 0, -1, 0.3) > 2 * dot end, "the clone's dots in its own row", 300)
  original:removeFromParent()
  copy:removeFromParent()

  -- Left in the world (the default), the dot stays where it was made as the system moves; kept
  -- local, it moves with the system.
  still:setPosition3D({x = 1, y = 0, z = 0})
  T.frames(1)
  T.check(inkIn(-0.2, 0.2, 0, 0.4) > 0.5 * dot, "the dot stays in the world")
  T.eq(inkIn(0.8, 1.2, 0, 0.4), 0, "not where the system went")
  still:setKeepLocal(true)
  still:setPosition3D({x = 0, y = -1, z = 0})
  T.frames(1)
  T.check(inkIn(-1.2, -0.8, -1, 0.4) > 0.5 * dot, "kept local, the dot moves with the system")
  T.eq(inkIn(-0.2, 0.2, 0, 0.4), 0, "and leaves its old place")
  still:removeFromParent()

  -- The default size, however the system turns or its parent slants: a particle is a quad of
  -- its width and height facing the camera. Its depth (twice that) never shows, and a parent
  -- skewed in x, whose y axis slants (and is longer), makes it no taller.
  local SIZED = {
    {"as made"},
    {"turned to show its side", turn = {x = 0, y = 90, z = 0}},
    {"tipped towards the camera", turn = {x = 60, y = 0, z = 0}},
    {"under a parent skewed in x", skew = 40},
    {"left in the world under a parent skewed in x", skew = 40, world = true},
  }
  for _, case in ipairs(SIZED) do
    local parent = tv.Node:create()
    parent:setSkewX(case.skew or 0)
    scene:addChild(parent)
    local s = tv.PUParticleSystem3D:create("res/still.pu", "res/dots.material")
    s:setKeepLocal(not case.world)
    s:setDefaultWidth(0.6)
    s:setDefaultHeight(0.6)
    s:setDefaultDepth(1.2)
    parent:addChild(s)
    parent:setCameraMask(USER1, true)
    s:startParticleSystem()
    s:forceEmission(nil, 1)
    if case.turn then s:setRotation3D(case.turn) end
    T.frames(1)
    local across, up = widthAt(0), heightAt(0)
    T.check(math.abs(across - 0.6) < 0.1 and math.abs(up - 0.6) < 0.1,
            case[1] .. ": six tenths wide and high: " .. across .. " x " .. up)
    parent:removeFromParent()
  end

  local sized = system("still.pu", 0, 0)
  sized:startParticleSystem()
  sized:setDefaultDepth(1.2)
  sized:setDefaultWidth(0 / 0)
  sized:setDefaultDepth(-1)
  T.check(math.abs(sized:getDefaultDepth() - 1.2) < 1e-6, "a negative depth is refused")
  sized:forceEmission(nil, 4294967295)
  T.frames(1)
  T.eq(sized:getAliveParticleCount(), 50, "a huge forced emission stops at the quota")
  sized:removeFromParent()

  -- The speed limit holds the row's dots at their emitter, also in frames of half a second (a
  -- loaded machine's), each of which emits two, the first due a quarter second before the other.
  local slow = system("line.pu", -2.5, 0)
  slow:setMaxVelocity(0)
  director:setAnimationInterval(0.5)
  slow:startParticleSystem()
  T.waitUntil(function() return slow:getAliveParticleCount() >= 4 end, "four dots", 300)
  T.check(director:getDeltaTime() > 0.4, "frames of half a second: " .. director:getDeltaTime())
  director:setAnimationInterval(1 / 60)
  T.frames(1)
  T.check(inkIn(-2.6, -2.4, 0, 0.3) > 0.5 * dot, "the dots at the emitter")
  T.eq(inkIn(-2.3, 2.5, 0, 0.3), 0, "none moved away")
  slow:removeFromParent()

  -- An emitter riding on particles: the trail shows behind the carrier only within the quota of
  -- emitted emitters.
  local trail = system("trail.pu", -2.5, 1)
  local bare = system("trail.pu", -2.5, -1)
  bare:setEmittedEmitterQuota(0)
  trail:startParticleSystem()
  bare:startParticleSystem()
  T.waitUntil(function() return trail:getAliveParticleCount() >= 8 end, "the trail", 600)
  T.frames(1)
  local trailInk, bareInk = inkIn(-2.6, 2.5, 1, 0.3), inkIn(-2.6, 2.5, -1, 0.3)
  T.check(trailInk > 4 * dot, "the trail behind the carrier: " .. trailInk)
  T.check(bareInk < 2.5 * dot, "no trail without room for emitted emitters: " .. bareInk)
end)
