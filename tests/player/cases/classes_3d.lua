-- player: real input
-- 3D classes as a game meets them in the player: a direction light lights the faces it comes
-- towards; a model file's triangles read back for the game's own use; a model loaded in the
-- background shows once its callback hands it over; a click picks the model under it with a ray
-- from the camera and the model's oriented box; 3D bodies call the game back when they collide,
-- and a hinge holds a body that would fall out of the view.
-- res/plain.obj: a white unit cube centred on its origin.
local T = require "playertest"

local director = tv.Director:getInstance()

local function brightness(pixel) return pixel[1] + pixel[2] + pixel[3] end
local function isRed(p) return p[1] > 120 and p[2] < 80 and p[3] < 80 end

T.run(function()
  local size = director:getWinSize()
  local cx, cy = size.width / 2, size.height / 2

  -- A direction light coming from the right (towards -x) lights the face of a cube turned
  -- towards the right, not the other; turned to come from the left, the other face.
  local lit = tv.Sprite3D:create("res/plain.obj")
  lit:setRotation3D({x = 0, y = 45, z = 0})
  local light = tv.DirectionLight:create({x = -1, y = 0, z = 0}, {r = 255, g = 255, b = 255})
  T.show(T.scene3d({lit, light, tv.AmbientLight:create({r = 40, g = 40, b = 40})}))
  local left, right = brightness(T.pixelAt(cx - 40, cy)), brightness(T.pixelAt(cx + 40, cy))
  T.check(right > left + 150, string.format("light from the right: the right face %d, the left one %d", right, left))
  light:setDirection({x = 1, y = 0, z = 0})
  T.frames(2)
  left, right = brightness(T.pixelAt(cx - 40, cy)), brightness(T.pixelAt(cx + 40, cy))
  T.check(left > right + 150, string.format("light from the left: the left face %d, the right one %d", left, right))

  -- A model file's triangles, for a game's own collision or navigation shapes: the cube's six
  -- faces as twelve triangles within its unit box.
  local points = tv.Bundle3D:getTrianglesList("res/plain.obj")
  T.eq(#points, 36, "three points for each of twelve triangles")
  local low, high = math.huge, -math.huge
  for _, p in ipairs(points) do
    low = math.min(low, p.x, p.y, p.z)
    high = math.max(high, p.x, p.y, p.z)
  end
  T.eq(low .. " " .. high, "-0.5 0.5", "the triangles span the cube")

  -- A model loaded in the background: nothing while the call returns, the model from a later
  -- frame, drawn once the game adds it.
  local scene, camera = T.scene3d({})
  T.show(scene)
  local loaded, calls = nil, 0
  tv.Sprite3D:createAsync("res/plain.obj", function(sprite)
    calls = calls + 1
    loaded = sprite
    sprite:setColor({r = 255, g = 0, b = 0})
    sprite:setCameraMask(2)
    scene:addChild(sprite)
  end)
  T.eq(calls, 0, "no call while createAsync returns")
  T.waitOffFrame(function() return calls > 0 end, "the background load's callback")
  T.eq(tolua.type(loaded), "tv.Sprite3D", "the loaded model")
  T.frames(2)
  T.check(isRed(T.pixelAt(cx, cy)), "the loaded model shows")

  -- Picking: a click's ray from the camera meets the model's oriented box where the model shows,
  -- and misses it beside the model, turned and moved as it is.
  loaded:setPosition3D({x = 0.8, y = 0.3, z = 0})
  loaded:setRotation3D({x = 0, y = 30, z = 20})
  T.frames(2)
  local picked
  local listener = tv.EventListenerTouchOneByOne:create()
  listener:registerScriptHandler(function(touch)
    local at = touch:getLocationInView()
    local near = camera:unproject({x = at.x, y = at.y, z = -1})
    local far = camera:unproject({x = at.x, y = at.y, z = 1})
    local direction = {x = far.x - near.x, y = far.y - near.y, z = far.z - near.z}
    local ray = tv.Ray:new(near, direction)
    local box = tv.OBB:new(loaded:getAABB())
    box:transform(loaded:getNodeToWorldTransform())
    picked = ray:intersects(box)
    return true
  end, 40 --[[began]])
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  local centre = camera:projectGL({x = 0.8, y = 0.3, z = 0})
  for _, row in ipairs({{"on the model", centre.x, centre.y, true}, {"beside it", centre.x - 90, centre.y, false},
                        {"above it", centre.x, centre.y + 90, false}}) do
    T.eq(isRed(T.pixelAt(row[2], row[3])), row[4], "a click " .. row[1] .. ": the model shows there")
    picked = nil
    T.click(row[2], row[3])
    T.waitOffFrame(function() return picked ~= nil end, "the click " .. row[1])
    T.eq(picked, row[4], "a click " .. row[1] .. " picks the model")
  end
  director:getEventDispatcher():removeEventListener(listener)

  -- Bodies of a scene's 3D world: a falling ball calls the game back as it meets the ground,
  -- with the two bodies, and comes to rest on it; a box hinged two units left of itself swings
  -- down and stays within reach of the hinge, where a free box beside it falls out of the view.
  local function at(x, y, z) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} end
  local world3d = tv.Scene:createWithPhysics()
  local eye = T.userCamera(world3d, tv.Camera:createPerspective(60, size.width / size.height, 0.1, 100))
  eye:setPosition3D({x = 0, y = 0, z = 12})
  eye:lookAt({x = 0, y = 0, z = 0})
  local world = world3d:getPhysics3DWorld()
  local function bodyNode(colour, body)
    local node = tv.Sprite3D:create("res/plain.obj")
    node:setColor(colour)
    node:addComponent(tv.Physics3DComponent:create(body))
    node:setCameraMask(2)
    world3d:addChild(node)
    return node
  end
  local ground = tv.Physics3DRigidBody:create({mass = 0, shape = tv.Physics3DShape:createBox({x = 4, y = 1, z = 4}),
                                               originalTransform = at(-3, -3, 0)})
  world:addPhysics3DObject(ground)
  local ball = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createBox({x = 1, y = 1, z = 1}),
                                             originalTransform = at(-3, 1, 0)})
  local met = {}
  ball:setCollisionCallback(function(info)
    met[#met + 1] = (rawequal(info.objA, ball) and rawequal(info.objB, ground)) or
                    (rawequal(info.objA, ground) and rawequal(info.objB, ball))
  end)
  local ballNode = bodyNode({r = 255, g = 0, b = 0}, ball)
  local hinged = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createBox({x = 1, y = 1, z = 1}),
                                               originalTransform = at(3, 2, 0)})
  local hingedNode = bodyNode({r = 255, g = 0, b = 0}, hinged)
  world:addPhysics3DConstraint(tv.Physics3DHingeConstraint:create(hinged, {x = -2, y = 0, z = 0}, {x = 0, y = 0, z = 1}))
  local free = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createBox({x = 1, y = 1, z = 1}),
                                             originalTransform = at(0, 2, 0)})
  local freeNode = bodyNode({r = 0, g = 0, b = 255}, free)
  T.show(world3d)
  local elapsed = 0
  T.waitUntil(function()
    elapsed = elapsed + director:getDeltaTime()
    return elapsed > 2 and #met > 0
  end, "two seconds of the world and the ball meeting the ground", 1200)
  T.eq(met[1], true, "the collision names the ball and the ground")
  -- The ball rests on the ground's top (y = -2.5): its middle at y = -2.
  local rest = eye:projectGL({x = -3, y = -2, z = 0})
  T.check(isRed(T.pixelAt(rest.x, rest.y)), "the ball drawn resting on the ground")
  local fell = eye:projectGL({x = -3, y = -4, z = 0})
  T.check(not isRed(T.pixelAt(fell.x, fell.y)), "not drawn through it")
  -- The hinged box stays within two units of its hinge at (1, 2): the red ink right of the ball's
  -- column lies within the circle's projection.
  local hinge = eye:projectGL({x = 1, y = 2, z = 0})
  local reach = eye:projectGL({x = 1, y = 2 - 2.9, z = 0})
  local _, reachRow = T.pointToPixel(reach.x, reach.y)
  local ink, lowest = 0, math.huge
  local width, height = T.frameSize()
  local column0 = math.floor(T.pointToPixel(eye:projectGL({x = -0.5, y = 0, z = 0}).x, 0))
  local bytes = T.region(column0, 0, width - column0, height)
  for row = 0, height - 1 do
    for column = 0, width - column0 - 1 do
      local i = (row * (width - column0) + column) * 4
      if isRed({bytes[i + 1], bytes[i + 2], bytes[i + 3]}) then
        ink = ink + 1
        lowest = math.min(lowest, row)
      end
    end
  end
  T.check(ink > 50, "the hinged box shows: " .. ink .. " pixels")
  T.check(lowest >= reachRow, string.format("the hinged box within reach of its hinge: its lowest pixel at %d, the reach %d",
                                            lowest, math.floor(reachRow)))
  T.check(hinge.y > 0, "the hinge in the view")
  T.eq(T.inkAt(0, 0, size.width, size.height, {0, 0, 0}) > 0, true, "the scene shows")
  local blue = 0
  local all = T.region(0, 0, width, height)
  for i = 1, #all, 4 do
    if all[i + 2] > 150 and all[i] < 80 and all[i + 1] < 80 then blue = blue + 1 end
  end
  T.eq(blue, 0, "the free box fell out of the view")
end)
