-- 3D particle scripts written from the README, as a player sees them: each emitter's shape (point,
-- box, circle, sphere surface, line), each affector's effect over frames (colour, scale, a turned
-- picture, gravity, a linear force, a vortex), the billboard renderer's texture, its orientation
-- by motion and its blending. The line emitter and the textured billboard are read under each
-- context: identity, a parent scaled and moved, a zoomed orthographic camera, two systems in one
-- place; the perspective camera is every other context's.
-- particle_scripts/looks.material: white_mat, quad_mat (res/quad.png: red top left, green top
-- right, blue bottom left, white bottom right) and add_mat (white, added).
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1 = 2
local RED, GREEN, BLUE, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}

T.run(function()
  local size = director:getWinSize()
  local cx, cy = size.width / 2, size.height / 2
  -- Design points per unit at z = 0, seen from z = 3 with a 60 degree view.
  local perUnit = cy / math.tan(math.rad(30)) / 3

  -- A script of one system and technique with the material and default size, holding body.
  local count = 0
  local function script(body, material, side)
    count = count + 1
    side = side or 0.1
    local text = table.concat({"system s" .. count, "{", "    technique", "    {", "        material " .. (material or "white_mat"),
                               "        default_particle_width " .. side, "        default_particle_height " .. side, body,
                               "    }", "}", ""}, "\n")
    return T.writeProjectFile("s" .. count .. ".pu", text)
  end
  -- An emitter of the kind whose particles stand still (or move as the attributes say) for long.
  local function emitter(kind, attributes)
    return "        emitter " .. kind .. "\n        {\n            emission_rate 0\n            time_to_live 100\n" ..
           "            velocity 0\n" .. (attributes or "") .. "\n        }"
  end
  local function system(body, material, side)
    local made = tv.PUParticleSystem3D:create(script(body, material, side), "res/looks.material")
    T.check(made ~= nil, "the script loads: " .. body)
    made:startParticleSystem()
    return made
  end

  -- A scene whose perspective camera (from z = 3 towards the origin) or given camera sees nodes.
  local function scene3d(nodes, camera)
    local scene = tv.Scene:create()
    if not camera then
      camera = tv.Camera:createPerspective(60, size.width / size.height, 0.1, 500)
      camera:setPosition3D({x = 0, y = 0, z = 3})
      camera:lookAt({x = 0, y = 0, z = 0})
    end
    camera:setCameraFlag(USER1)
    camera:setDepth(1)
    scene:addChild(camera)
    for _, node in ipairs(nodes) do
      node:setCameraMask(USER1, true)
      scene:addChild(node)
    end
    T.show(scene)
    return scene
  end

  -- Ink in the box of units (x1..x2, y1..y2) at z = 0, where a map (default the perspective
  -- camera's) shows it.
  local function perspective(x, y) return cx + x * perUnit, cy + y * perUnit end
  local function inkIn(x1, x2, y1, y2, map)
    map = map or perspective
    local ax, ay = map(x1, y1)
    local bx, by = map(x2, y2)
    return (T.inkAt(math.min(ax, bx), math.min(ay, by), math.abs(bx - ax), math.abs(by - ay)))
  end
  -- The middle of the ink in the box, in units, or nil without ink (perspective camera).
  local function inkMiddle(x1, x2, y1, y2)
    local px, py = T.pointToPixel(perspective(x1, y1))
    local qx, qy = T.pointToPixel(perspective(x2, y2))
    px, py, qx, qy = math.floor(px), math.floor(py), math.floor(qx), math.floor(qy)
    local bytes = T.region(px, py, qx - px, qy - py)
    local sx, sy, n = 0, 0, 0
    for row = 0, qy - py - 1 do
      for column = 0, qx - px - 1 do
        local i = (row * (qx - px) + column) * 4 + 1
        if bytes[i] > 60 or bytes[i + 1] > 60 or bytes[i + 2] > 60 then
          sx, sy, n = sx + column + px + 0.5, sy + row + py + 0.5, n + 1
        end
      end
    end
    if n == 0 then return nil end
    local ox, oy = T.pointToPixel(cx, cy)
    local ux = T.pointToPixel(cx + perUnit, cy) - ox
    return (sx / n - ox) / ux, (sy / n - oy) / ux
  end

  -- The contexts the line emitter and the textured billboard are read under: each sets the scene
  -- up around the systems (a function making one), and maps units at z = 0 to design points.
  local U = 120  -- the orthographic camera's design points per unit
  local contexts = {
    {"identity", function(make) return {make()} end, perspective},
    {"a parent scaled by a half and moved", function(make)
       local parent = tv.Node:create()
       parent:setScale(0.5)
       parent:setPosition3D({x = 0.5, y = -0.5, z = 0})
       parent:addChild(make())
       return {parent}
     end, function(x, y) return perspective(0.5 + x / 2, -0.5 + y / 2) end},
    {"a zoomed orthographic camera", function(make)
       local camera = tv.Camera:createOrthographic(size.width / U, size.height / U, -100, 100)
       camera:setPosition3D({x = -size.width / U / 2, y = -size.height / U / 2, z = 0})
       return {make()}, camera
     end, function(x, y) return cx + x * U, cy + y * U end},
    {"two systems in one place", function(make) return {make(), make()} end, perspective},
  }
  local line = emitter("Line", "            position -1 0 0\n            end 2 0 0")
  for _, context in ipairs(contexts) do
    local what, map = context[1], context[3]
    -- The line from x -1 to 1: ink along it and nowhere off it.
    local made = {}
    local function make()
      local s = system(line)
      made[#made + 1] = s
      return s
    end
    local nodes, camera = context[2](make)
    scene3d(nodes, camera)
    for _, s in ipairs(made) do s:forceEmission(nil, 300) end
    T.frames(2)
    for _, x in ipairs({-0.85, -0.4, 0, 0.4, 0.85}) do
      T.check(inkIn(x - 0.08, x + 0.08, -0.08, 0.08, map) > 0, what .. ": the line's particles at " .. x)
    end
    T.eq(inkIn(1.15, 1.6, -0.2, 0.2, map), 0, what .. ": none past its end")
    T.eq(inkIn(-1.6, -1.15, -0.2, 0.2, map), 0, what .. ": none before its start")
    T.eq(inkIn(-1, 1, 0.15, 0.5, map), 0, what .. ": none off the line")

    -- A textured billboard: the quad's picture faces the camera the right way up.
    made = {}
    local function makeQuad()
      local s = system(emitter("Point", "            position 0 0.8 0"), "quad_mat", 0.6)
      made[#made + 1] = s
      return s
    end
    nodes, camera = context[2](makeQuad)
    scene3d(nodes, camera)
    for _, s in ipairs(made) do s:forceEmission(nil, 1) end
    T.frames(2)
    local function at(x, y) return {map(x, y)} end
    local tl, tr, bl, br = at(-0.1, 0.9), at(0.1, 0.9), at(-0.1, 0.7), at(0.1, 0.7)
    T.expectAt({{tl[1], tl[2], RED, "top left"}, {tr[1], tr[2], GREEN, "top right"}, {bl[1], bl[2], BLUE, "bottom left"},
                {br[1], br[2], WHITE, "bottom right"}}, 16, what .. ": the textured billboard")
  end

  -- The emitters' shapes (velocity 0: each particle stays where it was emitted).
  local shapes = {
    {"a point", emitter("Point", "            position 0.5 0.5 0"), function()
       T.check(inkIn(0.4, 0.6, 0.4, 0.6) > 0, "at the point")
       T.eq(inkIn(-1.5, 0.3, -1.2, 1.2), 0, "nowhere else")
     end},
    {"a box", emitter("Box", "            box_width 2\n            box_height 0.4\n            box_depth 0"), function()
       T.check(inkIn(-1, -0.7, -0.2, 0.2) > 0 and inkIn(0.7, 1, -0.2, 0.2) > 0, "across its width")
       T.eq(inkIn(-1, 1, 0.3, 1), 0, "not above its height")
       T.eq(inkIn(1.1, 1.6, -0.3, 0.3), 0, "not beyond its width")
     end},
    {"a circle", emitter("Circle", "            radius 1\n            normal 0 0 1"), function()
       for _, a in ipairs({0, 90, 180, 270}) do
         local x, y = math.cos(math.rad(a)), math.sin(math.rad(a))
         T.check(inkIn(x - 0.1, x + 0.1, y - 0.1, y + 0.1) > 0, "on the circle at " .. a .. " degrees")
       end
       T.eq(inkIn(-0.5, 0.5, -0.5, 0.5), 0, "none inside it")
     end},
    {"a sphere surface", emitter("SphereSurface", "            sphere_surface_em_radius 0.8"), function()
       -- Seen from z = 3 the sphere of 0.8 covers a disc of about 0.85, its rim densest.
       for _, a in ipairs({0, 90, 180, 270}) do
         local x, y = 0.75 * math.cos(math.rad(a)), 0.75 * math.sin(math.rad(a))
         T.check(inkIn(x - 0.08, x + 0.08, y - 0.08, y + 0.08) > 0, "near the rim at " .. a .. " degrees")
       end
       T.eq(inkIn(1, 1.5, -0.5, 0.5), 0, "none beyond the sphere")
     end},
  }
  for _, shape in ipairs(shapes) do
    local s = system(shape[2])
    scene3d({s})
    s:forceEmission(nil, 400)
    T.frames(2)
    shape[3]()
  end

  -- Affectors over frames. Each moved particle starts at (1, 0) at rest; the case steps the
  -- same motion with the frames' own times (velocity first, then position) and finds the dot
  -- there.
  local function follow(affector, step, what)
    local s = system(emitter("Point", "            position 1 0 0") .. "\n" .. affector)
    scene3d({s})
    s:forceEmission(nil, 1)
    local p = {x = 1, y = 0, vx = 0, vy = 0, t = 0}
    -- Frames until a second has passed (slow frames make fewer of them).
    while p.t < 1 do
      T.frames(1)
      step(p, director:getDeltaTime())
      local x, y = inkMiddle(-1.6, 1.6, -1.6, 1.6)
      T.check(x and math.abs(x - p.x) < 0.03 and math.abs(y - p.y) < 0.03,
              string.format("%s at %.3f s: the dot at (%s, %s), not (%.3f, %.3f)", what, p.t, tostring(x), tostring(y), p.x, p.y))
    end
  end
  follow("        affector LinearForce\n        {\n            force_vector 0 -1 0\n        }", function(p, dt)
    p.t = p.t + dt
    p.vy = p.vy - dt
    p.y = p.y + p.vy * dt
  end, "a linear force downwards")
  follow("        affector Gravity\n        {\n            position 0 0 0\n            gravity 0.5\n        }", function(p, dt)
    p.t = p.t + dt
    local d = math.sqrt(p.x * p.x + p.y * p.y)
    p.vx = p.vx - p.x * 0.5 / (d * d * d) * dt
    p.x = p.x + p.vx * dt
  end, "gravity to the origin")
  follow("        affector Vortex\n        {\n            rotation_axis 0 0 1\n            rotation_speed 90\n        }", function(p, dt)
    p.t = p.t + dt
    p.x, p.y = math.cos(math.rad(90 * p.t)), math.sin(math.rad(90 * p.t))
  end, "a vortex round z")

  -- Colour over a particle's life of 2 s: from red to blue.
  local s = system("        emitter Point\n        {\n            emission_rate 0\n            time_to_live 2\n            velocity 0\n" ..
                   "        }\n        affector Colour\n        {\n            time_colour 0 1 0 0\n" ..
                   "            time_colour 1 0 0 1\n        }", "white_mat", 0.3)
  scene3d({s})
  s:forceEmission(nil, 1)
  -- Frames until a quarter of its life has passed, however long each one took (forty frames of
  -- a loaded machine could outlast the particle).
  local t = 0
  while t < 0.5 do
    T.frames(1)
    t = t + director:getDeltaTime()
  end
  local share = t / 2
  T.expectColor(T.pixelAt(cx, cy), {255 * (1 - share), 0, 255 * share}, 12, "the colour at " .. share .. " of its life")

  -- Scale: the width grows 0.4 a second from 0.1.
  s = system(emitter("Point") .. "\n        affector Scale\n        {\n            xyz_scale 0.4\n        }")
  scene3d({s})
  s:forceEmission(nil, 1)
  -- A second of growth, however many frames it takes (the probe spans two units).
  t = 0
  while t < 1 do
    T.frames(1)
    t = t + director:getDeltaTime()
  end
  local wide = (T.inkAt(cx - perUnit, cy, 2 * perUnit, 1)) / perUnit
  T.near(wide, 0.1 + 0.4 * t, 0.04, "the particle's width after " .. t .. " s")

  -- A picture turned 45 degrees: a square of 0.6 becomes a diamond.
  s = system(emitter("Point") .. "\n        affector TextureRotator\n        {\n            rotation 45\n" ..
             "            rotation_speed 0\n        }", "white_mat", 0.6)
  scene3d({s})
  s:forceEmission(nil, 1)
  T.frames(2)
  T.check(inkIn(-0.03, 0.03, 0.34, 0.38) > 0, "the diamond's top point")
  T.eq(inkIn(0.24, 0.28, 0.24, 0.28), 0, "no square corner")

  -- Oriented by its motion (to the right), the quad's top runs along it: red and green on the
  -- right, red above.
  s = system(emitter("Point", "            velocity 0.01\n            direction 1 0 0") ..
             "\n        renderer Billboard\n        {\n            billboard_type oriented_self\n        }", "quad_mat", 0.6)
  scene3d({s})
  s:forceEmission(nil, 1)
  T.frames(2)
  local function probe(x, y, colour, what)
    local px, py = perspective(x, y)
    return {px, py, colour, what}
  end
  T.expectAt({probe(0.1, 0.1, RED, "red top right"), probe(0.1, -0.1, GREEN, "green bottom right"),
              probe(-0.1, 0.1, BLUE, "blue top left"), probe(-0.1, -0.1, WHITE, "white bottom left")}, 16,
             "oriented by motion")

  -- Blending: two half-red particles in one place add up to full red, and cover each other
  -- without the material's "add".
  for _, case in ipairs({{"add_mat", 255}, {"white_mat", 128}}) do
    s = system(emitter("Point", "            colour 0.5 0 0 1"), case[1], 0.3)
    scene3d({s})
    s:forceEmission(nil, 2)
    T.frames(2)
    T.expectColor(T.pixelAt(cx, cy), {case[2], 0, 0}, 10, case[1] .. "'s blending")
  end

  -- An emitter of systems: each particle of the carrier (too small to see, going right from
  -- x -1) carries a copy of the child system named by "emits system_particle", which sprays
  -- where its carrier is; the child itself, waiting to be emitted, draws nothing. A child not
  -- marked for emission is not carried, and draws where it stands (the middle).
  for _, row in ipairs({{"a child marked for emission", true}, {"a child not marked", false}}) do
    local carrier = tv.PUParticleSystem3D:create(
      script(emitter("Point", "            position -1 0 0\n            velocity 0.4\n            direction 1 0 0\n" ..
                              "            all_particle_dimensions 0.001\n            emits system_particle spark"),
             nil, 0.001), "res/looks.material")
    local spark = tv.PUParticleSystem3D:create(
      script("        emitter Point\n        {\n            emission_rate 200\n            time_to_live 0.1\n" ..
             "            velocity 0\n        }", nil, 0.08), "res/looks.material")
    spark:setName("spark")
    spark:setMarkedForEmission(row[2])
    carrier:addChild(spark)
    carrier:startParticleSystem()
    scene3d({carrier})
    carrier:forceEmission(nil, 1)
    local scale = T.slowTime(60)
    local seen = {}
    for step = 1, 3 do
      T.frames(20)
      seen[step] = inkMiddle(-1.5, 1.5, -0.4, 0.4)
    end
    director:getScheduler():setTimeScale(1)
    if row[2] then
      T.check(seen[1] and seen[3] and seen[3] > seen[1] + 0.05,
              string.format("%s: the spray follows its carrier to the right (%s, then %s; time at %.2f)", row[1],
                            tostring(seen[1]), tostring(seen[3]), scale))
      T.check(seen[1] < -0.5, row[1] .. ": the spray starts where its carrier leaves, at x -1: " .. tostring(seen[1]))
    else
      T.check(seen[3] and math.abs(seen[3]) < 0.2, row[1] .. ": it sprays in the middle, at " .. tostring(seen[3]))
    end
  end
end)
