-- Every drawable class of the bindings, drawn plainly at the root and then in the contexts games
-- put it in, each picture compared pixel by pixel with the plain picture as the context maps it.
--
-- The rows (res/rows.lua) come from the bindings: every class deriving from tv.Node, in every
-- module, has a row (a few a second one, a class in another state) or a line saying why it
-- draws nothing of its own; a class with neither fails the case.
--
-- The contexts are five axes:
--   parent     the node's holder moved; scaled 1.5; turned 30 degrees; skewed 20 degrees; flipped
--   camera     the node seen only by a user camera (the scene's own camera hidden): equal to the
--              default one; orthographic, zoomed 1.5; perspective, tilted to look from below;
--              equal, with the view's viewport a letterbox (the design 400 x 240 shown whole)
--   container  between the holder and the node: an auto-drawn render texture whose middle is off
--              the node; a render texture in a render texture; a stencil clip (a diamond); a
--              rectangle clip; a node grid
--   state      the node's parent cascades its opacity (128) and colour; the mask set without the
--              children (what the script made and added gets it on its own); the mask set first
--              and the parts made after it (the row's change, and what the first frames make);
--              the content scale set to 2 once the node was made and changed
--   scene      still; each transition class of the bindings, held in its run (the incoming scene
--              shows); the scene visited into a render texture that is then shown, smaller, in
--              its place
-- Classes and axes make a pairwise covering table (res/pairwise.lua): every row meets every
-- value of the parent, camera, container and state axes, and every value of an axis every value
-- of every other, in some cell; a row meets a share of the scenes, spread evenly (every row in
-- every scene would be the product of the two largest axes, several times the table).
--
-- Where the plain picture's ink lands is worked out here: the node, its holder, the container
-- and the camera make one plane map from the root to the frame buffer (a perspective camera's
-- map included), clips cut it, a cascaded opacity and colour scale it. A scene drawn by a
-- transition or into a texture is mapped by what that drawing does to the scene's own plain
-- content: probes (a white layer, and layers whose colour counts their x and their y) drawn by
-- the scene's own camera in the held transition tell, for each pixel of the window, how much of
-- which pixel of the scene's frame shows there.
--
-- Each entry below runs a share of the scene axis (all rows, all cells of those scenes).
-- player: row scenes1
-- player: row scenes2
-- player: row scenes3
-- player: row scenes4
-- player: row scenes5
-- player: row scenes6
-- player: row scenes7
-- player: row scenes8
local T = require "playertest"
local pixels = require "res.pixels"
local pairwise = require "res.pairwise"
local catalogue = require "res.rows"

local ENTRIES = 8

-- ---------------------------------------------------------------------------------------------
-- The cells that fail today, each with the rule that, once its owner mends it, makes them pass.
-- A failing cell that is not listed fails the case; a listed cell that passes says so in the log
-- ("sweep: pending ... passes"), and its line goes once the rule's mending has landed. A line
-- names a row, or a row and the values of some axes (any value of the others); root = "drawn"
-- or "faded" names the row's plain picture, drawn or under the fading parent.
local MOVING = {}  -- in a pending line: every scene but the still one
-- The rules, each mended in the one place that owns it.
local OPACITY = "every class draws with its displayed opacity and colour"
local SCALE = "textures keep their size in points across a content-scale change"
local MASK = "what a node makes for itself takes its camera mask, whenever it is made"
local SCENE = "whatever a scene draws moves with the scene, by the scene's own cameras"
local QUAD = "a 3D particle's quad is its width and height facing the view, whatever the view's slant or the holder's skew"
local GRID = "a grid drawn in a render texture lays its picture pixel for pixel"
local function cell(rule, row, parent, camera, container, state, scene)
  return {rule, row = row, parent = parent, camera = camera, container = container, state = state, scene = scene}
end
local PENDING = {
}

local director = tv.Director:getInstance()
local view = director:getOpenGLView()
local USER1 = 2

-- Where the node stands at the root, and half the size of the box compared around it.
local SPOT = {x = 150, y = 110}
local HW, HH = 60, 45
-- The letterbox design of the viewport camera.
local LETTERBOX = {width = 400, height = 240, policy = 2 --[[show all]]}
-- How far into its run a transition is held.
local HOLD = 0.8

-- ---------------------------------------------------------------------------------------------
-- Geometry.

local function dot(a, b) return a[1] * b[1] + a[2] * b[2] + a[3] * b[3] end
local function sub(a, b) return {a[1] - b[1], a[2] - b[2], a[3] - b[3]} end
local function add(a, b) return {a[1] + b[1], a[2] + b[2], a[3] + b[3]} end
local function scaled(a, s) return {a[1] * s, a[2] * s, a[3] * s} end
local function cross(a, b) return {a[2] * b[3] - a[3] * b[2], a[3] * b[1] - a[1] * b[3], a[1] * b[2] - a[2] * b[1]} end
local function unit(a) return scaled(a, 1 / math.sqrt(dot(a, a))) end
local function vec3(a) return {x = a[1], y = a[2], z = a[3]} end

-- The planes the rows draw in: 2D nodes in z = 0 (x right, y up, the eye towards +z); the floor
-- of 3D space, y = 0, seen from above (x right, -z up, the eye towards +y).
local PLANE = {e1 = {1, 0, 0}, e2 = {0, 1, 0}, n = {0, 0, 1}}
local FLOOR = {e1 = {1, 0, 0}, e2 = {0, 0, -1}, n = {0, 1, 0}}
local function inPlane(basis, a, b) return add(scaled(basis.e1, a), scaled(basis.e2, b)) end

-- The map from a plane's points to the window's design points of a perspective camera at eye
-- looking at target (up: the plane's e2), of the field of view (degrees) and the window's aspect.
local function perspectiveMap(basis, eye, target, fov, w, h)
  local f = unit(sub(target, eye))
  local r = unit(cross(f, basis.e2))
  local u = cross(r, f)
  local ky = 1 / math.tan(math.rad(fov) / 2)
  local kx = ky * h / w
  local depth = {dot(f, basis.e1), dot(f, basis.e2), -dot(f, eye)}
  local across = {dot(r, basis.e1), dot(r, basis.e2), -dot(r, eye)}
  local upward = {dot(u, basis.e1), dot(u, basis.e2), -dot(u, eye)}
  local m = {}
  for i = 1, 3 do
    m[i] = w / 2 * (kx * across[i] + depth[i])
    m[3 + i] = h / 2 * (ky * upward[i] + depth[i])
    m[6 + i] = depth[i]
  end
  return m
end

-- The view's map of design points to frame-buffer pixels.
local function viewMap()
  local x0, y0 = T.pointToPixel(0, 0)
  local x1, y1 = T.pointToPixel(1, 1)
  return pixels.affine(x1 - x0, 0, x0, 0, y1 - y0, y0)
end

local function winSize()
  local size = director:getWinSize()
  return size.width, size.height
end

-- ---------------------------------------------------------------------------------------------
-- The axes. Each value: a name, and what the cell needs of it.

local function rotation(degrees)
  -- Turned clockwise.
  local c, s = math.cos(math.rad(degrees)), math.sin(math.rad(degrees))
  return {c, s, -s, c}
end

local PARENTS = {
  {"moved", linear = {1, 0, 0, 1}, apply = function() end},
  {"scaled", linear = {1.5, 0, 0, 1.5}, apply = function(node) node:setScale(1.5) end},
  {"turned", linear = rotation(30), apply = function(node) node:setRotation(30) end},
  {"skewed", linear = {1, math.tan(math.rad(20)), 0, 1}, apply = function(node) node:setSkewX(20) end},
  {"flipped", linear = {-1, 0, 0, 1}, apply = function(node) node:setScaleX(-1) end},
}

local cameraEqual

-- make(scene, centre, basis) adds the camera (flag USER1, drawn after the scene's own) looking at
-- the plane point centre, and returns it with its map from plane points to design points.
local CAMERAS = {
  {"equal", make = function(scene, centre, basis) return cameraEqual(scene, centre, basis) end},
  {"zoomed", make = function(scene, centre, basis)
     local w, h = winSize()
     local zoom = 1.5
     local camera = tv.Camera:createOrthographic(w / zoom, h / zoom, -1024, 1024)
     local corner = {x = centre.x - w / 2 / zoom, y = centre.y - h / 2 / zoom}
     local at = inPlane(basis, corner.x, corner.y)
     camera:setPosition3D(vec3(at))
     if basis ~= PLANE then camera:lookAt(vec3(sub(at, basis.n)), vec3(basis.e2)) end
     T.userCamera(scene, camera)
     return camera, pixels.affine(zoom, 0, -zoom * corner.x, 0, zoom, -zoom * corner.y)
   end},
  {"tilted", make = function(scene, centre, basis)
     local w, h = winSize()
     local camera = tv.Camera:createPerspective(60, w / h, 1, 3000)
     local target = inPlane(basis, centre.x, centre.y)
     local eye = add(add(target, scaled(basis.e2, -150)), scaled(basis.n, 260))
     camera:setPosition3D(vec3(eye))
     camera:lookAt(vec3(target), vec3(basis.e2))
     T.userCamera(scene, camera)
     return camera, perspectiveMap(basis, eye, target, 60, w, h)
   end},
  {"viewport", letterbox = true, make = function(scene, centre, basis) return cameraEqual(scene, centre, basis) end},
}

-- Equal to the scene's own camera (for the floor: as far above it, looking down at centre); the
-- scene's own camera looks at the middle of the window.
function cameraEqual(scene, centre, basis)
  local w, h = winSize()
  local zeye = director:getZEye()
  local target = inPlane(basis, w / 2, h / 2)
  local camera
  if basis == PLANE then
    camera = tv.Camera:create()
  else
    target = inPlane(basis, centre.x, centre.y)
    camera = tv.Camera:createPerspective(60, w / h, 10, zeye + h / 2)
    camera:setPosition3D(vec3(add(target, scaled(basis.n, zeye))))
    camera:lookAt(vec3(target), vec3(basis.e2))
  end
  T.userCamera(scene, camera)
  return camera, perspectiveMap(basis, add(target, scaled(basis.n, zeye)), target, 60, w, h)
end

-- make() returns {top = the node the holder holds, inner = the node the state's parent goes in,
-- offset = where inner's origin stands in the holder's space, clip = the signed distance of a
-- point of the holder's space inside what shows (nil: everything), flat = whether what it holds
-- is drawn into a picture that is then placed (what faces the camera faces the texture's)}.
local function targetOf(w, h)
  local target = tv.RenderTexture:create(w, h, 2 --[[RGBA8888]], 0x88F0 --[[depth and stencil]])
  target:setAutoDraw(true)
  target:setClearFlags(0x4500)  -- colour, depth and stencil
  target:setClearColor({r = 0, g = 0, b = 0, a = 0})
  return target
end
local function box(cx, cy, hw, hh)
  return function(x, y) return math.min(hw - math.abs(x - cx), hh - math.abs(y - cy)) end
end

local CONTAINERS = {
  {"a render texture off its middle", make = function()
     local target = targetOf(180, 140)
     target:setPosition(20, -15)
     return {top = target, inner = target, offset = {x = 20, y = -15}, clip = box(20, -15, 90, 70), flat = true}
   end},
  {"a render texture in a render texture", make = function()
     local outer = targetOf(200, 160)
     outer:setPosition(-15, 10)
     local inner = targetOf(170, 130)
     inner:setPosition(25, -20)
     outer:addChild(inner)
     local a, b = box(-15, 10, 100, 80), box(10, -10, 85, 65)
     return {top = outer, inner = inner, offset = {x = 10, y = -10}, flat = true,
             clip = function(x, y) return math.min(a(x, y), b(x, y)) end}
   end},
  {"a stencil clip", make = function()
     local stencil = tv.DrawNode:create()
     stencil:drawSolidPoly({{x = -75, y = 0}, {x = 0, y = -55}, {x = 75, y = 0}, {x = 0, y = 55}}, 4,
                           {r = 1, g = 1, b = 1, a = 1})
     local clip = tv.ClippingNode:create(stencil)
     -- The diamond |x| / 75 + |y| / 55 <= 1, as a distance.
     local scale = 1 / math.sqrt((1 / 75) ^ 2 + (1 / 55) ^ 2)
     return {top = clip, inner = clip, offset = {x = 0, y = 0},
             clip = function(x, y) return (1 - math.abs(x) / 75 - math.abs(y) / 55) * scale end}
   end},
  {"a rectangle clip", make = function()
     local clip = tv.ClippingRectangleNode:create({x = -48, y = -36, width = 100, height = 66})
     return {top = clip, inner = clip, offset = {x = 0, y = 0}, clip = box(2, -3, 50, 33)}
   end},
  {"a node grid", make = function()
     local grid = tv.NodeGrid:create()
     return {top = grid, inner = grid, offset = {x = 0, y = 0}}
   end},
}

-- The fading parent's opacity and colour. Each node it fades draws over the others faded, so where
-- parts of a picture lie on each other, what lay under shows through (at most overlap of full
-- ink, times the colour).
local CASCADE = {opacity = 128, colour = {255, 160, 80}, overlap = 0.25}
local ownColours, fadeFactor
local STATES = {
  {"a parent cascading opacity and colour", cascade = true},
  {"the mask set without its children", maskAlone = true},
  {"parts made after the mask", early = true},
  {"the content scale changed after it was made", contentScale = 2},
}

-- The scene axis: still, visited into a render texture, and every transition class.
local function transitionClasses()
  local registry = debug.getregistry()
  local super = registry["tolua_super"]
  local found = {}
  for key, class in pairs(tv) do
    local metatable = type(class) == "table" and rawget(class, ".isclass") and getmetatable(class)
    local name = metatable and registry[metatable]
    if name and name == "tv." .. key and catalogue.isTransition(name, super[metatable] or {})
        and type(class.create) == "function" then
      found[#found + 1] = name
    end
  end
  table.sort(found)
  return found
end

-- The arguments a transition class's create takes after the duration and the scene.
local TRANSITION_ARGS = {
  ["tv.TransitionPageTurn"] = {false},
  ["tv.TransitionSceneOriented"] = {0},
}

-- ---------------------------------------------------------------------------------------------
-- The classes of the bindings, and the rows.

local function nodeClasses() return T.classesUnder("tv.Node") end

-- The nodes a row's make() made through the classes' makers (create..., new): the script's, as
-- opposed to the parts the classes make for themselves.
local recording
local function recorded(...)
  if recording then
    for i = 1, select("#", ...) do
      local v = select(i, ...)
      if type(v) == "userdata" then recording[v] = true end
    end
  end
  return ...
end
local function watchMakers(classes)
  for _, class in pairs(classes) do
    for key, fn in pairs(class.methods) do
      if type(fn) == "function" and type(key) == "string"
          and (key:find("^create") or key == "new" or key == "_create" or key:find("^construct")) then
        rawset(class.methods, key, function(...) return recorded(fn(...)) end)
      end
    end
  end
end

local rows = catalogue.rows
local rowByName = {}
for i, row in ipairs(rows) do rowByName[row[1]] = i end

-- What is wrong with the rows against the classes: classes with neither a row nor a reason,
-- rows naming a class that is not one.
local function coverage(classes)
  local problems = {}
  local drawn = {}
  for _, row in ipairs(rows) do
    local class = row[1]:match("^(%a+%.[%w_]+)")
    class = class and class:gsub("'s$", "")
    if class and classes[class] then drawn[class] = true end
    if class and not classes[class] and row[1]:match("^%l+%.%u") then
      problems[#problems + 1] = row[1] .. ": names no class of the bindings that draws"
    end
    for _, other in ipairs(row.covers or {}) do drawn[other] = true end
  end
  for name, class in pairs(classes) do
    if not drawn[name] and not catalogue.reasons[name] and not catalogue.isTransition(name, class.above) then
      problems[#problems + 1] = name .. ": no row draws it, and no reason says why it draws nothing of its own"
    end
  end
  table.sort(problems)
  return problems
end

-- ---------------------------------------------------------------------------------------------
-- Plain pictures.

local function colour3(c) return {r = c[1], g = c[2], b = c[3]} end

local function made(row)
  recording = {}
  collectgarbage("stop")
  local ok, node = pcall(row[2], SPOT)
  collectgarbage("restart")
  local scripted = recording
  recording = nil
  if not ok then error(row[1] .. ": " .. tostring(node), 0) end
  assert(node, row[1] .. ": made nothing")
  return node, scripted
end

local function place(node, row, x, y)
  local at = row.at or {0, 0}
  node:setPosition(x + at[1], y + at[2])
  if row.setup then row.setup(node) end
end

local function plainBox()
  local x, y = T.pointToPixel(SPOT.x - HW, SPOT.y - HH)
  return math.floor(x + 0.5), math.floor(y + 0.5), 2 * HW, 2 * HH
end

-- Whether a row's picture keeps its own colours under a fading parent.
function ownColours(row) return row.ownColours or row.scenePicture or row.bodyPicture end

-- The colour factor of the fading parent for a row.
function fadeFactor(row)
  if ownColours(row) then return {1, 1, 1} end
  local f = {}
  for c = 1, 3 do f[c] = CASCADE.opacity / 255 * CASCADE.colour[c] / 255 end
  return f
end

local function cascadeOn(node)
  node:setCascadeOpacityEnabled(true)
  node:setCascadeColorEnabled(true)
end

-- Every node the script made in a subtree (see watchMakers).
local function allScriptNodes(node, scripted, out)
  out = out or {}
  for _, child in ipairs(node:getChildren()) do
    if scripted[child] then out[#out + 1] = child end
    allScriptNodes(child, scripted, out)
  end
  return out
end

-- Makes parent fade what it holds as the cascading state says, and the node and what the script
-- made of it pass it on (as a game fading a part of its tree does); the parts the classes made
-- are left as they come.
local function fadeUnder(parent, node, scripted)
  cascadeOn(parent)
  parent:setOpacity(CASCADE.opacity)
  parent:setColor(colour3(CASCADE.colour))
  cascadeOn(node)
  for _, n in ipairs(allScriptNodes(node, scripted)) do cascadeOn(n) end
end

-- The row's plain picture: the node at the spot of a still scene, drawn by the scene's own camera
-- (the floor's by a camera equal to it that looks at the floor), after its change; faded, under
-- a parent that cascades its opacity and colour.
local rootScene
local function plainPicture(row, faded)
  if not rootScene then
    rootScene = tv.Scene:createWithPhysics()
    rootScene:getPhysicsWorld():setGravity({x = 0, y = 0})
    T.show(rootScene)
  end
  local scene = rootScene
  local w, h = winSize()
  local camera = scene:getDefaultCamera()
  if row.floor then
    scene:getDefaultCamera():setVisible(false)
    camera = cameraEqual(scene, {x = w / 2, y = h / 2}, FLOOR)
  end
  local node, scripted = made(row)
  place(node, row, SPOT.x, SPOT.y)
  if row.floor then node:setCameraMask(USER1, true) end
  local parent = tv.Node:create()
  if faded then fadeUnder(parent, node, scripted) end
  parent:addChild(node)
  scene:addChild(parent)
  local undo = row.physics and row.physics(scene, camera, SPOT)
  T.frames(2)
  if row.change then
    row.change(node)
    T.frames(2)
  end
  local picture = pixels.keep(pixels.grab(plainBox()))
  if undo then undo() end
  parent:removeFromParent()
  if row.floor then
    camera:removeFromParent()
    scene:getDefaultCamera():setVisible(true)
  end
  return picture
end

-- The picture mirrored across (about its middle column) or upside down.
local function mirrored(picture, how)
  local out, w, h, b = {}, picture.w, picture.h, picture.bytes
  for j = 0, h - 1 do
    for i = 0, w - 1 do
      local si, sj = i, j
      if how == "across" then si = w - 1 - i else sj = h - 1 - j end
      local k = (sj * w + si) * 4
      out[#out + 1] = b:sub(k + 1, k + 4)
    end
  end
  return {x = picture.x, y = picture.y, w = w, h = h, bytes = table.concat(out)}
end

-- ---------------------------------------------------------------------------------------------
-- The scene's frame maps: how a transition or a render texture shows a scene's frame.

local FW, FH
local probeLevels = {}  -- per design: the x and y a probe layer's level stands for

-- Layers that fill the design area (made when wanted: a node no one holds goes at the frame's
-- end): white; red growing with x; green growing with y.
local PROBES = {
  function()
    local w, h = winSize()
    return tv.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, w, h)
  end,
  function()
    local w, h = winSize()
    local l = tv.LayerGradient:create({r = 0, g = 0, b = 0, a = 255}, {r = 255, g = 0, b = 0, a = 255}, {x = 1, y = 0})
    l:setContentSize({width = w, height = h})
    return l
  end,
  function()
    local w, h = winSize()
    local l = tv.LayerGradient:create({r = 0, g = 0, b = 0, a = 255}, {r = 0, g = 255, b = 0, a = 255}, {x = 0, y = 1})
    l:setContentSize({width = w, height = h})
    return l
  end,
}

-- For each level (0 to 255) of a probe's channel along a line of the frame buffer (the pixels
-- from first to last, where the design area shows), the pixel coordinate (middle) it shows at,
-- levels that do not show taken between their neighbours.
local function levels(line, first, last, channel)
  local sum, n = {}, {}
  for i = first, last do
    local v = line[i * 4 + channel]
    sum[v] = (sum[v] or 0) + i + 0.5
    n[v] = (n[v] or 0) + 1
  end
  local at = {}
  for v = 0, 255 do if n[v] then at[v] = sum[v] / n[v] end end
  local last
  for v = 0, 255 do
    if at[v] then
      if last and v - last > 1 then
        for k = last + 1, v - 1 do at[k] = at[last] + (at[v] - at[last]) * (k - last) / (v - last) end
      end
      last = v
    end
  end
  for v = 0, 255 do at[v] = at[v] or (v < 128 and first or last + 1) end
  return at
end

-- The levels of the current design, from the probes drawn plainly.
local function calibrate()
  local w, h = winSize()
  local key = w .. "x" .. h
  if probeLevels[key] then return probeLevels[key] end
  local x0, y0 = T.pointToPixel(0, 0)
  local x1, y1 = T.pointToPixel(w, h)
  x0, y0, x1, y1 = math.floor(x0 + 0.5), math.floor(y0 + 0.5), math.floor(x1 + 0.5) - 1, math.floor(y1 + 0.5) - 1
  local scene = tv.Scene:create()
  local across = PROBES[2]()
  scene:addChild(across)
  T.show(scene)
  T.frames(1)
  local _, py = T.pointToPixel(0, h / 2)
  local xs = levels(T.region(0, math.floor(py), FW, 1), x0, x1, 1)
  across:removeFromParent()
  scene:addChild(PROBES[3]())
  T.frames(2)
  local px = T.pointToPixel(w / 2, 0)
  local ys = levels(T.region(math.floor(px), 0, 1, FH), y0, y1, 2)
  probeLevels[key] = {x = xs, y = ys}
  return probeLevels[key]
end

local function levelAt(table, level)
  if level <= 0 then return table[0] end
  if level >= 255 then return table[255] end
  local lo = math.floor(level)
  return table[lo] + (table[lo + 1] - table[lo]) * (level - lo)
end

-- The frame map of a scene drawn as show(layer) draws it (show adds the layer to the scene, makes
-- it drawn and reads the whole frame buffer): {weights, xs, ys: for each frame-buffer pixel
-- (index y * width + x), the weight the scene shows with there and the frame pixel it shows (none
-- where the weight is under a quarter); slack: pixels of doubt in them; region(box) -> the
-- frame-buffer box that shows the scene's frame box}.
local function frameMap(show)
  local calibration = calibrate()
  local white, across, up = show(PROBES[1]()), show(PROBES[2]()), show(PROBES[3]())
  local weights, xs, ys = {}, {}, {}
  for k = 0, FW * FH - 1 do
    local i = k * 4
    local w = math.max(white[i + 1], white[i + 2], white[i + 3]) / 255
    weights[k] = w
    if w >= 0.25 then
      xs[k] = levelAt(calibration.x, across[i + 1] / w)
      ys[k] = levelAt(calibration.y, up[i + 2] / w)
    end
  end
  -- Tiles of 16 x 16 pixels, each with the box of the frame it shows.
  local TILE = 16
  local tiles, stretches = {}, {}
  for ty = 0, math.ceil(FH / TILE) - 1 do
    for tx = 0, math.ceil(FW / TILE) - 1 do
      local b
      for py = ty * TILE, math.min(FH, (ty + 1) * TILE) - 1 do
        for px = tx * TILE, math.min(FW, (tx + 1) * TILE) - 1 do
          local k = py * FW + px
          if xs[k] then
            if b then
              b = {math.min(b[1], xs[k]), math.max(b[2], xs[k]), math.min(b[3], ys[k]), math.max(b[4], ys[k])}
            else
              b = {xs[k], xs[k], ys[k], ys[k]}
            end
          end
        end
      end
      if b then
        tiles[#tiles + 1] = {tx * TILE, ty * TILE, b}
        stretches[#stretches + 1] = math.max(b[2] - b[1], b[4] - b[3]) / TILE
      end
    end
  end
  table.sort(stretches)
  local stretch = stretches[math.max(1, math.floor(#stretches * 0.9))] or 1
  return {
    weights = weights, xs = xs, ys = ys, width = FW,
    slack = 1.5 + math.max(0, stretch - 1),
    region = function(x0, x1, y0, y1)
      local r
      for _, tile in ipairs(tiles) do
        local b = tile[3]
        if b[2] >= x0 and b[1] <= x1 and b[4] >= y0 and b[3] <= y1 then
          if r then
            r = {math.min(r[1], tile[1]), math.max(r[2], tile[1] + TILE), math.min(r[3], tile[2]), math.max(r[4], tile[2] + TILE)}
          else
            r = {tile[1], tile[1] + TILE, tile[2], tile[2] + TILE}
          end
        end
      end
      return r
    end,
  }
end

-- ---------------------------------------------------------------------------------------------
-- The cells.

-- The plain map of a cell: plain point (frame pixel at the root) to frame pixel.
-- Also the shift of the picture in the plain space (a parallax node's children stand apart from
-- where they stand at the root).
local function cellMap(row, parent, cameraMap, centre, node, flat)
  local shift = {x = 0, y = 0}
  local l = parent.linear
  if row.rigid then
    -- The rotation (or mirrored rotation) nearest the holder's map: a rigid shape takes no more.
    local det = l[1] * l[4] - l[2] * l[3]
    local a, b, c, d
    if det >= 0 then a, b, c, d = l[1] + l[4], l[2] - l[3], l[3] - l[2], l[4] + l[1]
    else a, b, c, d = l[1] - l[4], l[2] + l[3], l[3] + l[2], l[4] - l[1] end
    local n = math.sqrt(a * a + c * c)
    l = {a / n, b / n, c / n, d / n}
  end
  local place = pixels.affine(l[1], l[2], centre.x - l[1] * SPOT.x - l[2] * SPOT.y,
                              l[3], l[4], centre.y - l[3] * SPOT.x - l[4] * SPOT.y)
  if row.scenePicture then place = pixels.identity() end
  if row.parallax then
    -- Its children stand at the ratio of the sum of the positions of it and all that holds it in
    -- its scene (the scene's own place is the scene's motion, which carries all it holds alike).
    local sum, n = {x = 0, y = 0}, node
    while n and not tolua.cast(n, "tv.Scene") do
      sum.x, sum.y = sum.x + n:getPositionX(), sum.y + n:getPositionY()
      n = n:getParent()
    end
    local at = row.at or {0, 0}
    local root = {x = SPOT.x + at[1], y = SPOT.y + at[2]}
    shift = {x = (row.parallax.x - 1) * (sum.x - root.x), y = (row.parallax.y - 1) * (sum.y - root.y)}
    place = pixels.compose(place, pixels.translation(shift.x, shift.y))
  end
  local map = pixels.compose(viewMap(), pixels.compose(cameraMap, place))
  if row.facesCamera and not flat then
    -- Placed and sized as the node is, never turned, skewed or mirrored.
    local at = row.at or {0, 0}
    local ax, ay = SPOT.x + at[1], SPOT.y + at[2]
    local qx, qy = pixels.apply(map, ax, ay)
    local x1, y1 = pixels.apply(map, ax + 1, ay)
    local s = math.sqrt((x1 - qx) ^ 2 + (y1 - qy) ^ 2)
    map = pixels.affine(s, 0, qx - s * ax, 0, s, qy - s * ay)
  end
  return map, shift
end

-- The nodes of a node's subtree that the script made (see watchMakers), the topmost of each
-- branch; the rest are parts of the class.
local function scriptNodes(node, scripted, out)
  out = out or {}
  for _, child in ipairs(node:getChildren()) do
    if scripted[child] then
      out[#out + 1] = child
    else
      scriptNodes(child, scripted, out)
    end
  end
  return out
end

local function cellName(cell)
  return string.format("%s | %s, %s, %s, %s, %s", rows[cell.row][1], PARENTS[cell.parent][1], CAMERAS[cell.camera][1],
                       CONTAINERS[cell.container][1], STATES[cell.state][1], cell.sceneName)
end

-- Runs one cell in the block's scene; returns nil when it draws the plain picture as mapped, else
-- what is wrong.
local function runCell(cell, block, plain, faded)
  local row = rows[cell.row]
  local parent, camera = PARENTS[cell.parent], CAMERAS[cell.camera]
  local container, state = CONTAINERS[cell.container], STATES[cell.state]
  local scene = block.scene
  local w, h = winSize()
  local centre = {x = w / 2, y = h / 2}
  local basis = row.floor and FLOOR or PLANE
  local cam, cameraMap = camera.make(scene, centre, basis)

  local holder = tv.Node:create()
  holder:setPosition(centre.x, centre.y)
  parent.apply(holder)
  scene:addChild(holder)
  local held = container.make()
  holder:addChild(held.top)
  local stateParent = tv.Node:create()
  stateParent:setPosition(-SPOT.x - held.offset.x, -SPOT.y - held.offset.y)
  held.inner:addChild(stateParent)
  holder:setCameraMask(USER1, true)

  local node, scripted = made(row)
  place(node, row, SPOT.x, SPOT.y)
  if state.early then node:setCameraMask(USER1, true) end
  if state.cascade then fadeUnder(stateParent, node, scripted) end
  stateParent:addChild(node)
  local undo = row.physics and row.physics(scene, cam, SPOT)
  -- What puts the scene back for the next cell, also when this one stops on an error.
  block.cleanup = function()
    recording = nil
    if block.unshow then block.unshow(holder, cam) end
    if undo then undo() end
    director:setContentScaleFactor(1)
    holder:removeFromParent()
    cam:removeFromParent()
  end
  T.frames(2)
  if row.change then
    -- What the script makes in the change (and in the handlers the change calls, a table's
    -- cells) is the script's, as what it made at first is.
    recording = scripted
    row.change(node)
    recording = nil
  end
  if state.maskAlone then
    node:setCameraMask(USER1, false)
    for _, n in ipairs(scriptNodes(node, scripted)) do n:setCameraMask(USER1, true) end
  elseif not state.early then
    node:setCameraMask(USER1, true)
  end
  T.frames(2)
  if state.contentScale then
    director:setContentScaleFactor(state.contentScale)
    T.frames(2)
  end
  local map, shift = cellMap(row, parent, cameraMap, centre, node, held.flat)
  if block.show then block.show(holder, cam) end

  -- The box of the frame the plain picture lands in, and the frame-buffer box that shows it.
  local x0, x1, y0, y1 = math.huge, -math.huge, math.huge, -math.huge
  for _, corner in ipairs({{plain.x, plain.y}, {plain.x + plain.w, plain.y}, {plain.x, plain.y + plain.h},
                           {plain.x + plain.w, plain.y + plain.h}}) do
    local x, y = pixels.apply(map, corner[1], corner[2])
    x0, x1, y0, y1 = math.min(x0, x), math.max(x1, x), math.min(y0, y), math.max(y1, y)
  end
  local margin = 4
  x0, x1, y0, y1 = x0 - margin, x1 + margin, y0 - margin, y1 + margin
  local region
  if block.frame then
    region = block.frame.region(x0, x1, y0, y1)
  else
    region = {x0, x1, y0, y1}
  end
  local problem
  if not region then
    problem = "the context shows none of the picture"
  else
    local rx0, rx1 = math.max(0, math.floor(region[1])), math.min(FW, math.ceil(region[2]))
    local ry0, ry1 = math.max(0, math.floor(region[3])), math.min(FH, math.ceil(region[4]))
    local got = pixels.grab(rx0, ry0, rx1 - rx0, ry1 - ry0)
    local clip = held.clip
    local clipOf
    if clip and not (row.scenePicture or row.bodyPicture) then
      clipOf = function(px, py) return clip(px + shift.x - SPOT.x, py + shift.y - SPOT.y) end
    end
    local expected
    problem, expected = pixels.compare(state.cascade and faded or plain, got, {map = map, frame = block.frame, factor = {1, 1, 1}, clip = clipOf,
                                                     slack = block.frame and block.frame.slack or 0, onlyInside = row.fills})
    if not problem and expected < 20 then problem = "the context shows none of the picture's ink" end
  end

  return problem
end

-- ---------------------------------------------------------------------------------------------
-- The blocks: one scene of the scene axis, shown as that value shows it, and its cells.

-- Calls fn(...) as pcall does, where fn may wait for frames (a coroutine's yield cannot cross a
-- pcall in this Lua): it runs as a coroutine of its own whose waits are passed on.
local function protected(fn, ...)
  local co = coroutine.create(fn)
  local results = {coroutine.resume(co, ...)}
  while results[1] and coroutine.status(co) ~= "dead" do
    coroutine.yield()
    results = {coroutine.resume(co)}
  end
  if not results[1] then return false, debug.traceback(co, tostring(results[2])) end
  return unpack(results)
end

local function physicsScene()
  local scene = tv.Scene:createWithPhysics()
  scene:getPhysicsWorld():setGravity({x = 0, y = 0})
  return scene
end

local function hideOwnCamera(scene) scene:getDefaultCamera():setVisible(false) end

-- Reads the whole frame buffer after the frame to come.
local function whole()
  return T.region(0, 0, FW, FH)
end

local function stillBlock()
  local scene = physicsScene()
  T.show(scene)
  hideOwnCamera(scene)
  return {scene = scene}
end

-- The scene runs; each cell's picture is visited into a render texture of the window's size,
-- which is then shown at three quarters of its size in the scene's place, seen by the scene's
-- own camera alone.
local function visitedBlock()
  local scene = physicsScene()
  local w, h = winSize()
  local target = tv.RenderTexture:create(w, h, 2, 0x88F0)
  target:setPosition(w / 2, h / 2)
  target:setScale(0.75)
  target:setVisible(false)
  scene:addChild(target)
  T.show(scene)
  hideOwnCamera(scene)
  local function capture()
    target:beginWithClear(0, 0, 0, 1)
    scene:visit()
    target:endToLua()
  end
  local block = {scene = scene}
  block.show = function(holder, cam)
    capture()
    holder:setVisible(false)
    cam:setVisible(false)
    scene:getDefaultCamera():setVisible(true)
    target:setVisible(true)
    T.frames(1)
  end
  block.unshow = function()
    target:setVisible(false)
    hideOwnCamera(scene)
  end
  block.frame = frameMap(function(layer)
    scene:getDefaultCamera():setVisible(true)
    scene:addChild(layer)
    T.frames(1)
    capture()
    layer:removeFromParent()
    target:setVisible(true)
    T.frames(1)
    local bytes = whole()
    target:setVisible(false)
    return bytes
  end)
  hideOwnCamera(scene)
  return block
end

-- The transition from an empty scene to the block's scene, held once it is HOLD into its run:
-- its own steps paused, and every action that ran then (the scenes' moves, the grids' effects);
-- what the cells add runs.
local function transitionBlock(class)
  for attempt = 1, 4 do
    T.show(tv.Scene:create())
    local scene = physicsScene()
    local duration = attempt
    local transition = tv[class:match("^tv%.(.+)$")]:create(duration, scene, unpack(TRANSITION_ARGS[class] or {}))
    director:replaceScene(transition)
    T.waitUntil(function() return director:getRunningScene() == transition end, class .. " running", 60)
    -- Its time as it counts it: none on its first frame, which its first drawing (a slow one on
    -- a loaded machine) makes long.
    T.frames(1)
    local elapsed = 0
    while elapsed < HOLD * duration and director:getRunningScene() == transition do
      T.frames(1)
      elapsed = elapsed + director:getDeltaTime()
    end
    if director:getRunningScene() == transition then
      transition:pause()
      local actions = director:getActionManager():pauseAllRunningActions()
      local block = {scene = scene}
      block.release = function()
        director:getActionManager():resumeTargets(actions)
        transition:resume()
        T.waitUntil(function() return director:getRunningScene() == scene end, class .. ": its end", 600)
      end
      block.frame = frameMap(function(layer)
        scene:getDefaultCamera():setVisible(true)
        scene:addChild(layer)
        T.frames(2)
        local bytes = whole()
        layer:removeFromParent()
        return bytes
      end)
      hideOwnCamera(scene)
      return block
    end
  end
  error(class .. ": could not be held in its run")
end

local function startBlock(sceneName)
  calibrate()  -- in a scene of its own, before the block's
  if sceneName == "still" then return stillBlock() end
  if sceneName == "visited into a render texture" then return visitedBlock() end
  return transitionBlock(sceneName)
end

-- ---------------------------------------------------------------------------------------------
-- The verdict.

local function valuesOf(cell)
  return {row = rows[cell.row][1], parent = PARENTS[cell.parent][1], camera = CAMERAS[cell.camera][1],
          container = CONTAINERS[cell.container][1], state = STATES[cell.state][1], scene = cell.sceneName}
end

-- Whether a pending line's value (one, a list of them, MOVING, or none: any) takes a cell's.
local function takes(want, have)
  if want == nil then return true end
  if want == MOVING then return have ~= "still" end
  if type(want) == "table" then
    for _, v in ipairs(want) do if v == have then return true end end
    return false
  end
  return want == have
end

local function lineTakes(line, values)
  if (line.root or false) ~= (values.root or false) then return false end
  if not takes(line.row or line.rows, values.row) or (line.except and takes(line.except, values.row)) then return false end
  for _, axis in ipairs({"parent", "camera", "container", "state", "scene"}) do
    if not takes(line[axis], values[axis]) then return false end
  end
  return true
end

local function pendingFor(values)
  for _, line in ipairs(PENDING) do
    if lineTakes(line, values) then return line end
  end
end

T.run(function()
  T.eq(T.pointToPixel(1, 0) - T.pointToPixel(0, 0), 1, "a design point is a pixel")
  FW, FH = T.frameSize()
  director:setAnimationInterval(0.001)
  tv.SpriteFrameCache:getInstance():addSpriteFrames("res/sheet.plist")
  local entry = tonumber((os.getenv("PLAYER_TEST_ROW") or ""):match("^scenes(%d+)$"))
  assert(entry, "no share of the scenes named " .. tostring(os.getenv("PLAYER_TEST_ROW")))
  -- The project's design is its frame (a design point a pixel): shown whole, it is that again.
  local design = view:getDesignResolutionSize()
  local policy = 2 --[[show all]]

  local classes = nodeClasses()
  local failures = coverage(classes)
  watchMakers(classes)

  -- The scene axis, and the table.
  local scenes = {"still", "visited into a render texture"}
  for _, class in ipairs(transitionClasses()) do scenes[#scenes + 1] = class end
  local counts = {#rows, #PARENTS, #CAMERAS, #CONTAINERS, #STATES, #scenes}
  local free = {{1, 6}}  -- rows and scenes
  local table_ = pairwise.cover(counts, free)
  T.eq(#pairwise.missing(counts, table_, free), 0, "pairs the table leaves out")
  local cells = {}
  for _, values in ipairs(table_) do
    cells[#cells + 1] = {row = values[1], parent = values[2], camera = values[3], container = values[4],
                         state = values[5], scene = values[6], sceneName = scenes[values[6]]}
  end
  -- Pending lines that name no cell of the table (nor a row at the root).
  for n, line in ipairs(PENDING) do
    local any = false
    for _, cell in ipairs(cells) do
      if line.root then
        any = takes(line.row or line.rows, rows[cell.row][1])
      else
        any = lineTakes(line, valuesOf(cell))
      end
      if any then break end
    end
    if not any then failures[#failures + 1] = "pending line " .. n .. " (" .. line[1] .. ") names no cell" end
  end

  -- This entry's share.
  local mine = {}
  for s = 1, #scenes do
    if (s - 1) % ENTRIES + 1 == entry then mine[#mine + 1] = s end
  end

  -- The plain pictures, and what is wrong with them: one drawn plainly, one under the parent that
  -- cascades its opacity and colour (the reference of the cells in that state).
  local plains, fadeds, wrong = {}, {}, {}
  for i, row in ipairs(rows) do
    local picture = plainPicture(row)
    local ink, inkBox = pixels.ink(picture)
    if ink < 20 then
      wrong[i] = {"drawn", "draws nothing at the root"}
    elseif not row.fills and (inkBox[1] < 2 or inkBox[3] < 2 or inkBox[2] > picture.w - 3 or inkBox[4] > picture.h - 3) then
      wrong[i] = {"drawn", "draws past the box compared around it"}
    end
    plains[i] = picture
    if not wrong[i] then
      local faded = plainPicture(row, true)
      -- The overlap is of full ink: the comparison scales it by the factor, which holds the
      -- opacity as well.
      local problem = pixels.compare(picture, faded, {map = pixels.identity(), factor = fadeFactor(row),
                                                      overlap = not ownColours(row) and CASCADE.overlap * 255 / CASCADE.opacity})
      if problem then wrong[i] = {"faded", "not faded as its parent's opacity and colour say: " .. problem} end
      fadeds[i] = faded
    end
  end
  for i, row in ipairs(rows) do
    local other = row.mirrorOf and plains[rowByName[row.mirrorOf[1]]]
    if not wrong[i] and plains[i] and other then
      local problem = pixels.compare(mirrored(other, row.mirrorOf[2]), plains[i], {map = pixels.identity(), factor = {1, 1, 1}})
      if problem then
        wrong[i] = {"drawn", "not " .. row.mirrorOf[1] .. "'s picture mirrored " .. row.mirrorOf[2] .. ": " .. problem}
      end
    end
  end
  for i, row in ipairs(rows) do
    local pending = pendingFor({row = row[1], root = wrong[i] and wrong[i][1] or "drawn"})
    if wrong[i] then
      if not pending then failures[#failures + 1] = row[1] .. ", at the root: " .. wrong[i][2] end
      -- A picture not faded as it should be is still the reference of the cells that fade it:
      -- they look for what differs from it in a context.
      if wrong[i][1] == "drawn" then plains[i], fadeds[i] = nil, nil end
    elseif plains[i] and entry == 1 then
      for _, kind in ipairs({"drawn", "faded"}) do
        local listed = pendingFor({row = row[1], root = kind})
        if listed then release_print("sweep: pending " .. row[1] .. ", at the root (" .. kind .. "), passes (" .. listed[1] .. ")") end
      end
    end
  end

  -- The cells of this share, a block per scene and design.
  local ran, failed = 0, 0
  for _, s in ipairs(mine) do
    for _, letterbox in ipairs({false, true}) do
      local blockCells = {}
      for _, cell in ipairs(cells) do
        if cell.scene == s and (CAMERAS[cell.camera].letterbox or false) == letterbox and plains[cell.row] then
          blockCells[#blockCells + 1] = cell
        end
      end
      if #blockCells > 0 then
        if letterbox then view:setDesignResolutionSize(LETTERBOX.width, LETTERBOX.height, LETTERBOX.policy) end
        local block = startBlock(scenes[s])
        for _, cell in ipairs(blockCells) do
          local ok, problem = protected(runCell, cell, block, plains[cell.row], fadeds[cell.row])
          if block.cleanup then
            local cleaned, err = pcall(block.cleanup)
            if not cleaned then problem = (problem and problem .. "; " or "") .. "putting the scene back failed: " .. tostring(err) end
            block.cleanup = nil
          end
          if not ok then problem = "the cell failed to run: " .. tostring(problem) end
          ran = ran + 1
          local values = valuesOf(cell)
          local pending = pendingFor(values)
          -- Every cell's verdict goes to the log, for whoever reads what changed.
          if problem then
            failed = failed + 1
            release_print("sweep cell failed: " .. cellName(cell) .. ": " .. problem .. (pending and " [pending: " .. pending[1] .. "]" or ""))
            if not pending then failures[#failures + 1] = cellName(cell) .. ": " .. problem end
          else
            release_print("sweep cell passed: " .. cellName(cell))
            if pending then release_print("sweep: pending " .. cellName(cell) .. " passes (" .. pending[1] .. ")") end
          end
        end
        if block.release then block.release() end
        if letterbox then view:setDesignResolutionSize(design.width, design.height, policy) end
      end
    end
  end
  release_print(string.format("sweep: %d cells of %d ran here, %d failed; %d rows, %d scenes", ran, #cells, failed, #rows, #scenes))
  if #failures > 0 then error(#failures .. " failed:\n" .. table.concat(failures, "\n"), 0) end
end)
