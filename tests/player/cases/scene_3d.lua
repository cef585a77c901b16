-- 3D content through a perspective camera: textured models, the depth buffer, translucent models,
-- billboards and particles drawn after the opaque ones from back to front, lights and their
-- masks, a sky box, billboards that keep facing a turning camera, a terrain whose heights show
-- where its ink is, terrain chunks of different detail meeting without gaps, skinned models
-- following their clips (at speeds that are no number refused); and bad models,
-- height maps and cube maps refused without a crash.
local T = require "playertest"

local USER1 = 2
local BLACK = {0, 0, 0}

local scene3d = T.scene3d

local function brightness(pixel) return pixel[1] + pixel[2] + pixel[3] end

T.run(function()
  local size = tv.Director:getInstance():getWinSize()
  local cx, cy = size.width / 2, size.height / 2

  -- A cube textured through its material covers the middle of the view, not its corners.
  local cube = tv.Sprite3D:create("res/cube.obj")
  T.check(cube ~= nil, "the textured cube loads")
  T.eq(cube:getMeshCount(), 1, "one mesh")
  T.show(scene3d({cube}))
  T.expectAt({{cx, cy, {0, 200, 0}, "the cube's texture"}, {cx + 30, cy + 30, {0, 200, 0}},
              {5, 5, BLACK, "a corner"}, {size.width - 5, size.height - 5, BLACK, "the opposite corner"}}, 8,
             "a textured cube")
  -- Turned by half a right angle, it shows two faces side by side, and is wider.
  cube:setRotation3D({x = 0, y = 45, z = 0})
  T.frames(2)
  T.expectAt({{cx - 50, cy, {0, 200, 0}}, {cx + 50, cy, {0, 200, 0}}}, 8, "a turned cube")

  -- The nearer cube hides the farther one, although the farther one is drawn after it.
  local near = tv.Sprite3D:create("res/plain.obj")
  near:setColor({r = 255, g = 0, b = 0})
  near:setPosition3D({x = 0, y = 0, z = 1})
  local far = tv.Sprite3D:create("res/plain.obj")
  far:setColor({r = 0, g = 0, b = 255})
  far:setScale(3)
  far:setPosition3D({x = 0, y = 0, z = -1})
  T.show(scene3d({near, far}))
  T.expectAt({{cx, cy, {255, 0, 0}, "the near cube"}, {cx + 100, cy, {0, 0, 255}, "the far one beside it"}}, 8,
             "depth")

  -- Translucent cubes draw after the opaque ones, the farthest first, whatever the tree order:
  -- a half-transparent red cube in front of a large blue one (made before it) shows both mixed,
  -- red over blue.
  for _, case in ipairs({
    {"over an opaque cube", 255, {128, 0, 127}},
    {"over a translucent cube", 128, {128, 0, 64}},
  }) do
    local front = tv.Sprite3D:create("res/plain.obj")
    front:setColor({r = 255, g = 0, b = 0})
    front:setOpacity(128)
    front:setPosition3D({x = 0, y = 0, z = 1})
    local back = tv.Sprite3D:create("res/plain.obj")
    back:setColor({r = 0, g = 0, b = 255})
    back:setOpacity(case[2])
    back:setScale(3)
    back:setPosition3D({x = 0, y = 0, z = -1})
    T.show(scene3d({front, back}))
    T.expectAt({{cx, cy, case[3], "red over blue"}, {cx + 100, cy, {0, 0, case[2]}, "the blue one beside it"}}, 12,
               "a translucent cube " .. case[1])
  end

  -- 3D keeps its place in the tree against the 2D nodes after it: a red cube, half-transparent
  -- or opaque, and a blue sprite added after it in the same place show the sprite on top, seen
  -- by the default camera, under a parent scaled by a half and through a user camera; and a
  -- white label added after a half-transparent cube shows white, not tinted by the cube.
  -- White.png is 4 pixels wide. Each row gives the cube's and the sprite's scale, where the
  -- middle shows, and the design points from the middle to a place of the cube the sprite leaves.
  for _, context in ipairs({
    {"seen by the default camera", 150, 25, function(nodes)
       local scene = tv.Scene:create()
       for _, node in ipairs(nodes) do
         node:setPosition(cx, cy)
         scene:addChild(node)
       end
       return scene
     end, 60},
    {"under a parent scaled by a half", 300, 50, function(nodes)
       local scene, parent = tv.Scene:create(), tv.Node:create()
       parent:setScale(0.5)
       scene:addChild(parent)
       for _, node in ipairs(nodes) do
         node:setPosition(2 * cx, 2 * cy)
         parent:addChild(node)
       end
       return scene
     end, 60},
    {"through a user camera", 1, 1 / 6, function(nodes) return (scene3d(nodes)) end, 42},
  }) do
    for _, opacity in ipairs({128, 255}) do
      local what = string.format("a cube of opacity %d, then a sprite, %s", opacity, context[1])
      local box = tv.Sprite3D:create("res/plain.obj")
      box:setColor({r = 255, g = 0, b = 0})
      box:setOpacity(opacity)
      box:setScale(context[2])
      local sprite = tv.Sprite:create("res/white.png")
      sprite:setColor({r = 0, g = 0, b = 255})
      sprite:setScale(context[3])
      T.show(context[4]({box, sprite}))
      T.expectAt({{cx, cy, {0, 0, 255}, "the sprite over the cube"},
                  {cx + context[5], cy, {opacity, 0, 0}, "the cube beside it"}}, 12, what)
    end
  end
  local box = tv.Sprite3D:create("res/plain.obj")
  box:setColor({r = 255, g = 0, b = 0})
  box:setOpacity(128)
  box:setScale(150)
  box:setPosition(cx, cy)
  local label = tv.Label:createWithSystemFont("HHH", "", 60)
  label:setPosition(cx, cy)
  local scene = tv.Scene:create()
  scene:addChild(box)
  scene:addChild(label)
  T.show(scene)
  local whitest = 0
  local px, py = T.pointToPixel(cx - 40, cy - 20)
  local bytes = T.region(px, py, 80, 40)
  for i = 1, #bytes, 4 do whitest = math.max(whitest, math.min(bytes[i], bytes[i + 1], bytes[i + 2])) end
  T.check(whitest > 230, "a label after a half-transparent cube shows white: its whitest pixel is " .. whitest)

  -- Translucent billboards sort with them by the distance of their position: a half-transparent
  -- red one in front of a blue cube made after it blends over the cube, opaque or not; and a
  -- billboard and a cube, both half-transparent, blend the far one first whichever is in front
  -- and whichever comes first in the tree. White.png is 4 pixels wide: a unit at a quarter scale.
  local function halfRed(node) node:setColor({r = 255, g = 0, b = 0}); node:setOpacity(128) end
  local function board(scale, z)
    local b = tv.BillBoard:create("res/white.png")
    b:setScale(scale / 4)
    b:setPosition3D({x = 0, y = 0, z = z})
    return b
  end
  local function cube(scale, z)
    local c = tv.Sprite3D:create("res/plain.obj")
    c:setScale(scale)
    c:setPosition3D({x = 0, y = 0, z = z})
    return c
  end
  for _, case in ipairs({
    {"billboard over an opaque cube made after it", "board", 255, "near first", {128, 0, 127}},
    {"billboard over a translucent cube made after it", "board", 128, "near first", {128, 0, 64}},
    {"billboard over a translucent cube made before it", "board", 128, "far first", {128, 0, 64}},
    {"translucent cube over a billboard made after it", "cube", 128, "near first", {128, 0, 64}},
    {"translucent cube over a billboard made before it", "cube", 128, "far first", {128, 0, 64}},
  }) do
    local near = case[2] == "board" and board(1, 1) or cube(1, 1)
    local far = case[2] == "board" and cube(3, -1) or board(3, -1)
    halfRed(near)
    far:setColor({r = 0, g = 0, b = 255})
    far:setOpacity(case[3])
    T.show(scene3d(case[4] == "near first" and {near, far} or {far, near}))
    T.expectAt({{cx, cy, case[5], "red over blue"}, {cx + 100, cy, {0, 0, case[3]}, "the blue one beside it"}}, 12,
               "a translucent " .. case[1])
  end

  -- 3D particles blend: they draw after the opaque draws and after a translucent cube behind
  -- them, although they come first in the tree (the orange sparks cover their full square).
  for _, case in ipairs({{"an opaque cube", 255}, {"a translucent cube", 128}}) do
    local sparks = tv.PUParticleSystem3D:create("res/fire.pu")
    sparks:setPosition3D({x = 0, y = 0, z = 1})
    local behind = cube(3, -1)
    behind:setColor({r = 0, g = 0, b = 255})
    behind:setOpacity(case[2])
    T.show(scene3d({sparks, behind}))
    sparks:startParticleSystem()
    T.waitUntil(function() return sparks:getAliveParticleCount() >= 10 end, "particles")
    T.frames(1)
    T.expectAt({{cx, cy, {255, 128, 0}, "the sparks"}, {cx + 100, cy, {0, 0, case[2]}, "the cube beside them"}}, 12,
               "3D particles in front of " .. case[1])
  end

  -- A half-transparent terrain (flat, lit in full by its light map) seen from above blends over a
  -- cube under it that comes later in the tree.
  local sheet = tv.Terrain:create({_heightMapSrc = "res/white.png", _mapHeight = 1, _mapScale = 1})
  sheet:setLightMap("res/white.png")
  halfRed(sheet)
  local under = cube(2, 0)
  under:setPosition3D({x = 0, y = -2, z = -0.5})
  under:setColor({r = 0, g = 0, b = 255})
  T.show(scene3d({sheet, under}, {x = 0, y = 4, z = 1}))
  T.expectAt({{cx, cy, {128, 0, 127}, "red over blue"}}, 12, "a translucent terrain over a later cube")

  -- A point light to the right lights the face that turns towards it; the other one gets only
  -- the ambient light. A light mask without the light's flag leaves both in the ambient light.
  local lit = tv.Sprite3D:create("res/plain.obj")
  lit:setRotation3D({x = 0, y = 45, z = 0})
  local point = tv.PointLight:create({x = 3, y = 0, z = 1}, {r = 255, g = 255, b = 255}, 20)
  local ambient = tv.AmbientLight:create({r = 40, g = 40, b = 40})
  T.show(scene3d({lit, point, ambient}))
  local left, right = T.pixelAt(cx - 40, cy), T.pixelAt(cx + 40, cy)
  T.check(brightness(right) > brightness(left) + 150,
          string.format("the face towards the light is brighter: %d against %d", brightness(right), brightness(left)))
  T.check(brightness(left) > 30, "the ambient light reaches the other face")
  lit:setLightMask(4)
  T.frames(2)
  left, right = T.pixelAt(cx - 40, cy), T.pixelAt(cx + 40, cy)
  T.check(math.abs(brightness(right) - brightness(left)) < 20 and brightness(right) < 100,
          string.format("a mask without the lights' flag: %d and %d", brightness(left), brightness(right)))

  -- A sky box fills the background with the face the camera looks at, and turns with it.
  local sky = tv.Skybox:create("res/sky_px.png", "res/sky_nx.png", "res/sky_py.png", "res/sky_ny.png", "res/sky_pz.png", "res/sky_nz.png")
  T.check(sky ~= nil, "the sky box loads")
  local box = tv.Sprite3D:create("res/plain.obj")
  box:setPosition3D({x = 0, y = 0, z = -4})
  local scene, camera = scene3d({sky, box}, {x = 0, y = 0, z = 0}, {x = 0, y = 0, z = -1})
  T.show(scene)
  T.expectAt({{5, 5, {255, 255, 0}, "the -z face"}, {size.width - 5, size.height - 5, {255, 255, 0}},
              {cx, cy, {255, 255, 255}, "the cube in front of the sky"}}, 8, "a sky box")
  camera:lookAt({x = 1, y = 0, z = 0})
  T.frames(2)
  T.expectAt({{cx, cy, {255, 0, 0}, "the +x face"}, {5, size.height - 5, {255, 0, 0}}}, 8, "a turned sky box")

  -- A sky box brush paints the camera's background with the face the camera looks at, behind
  -- what the camera draws, and turns with it; a brush given its cube afterwards draws it too.
  local faces = {"res/sky_px.png", "res/sky_nx.png", "res/sky_py.png", "res/sky_ny.png", "res/sky_pz.png", "res/sky_nz.png"}
  local front = tv.Sprite3D:create("res/plain.obj")
  front:setPosition3D({x = 0, y = 0, z = -4})
  scene, camera = scene3d({front}, {x = 0, y = 0, z = 0}, {x = 0, y = 0, z = -1})
  camera:setBackgroundBrush(tv.CameraBackgroundBrush:createSkyboxBrush(unpack(faces)))
  T.show(scene)
  T.expectAt({{5, 5, {255, 255, 0}, "the -z face"}, {size.width - 5, size.height - 5, {255, 255, 0}},
              {cx, cy, {255, 255, 255}, "the cube in front of the sky"}}, 8, "a sky box brush")
  local brush = tv.CameraBackgroundSkyBoxBrush:create()
  brush:setTexture(tv.TextureCube:create(unpack(faces)))
  camera:setBackgroundBrush(brush)
  camera:lookAt({x = 1, y = 0, z = 0})
  T.frames(2)
  T.expectAt({{cx, cy, {255, 0, 0}, "the +x face"}, {5, size.height - 5, {255, 0, 0}}}, 8, "a turned sky box brush")

  -- Billboards keep facing the camera when it moves round to their side, where a flat sprite
  -- would show its edge.
  for _, case in ipairs({{"view point", 0}, {"view plane", 1}}) do
    local board = tv.BillBoard:create("res/orange.png", case[2])
    T.eq(board:getMode(), case[2], case[1] .. " mode")
    local s, cam = scene3d({board}, {x = 0, y = 0, z = 40})
    T.show(s)
    T.expectAt({{cx, cy, {255, 128, 0}}, {cx + 40, cy, {255, 128, 0}}}, 8, case[1] .. " billboard, facing")
    cam:setPosition3D({x = 40, y = 0, z = 0})
    cam:lookAt({x = 0, y = 0, z = 0})
    T.frames(2)
    T.expectAt({{cx, cy, {255, 128, 0}}, {cx + 40, cy, {255, 128, 0}}, {cx + 80, cy, BLACK}}, 8,
               case[1] .. " billboard, after the camera turned")
  end

  -- A terrain's heights: a ridge along x, the same along z, seen from the front and a little
  -- above through an orthographic camera: the top of its ink in each column is its far edge,
  -- where getHeight puts it.
  local terrain = tv.Terrain:create({_heightMapSrc = "res/ridge.png", _mapHeight = 10, _mapScale = 1})
  T.check(terrain ~= nil, "the terrain loads")
  local tscene = tv.Scene:create()
  local ortho = tv.Camera:createOrthographic(40, 40 * size.height / size.width, 1, 100)
  ortho:setCameraFlag(USER1)
  ortho:setDepth(1)
  ortho:setPosition3D({x = -20, y = 6, z = 50})
  ortho:lookAt({x = -20, y = 5.7, z = 49})
  tscene:addChild(ortho)
  terrain:setCameraMask(USER1)
  tscene:addChild(terrain)
  T.show(tscene)
  for _, x in ipairs({-12, -6, -2.5, 0, 3, 9, 14}) do
    local height = terrain:getHeight(x, -4)
    local at = ortho:projectGL({x = x, y = height, z = -4})
    local px, py = T.pointToPixel(at.x, at.y)
    local top = T.inkTop(px)
    T.check(math.abs(top - py) <= 3,
            string.format("at x = %g the height %.2f shows at row %.1f; the ink ends at row %d", x, height, py, top))
  end

  -- Chunks of different detail meet without a gap. res/notched.png: 33 x 33 pixels, flat at the
  -- full height (4) but for notches down to 0 at the odd pixels of the column between the left
  -- and the right chunks (x = 0). From above the near left chunks (full detail), the far right
  -- ones drawn at every second pixel, the line of sight through a notch meets the right chunk
  -- (stitched to the notches) or its skirt; an open edge would show the background there.
  for _, case in ipairs({{"stitched edges", 1}, {"skirts", 0}}) do
    local notched = tv.Terrain:create({_heightMapSrc = "res/notched.png", _chunkSize = {width = 16, height = 16},
                                       _mapHeight = 4, _mapScale = 1}, case[2])
    notched:setLightMap("res/white.png")
    notched:setLODDistance(13, 100, 200)
    T.show(scene3d({notched}, {x = -3, y = 12, z = 9}, {x = 0, y = 1, z = 9}))
    for _, probe in ipairs({{0, 0}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}}) do
      local pixel = T.pixelAt(cx + probe[1], cy + probe[2])
      T.check(brightness(pixel) > 300, string.format("%s: the terrain, not the background, at (%d, %d) from the middle",
                                                     case[1], probe[1], probe[2]))
    end
  end

  -- A skinned model follows its bone through a clip: the square ends one unit to the right.
  local skinned = tv.Sprite3D:create("res/skin.obj")
  T.eq(skinned:getSkeleton():getBoneCount(), 1, "the model's bone")
  T.show(scene3d({skinned}))
  T.expectAt({{cx, cy, {255, 255, 255}, "at rest"}}, 8, "a skinned model")
  -- Made in the frame the action starts in: nothing holds an unused clip past its frame.
  local clip = tv.Animation3D:create("res/skin.obj", "move")
  T.eq(clip:getDuration(), 0.5, "the clip's length")
  skinned:runAction(tv.Animate3D:create(clip))
  T.waitUntil(function() return skinned:getNumberOfRunningActions() == 0 end, "the clip's end")
  T.frames(2)
  local unit = cy / math.tan(math.rad(30)) / 3  -- design points per unit at the cube's distance
  T.expectAt({{cx, cy, BLACK, "where it stood"}, {cx + unit, cy, {255, 255, 255}, "a unit to the right"}}, 8,
             "a skinned model after its clip")

  -- A clip's speed that is no number or infinite is refused: clips given one play as their twin
  -- at the plain speed does, frame by frame, where they froze or jumped to the end.
  local rows = {{"the plain clip", 0.9}, {"a clip given a speed of NaN", 0, 0 / 0},
                {"a clip given an infinite speed", -0.9, math.huge}}
  local models = {}
  for i, row in ipairs(rows) do
    models[i] = tv.Sprite3D:create("res/skin.obj")
    models[i]:setPosition3D({x = -0.5, y = row[2], z = 0})
  end
  T.show(scene3d(models))
  -- The leftmost lit pixel of the row through a model's middle.
  local function leftEdge(row)
    local px, py = T.pointToPixel(0, cy + row[2] * unit)
    local width = T.frameSize()
    local line = T.region(px, py, width, 1)
    for column = 0, width - 1 do
      if line[column * 4 + 1] > 128 then return column end
    end
    return -1
  end
  local startEdge = leftEdge(rows[1])
  local unitPixels = T.pointToPixel(unit, 0) - T.pointToPixel(0, 0)
  for i, row in ipairs(rows) do
    local action = tv.Animate3D:create(tv.Animation3D:create("res/skin.obj", "move"))
    if row[3] then action:setSpeed(row[3]) end
    models[i]:runAction(action)
  end
  local between = 0
  repeat
    T.frames(1)
    local plain = leftEdge(rows[1])
    for i = 2, #rows do
      T.near(leftEdge(rows[i]), plain, 2, rows[i][1] .. ": its left edge beside the plain clip's")
    end
    if plain > startEdge + 4 and plain < startEdge + unitPixels - 4 then between = between + 1 end
  until models[1]:getNumberOfRunningActions() == 0
  T.frames(2)
  T.check(between > 0, "the plain clip was seen on its way")
  for i, row in ipairs(rows) do
    T.near(leftEdge(row), startEdge + unitPixels, 3, row[1] .. ": its left edge at its end")
  end

  -- A particle system from a script draws its particles as quads with the material's texture.
  local fire = tv.PUParticleSystem3D:create("res/fire.pu")
  T.check(fire ~= nil, "the particle script loads")
  T.show(scene3d({fire}))
  fire:startParticleSystem()
  T.waitUntil(function() return fire:getAliveParticleCount() >= 10 end, "particles")
  T.frames(1)
  T.expectAt({{cx, cy, {255, 128, 0}, "the particles at the emitter"}, {5, 5, BLACK}}, 8, "3D particles")

  -- The physics world's debug view outlines its bodies through the camera that draws next.
  local world = tv.Physics3DWorld:new()
  world:retain()  -- no node holds it
  local slab = tv.Physics3DRigidBody:create({mass = 0, shape = tv.Physics3DShape:createBox({x = 100, y = 100, z = 1}),
    originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, cx, cy, 0, 1}})
  world:addPhysics3DObject(slab)
  T.show(tv.Scene:create())
  local function inkAround(x, y)
    local px, py = T.pointToPixel(x, y)
    local box = T.region(px - 2, py - 2, 5, 5)
    for i = 1, #box, 4 do
      if box[i] + box[i + 1] + box[i + 2] > 60 then return true end
    end
    return false
  end
  T.check(not inkAround(cx - 50, cy), "nothing before the debug view is asked for")
  world:debugDraw(nil)
  T.frames(1)
  T.check(inkAround(cx - 50, cy) and inkAround(cx + 50, cy), "the box's outline")
  T.check(not inkAround(cx, cy), "the box's outline only")
  world:release()

  -- Bad input is refused (and logged), and nothing crashes.
  T.eq(tv.Sprite3D:create("res/badindex.obj"), nil, "a face naming a vertex the model lacks")
  T.eq(tv.Sprite3D:create("res/badbone.obj"), nil, "a weight naming a bone the model lacks")
  T.eq(tv.Sprite3D:create("res/green.png"), nil, "a picture is not a model")
  local triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
  for i, text in ipairs({triangle .. "v 0 12abc 0\nf 1 2 3\n", triangle .. "vt 0x10 0\nf 1 2 3\n",
                         triangle .. "f 1 2 3x\n", "bone root - 0 0 --5\n" .. triangle .. "f 1 2 3\n",
                         "bone root - 0 0 0\n" .. triangle .. "vw root 1e\nf 1 2 3\n",
                         "bone root - 0 0 0\nanim a 1\nkey root 0.5x 0 0 0\n" .. triangle .. "f 1 2 3\n"}) do
    T.eq(tv.Sprite3D:create(T.writeProjectFile("malformed" .. i .. ".obj", text)), nil, "a malformed number: " .. text)
  end
  T.check(tv.Sprite3D:create(T.writeProjectFile("signed.obj", "v +0 -0 0\nv 1e0 0 .0\nv 0 1. 0\nf +1 2 -1\n")) ~= nil,
          "signs, exponents and points are numbers")
  T.eq(tv.Terrain:create({_heightMapSrc = "res/tiny.png"}), nil, "a 1 x 1 height map")
  T.eq(tv.Terrain:create({_heightMapSrc = "res/nothing.png"}), nil, "a missing height map")
  local odd = tv.Terrain:create({_heightMapSrc = "res/odd.png", _mapScale = 1})
  T.check(odd ~= nil, "a 7 x 3 height map")
  T.eq(odd:getTerrainSize().width, 6, "its width")
  T.eq(tv.TextureCube:create("res/sky_px.png", "res/sky_nx.png", "res/sky_py.png", "res/sky_small.png", "res/sky_pz.png", "res/sky_nz.png"),
       nil, "faces of unequal sizes")
  T.eq(tv.Skybox:create("res/sky_px.png", "res/sky_nx.png", "res/sky_py.png", "res/sky_py.png", "res/sky_pz.png", "res/white.png"), nil,
       "a face that does not fit")
  local untextured = tv.Sprite3D:create("res/untextured.obj")
  T.check(untextured ~= nil, "a model whose texture is missing still loads")
  local retextured = tv.Sprite3D:create("res/cube.obj")
  retextured:setPosition3D({x = 1.5, y = 0, z = 0})
  retextured:setTexture("res/nowhere.png")
  T.show(scene3d({untextured, retextured, odd}))
  T.expectAt({{cx, cy, {255, 255, 255}, "drawn without a texture"}}, 8, "a missing texture")
end)
