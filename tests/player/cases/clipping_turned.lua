-- Clipping follows the transform: every class that clips keeps its children to its region as the
-- window shows it, also where that region is no upright box. Each kind of clip, holding green
-- over far more than its region, is shown in each context (upright; under a parent turned, skewed
-- or mirrored; through a tilted perspective user camera; in an auto-drawn render texture, turned;
-- in a transition's incoming scene held mid-run, turned), and the window is read inside the
-- region near its corners and outside it, where the upright box around the region reaches.
local T = require "playertest"

local GREEN, BLACK = {0, 255, 0}, {0, 0, 0}
local USER1 = 2
local TABLE_CELL_SIZE, TABLE_CELL_AT, TABLE_CELLS = 6, 7, 8

local director = tv.Director:getInstance()
local scheduler = director:getScheduler()

-- The region: (0, 0) to (W, H) of the clip's own space.
local W, H = 160, 100

local function green(x, y, w, h)
  local l = tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, w, h)
  l:setPosition(x, y)
  return l
end

-- Green over the region and 60 points beyond it on every side, in the space of `into`.
local function fill(into)
  into:addChild(green(-60, -60, W + 120, H + 120))
end

local function layout(clippingType)
  return function()
    local l = tvui.Layout:create()
    l:setAnchorPoint({x = 0, y = 0})
    l:setContentSize({width = W, height = H})
    l:setClippingEnabled(true)
    l:setClippingType(clippingType)
    fill(l)
    return l
  end
end

-- Each kind makes a clip of the region, its content filled.
local KINDS = {
  {"tv.ClippingRectangleNode", function()
    local clip = tv.ClippingRectangleNode:create({x = 0, y = 0, width = W, height = H})
    fill(clip)
    return clip
  end},
  {"tvui.Layout (scissor)", layout(1)},
  {"tvui.Layout (stencil)", layout(0)},
  {"tvui.ScrollView", function()
    local view = tvui.ScrollView:create()
    view:setAnchorPoint({x = 0, y = 0})
    view:setContentSize({width = W, height = H})
    view:setInnerContainerSize({width = W, height = H})
    fill(view)
    return view
  end},
  {"tvui.ListView", function()
    local list = tvui.ListView:create()
    list:setAnchorPoint({x = 0, y = 0})
    list:setContentSize({width = W, height = H})
    list:setDirection(1)  -- vertical
    -- An item the width of the list, its green reaching beyond both sides.
    local item = tvui.Layout:create()
    item:setContentSize({width = W, height = H})
    item:addChild(green(-60, -60, W + 120, H + 120))
    list:pushBackCustomItem(item)
    return list
  end},
  {"tvui.PageView", function()
    local pages = tvui.PageView:create()
    pages:setAnchorPoint({x = 0, y = 0})
    pages:setContentSize({width = W, height = H})
    local page = tvui.Layout:create()
    page:setContentSize({width = W, height = H})
    fill(page)
    pages:addPage(page)
    return pages
  end},
  {"tv.ScrollView", function()
    local container = tv.Node:create()
    container:setContentSize({width = W, height = H})
    fill(container)
    return tv.ScrollView:create({width = W, height = H}, container)
  end},
  {"tv.TableView", function()
    local view = tv.TableView:create({width = W, height = H})
    view:setVerticalFillOrder(0)  -- top down
    -- Rows of 20 reaching 60 beyond the sides, more of them than the view holds.
    view:registerScriptHandler(function() return W, 20 end, TABLE_CELL_SIZE)
    view:registerScriptHandler(function(t)
      local cell = t:dequeueCell() or tv.TableViewCell:create()
      cell:removeAllChildren()
      cell:addChild(green(-60, 0, W + 120, 20))
      return cell
    end, TABLE_CELL_AT)
    view:registerScriptHandler(function() return 8 end, TABLE_CELLS)
    view:setDelegate()
    view:reloadData()
    return view
  end},
}

-- Points of the region's space: inside it, 14 points in from its corners and at its middle;
-- outside it, beyond the middles of its sides and past its corners along its sides.
local INSIDE = {{W / 2, H / 2}, {14, 14}, {W - 14, 14}, {14, H - 14}, {W - 14, H - 14}}
local OUTSIDE = {{W / 2, -16}, {W / 2, H + 16}, {-16, H / 2}, {W + 16, H / 2}, {-30, H - 12}, {W + 30, 12},
                 {12, H + 30}, {W - 12, -30}}

-- A holder at its parent's (x, y) posed as the context says, and the clip of the kind in it,
-- its region's middle at the holder's origin.
local function held(kind, x, y, pose)
  local holder = tv.Node:create()
  holder:setPosition(x, y)
  if pose then pose(holder) end
  local clip = kind[2]()
  clip:setPosition(-W / 2, -H / 2)
  holder:addChild(clip)
  return holder, clip
end

local function turned(holder) holder:setRotation(30) end

-- Each context shows the kind and gives the design point of the window that shows a point of
-- the region, and a clean-up (when it needs one).
local CONTEXTS = {
  {"upright", function(kind)
    local scene = tv.Scene:create()
    local holder, clip = held(kind, 240, 160)
    scene:addChild(holder)
    T.show(scene)
    return function(p) return clip:convertToWorldSpace({x = p[1], y = p[2]}) end
  end},
  {"under a turned parent", function(kind)
    local scene = tv.Scene:create()
    local holder, clip = held(kind, 240, 160, turned)
    scene:addChild(holder)
    T.show(scene)
    return function(p) return clip:convertToWorldSpace({x = p[1], y = p[2]}) end
  end},
  {"under a skewed parent", function(kind)
    local scene = tv.Scene:create()
    local holder, clip = held(kind, 240, 160, function(h) h:setSkewX(25) end)
    scene:addChild(holder)
    T.show(scene)
    return function(p) return clip:convertToWorldSpace({x = p[1], y = p[2]}) end
  end},
  {"under a parent mirrored and turned", function(kind)
    local scene = tv.Scene:create()
    local holder, clip = held(kind, 240, 160, function(h)
      h:setScaleX(-1)
      h:setRotation(-20)
    end)
    scene:addChild(holder)
    T.show(scene)
    return function(p) return clip:convertToWorldSpace({x = p[1], y = p[2]}) end
  end},
  -- Looking at the plane from below and in front: the region shows as a trapezoid.
  {"through a tilted perspective camera", function(kind)
    local scene = tv.Scene:create()
    local camera = tv.Camera:createPerspective(60, 480 / 320, 1, 2000)
    camera:setPosition3D({x = 240, y = -20, z = 110})
    camera:lookAt({x = 240, y = 160, z = 0}, {x = 0, y = 1, z = 0})
    T.userCamera(scene, camera)
    local holder, clip = held(kind, 240, 160)
    scene:addChild(holder)
    holder:setCameraMask(USER1, true)
    T.show(scene)
    return function(p)
      local world = clip:convertToWorldSpace({x = p[1], y = p[2]})
      return camera:projectGL({x = world.x, y = world.y, z = 0})
    end
  end},
  -- The holder stands off the target's middle; the target's sprite shows it where it would
  -- stand as a plain child.
  {"in an auto-drawn render texture, turned", function(kind)
    local scene = tv.Scene:create()
    local target = tv.RenderTexture:create(440, 300, 2 --[[RGBA8888]], 0x88F0 --[[depth and stencil]])
    target:setAutoDraw(true)
    target:setClearFlags(0x4500)  -- colour, depth and stencil
    target:setClearColor({r = 0, g = 0, b = 0, a = 0})
    target:setPosition(240, 160)
    scene:addChild(target)
    local holder, clip = held(kind, 10, -5, turned)
    target:addChild(holder)
    T.show(scene)
    return function(p) return clip:convertToWorldSpace({x = p[1], y = p[2]}) end
  end},
  {"in a transition's incoming scene, turned", function(kind)
    T.show(tv.Scene:create())
    local incoming = tv.Scene:create()
    local holder, clip = held(kind, 360, 160, turned)
    incoming:addChild(holder)
    -- Held where the scene has come about half way, at a whole point.
    scheduler:setTimeScale(0.1)
    local transition = tv.TransitionMoveInL:create(1, incoming)
    director:replaceScene(transition)
    T.waitUntil(function()
      return director:getRunningScene() == transition and incoming:getPositionX() > -300 and incoming:getPositionX() < -120
    end, kind[1] .. ": the transition under way", 3000)
    scheduler:setTimeScale(0)
    incoming:pause()
    incoming:setPositionX(math.floor(incoming:getPositionX() + 0.5))
    T.frames(2)
    return function(p) return clip:convertToWorldSpace({x = p[1], y = p[2]}) end, function()
      incoming:resume()
      scheduler:setTimeScale(1)
      T.waitUntil(function() return director:getRunningScene() == incoming end, kind[1] .. ": the transition's end", 600)
    end
  end},
}

T.run(function()
  local failures = {}
  for _, context in ipairs(CONTEXTS) do
    for _, kind in ipairs(KINDS) do
      local shown, done = context[2](kind)
      T.frames(2)
      local wrong = {}
      for _, set in ipairs({{INSIDE, GREEN}, {OUTSIDE, BLACK}}) do
        for _, p in ipairs(set[1]) do
          local at = shown(p)
          if at.x > 2 and at.x < 478 and at.y > 2 and at.y < 318 then
            local c = T.pixelAt(at.x, at.y)
            local want = set[2]
            if math.abs(c[1] - want[1]) > 40 or math.abs(c[2] - want[2]) > 40 or math.abs(c[3] - want[3]) > 40 then
              wrong[#wrong + 1] = string.format("(%g, %g) at (%d, %d) is %d,%d,%d", p[1], p[2], at.x, at.y, c[1], c[2], c[3])
            end
          end
        end
      end
      if #wrong > 0 then failures[#failures + 1] = kind[1] .. ", " .. context[1] .. ": " .. table.concat(wrong, "; ") end
      if done then done() end
    end
  end
  if #failures > 0 then error(#failures .. " failed:\n" .. table.concat(failures, "\n"), 0) end
end)
