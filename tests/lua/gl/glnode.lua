-- tv.GLNode: creation, the draw handler (its arguments, replacement, release) and drawing from it.
local t = require "testing"
local GL = require "gldefs"
luarun.fixture("gl")
luarun.fixture("engine")

local function message(name, position, found, expected)
  return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
                       name, position, found, expected)
end

-- Whether the registry still holds the function under some handler id.
local function stored(f)
  for _, g in pairs(debug.getregistry()["toluafix_refid_function_mapping"]) do
    if rawequal(f, g) then return true end
  end
  return false
end

t.case("create makes a tv.GLNode that is a tv.Node", function()
  local node = tv.GLNode:create()
  t.eq(tolua.type(node), "tv.GLNode", "type")
  node:setPosition(3, 4)
  t.eq(node:getPositionX(), 3, "a Node method")
  local parent = tv.Node:create()
  parent:addChild(node)
  local children = parent:getChildren()
  t.eq(#children, 1, "a parent lists it among its children")
  t.same(children[1], node, "as the same userdata")
  t.raises(message("create", 1, "[no object]", "tv.GLNode"), tv.GLNode.create)
  t.raises(message("create", 2, "number", "[no object]"), function() return tv.GLNode:create(1) end)
  luarun.drain()
end)

t.case("the handler gets the frame's transform as 16 numbers and the flags", function()
  local node = tv.GLNode:create()
  local calls = {}
  node:registerScriptDrawHandler(function(...)
    calls[#calls + 1] = {n = select("#", ...), ...}
    return "ignored"
  end)
  node:setPosition(5, 6)
  luarun.visit(node)
  node:setPosition(50, 60)  -- after the visit: this frame still draws at (5, 6)
  t.eq(#calls, 0, "nothing runs while visiting")
  t.eq(luarun.queued(), 1, "one command queued")
  luarun.render()
  t.eq(#calls, 1, "one call per render")
  local call = calls[1]
  t.eq(call.n, 2, "two arguments")
  local m = call[1]
  local keys = 0
  for _ in pairs(m) do keys = keys + 1 end
  t.eq(keys, 16, "keys in the transform table")
  t.eq(table.concat(m, ","), "1,0,0,0,0,1,0,0,0,0,1,0,5,6,0,1", "elements in storage order")
  t.eq(call[2], 3, "flags: transform and content size changed")
  luarun.visit(node)
  luarun.render()
  t.eq(calls[2][1][13] .. "," .. calls[2][1][14], "50,60", "the next frame's position")
  t.eq(calls[2][2], 1, "flags: only the transform changed")
  luarun.visit(node)
  luarun.render()
  t.eq(calls[3][2], 0, "flags: nothing changed")
  luarun.drain()
end)

t.case("without a handler the command is queued and runs nothing", function()
  local node = tv.GLNode:create()
  luarun.visit(node)
  t.eq(luarun.queued(), 1, "queued")
  luarun.render()
  t.eq(luarun.queued(), 0, "ran")
  luarun.drain()
end)

t.case("a second handler replaces and releases the first; unregistering releases it", function()
  local node = tv.GLNode:create()
  local log = {}
  local first = function() log[#log + 1] = "first" end
  local second = function() log[#log + 1] = "second" end
  t.eq(select("#", node:registerScriptDrawHandler(first)), 0, "no result")
  t.truthy(stored(first), "the first is stored")
  node:registerScriptDrawHandler(second)
  t.falsy(stored(first), "the first is released")
  luarun.visit(node)
  luarun.render()
  t.eq(table.concat(log, ","), "second", "only the second runs")
  t.eq(select("#", node:unregisterScriptDrawHandler()), 0, "no result")
  t.falsy(stored(second), "the second is released")
  luarun.visit(node)
  luarun.render()
  t.eq(table.concat(log, ","), "second", "nothing runs after unregistering")
  luarun.drain()
end)

t.case("the node's death releases its handler and drops its queued command", function()
  local called = false
  local handler = function() called = true end
  do
    local node = tv.GLNode:create()
    node:registerScriptDrawHandler(handler)
    luarun.visit(node)
  end
  luarun.drain()  -- nothing else holds the node
  t.falsy(stored(handler), "released with the node")
  t.eq(luarun.queued(), 0, "its command left the queue")
  luarun.render()
  t.falsy(called, "not called")
end)

t.case("commands run by global z order, and a failing handler does not stop the others", function()
  local parent = tv.Node:create()
  local log = {}
  for _, order in ipairs({{"a", 1}, {"b", -1}, {"c", 0}}) do
    local node = tv.GLNode:create()
    node:setGlobalZOrder(order[2])
    node:registerScriptDrawHandler(function()
      log[#log + 1] = order[1]
      if order[1] == "b" then error("handler fails") end
    end)
    parent:addChild(node)
  end
  luarun.visit(parent)
  luarun.render()
  t.eq(table.concat(log, ","), "b,c,a", "order")
  t.logged({"handler fails"}, "the failing handler's error")
  luarun.drain()
end)

t.case("argument checks and a missing self", function()
  local node = tv.GLNode:create()
  t.raises(message("registerScriptDrawHandler", 2, "nil", "value"), node.registerScriptDrawHandler, node, nil)
  t.raises(message("registerScriptDrawHandler", 2, "number", "[not function]"), node.registerScriptDrawHandler, node, 5)
  t.raises(message("registerScriptDrawHandler", 3, "number", "[no object]"),
           node.registerScriptDrawHandler, node, print, 1)
  t.raises(message("registerScriptDrawHandler", 1, "table", "tv.GLNode"), node.registerScriptDrawHandler, {}, print)
  t.raises("invalid 'self' in function 'registerScriptDrawHandler'", node.registerScriptDrawHandler, nil, print)
  t.raises(message("unregisterScriptDrawHandler", 2, "number", "[no object]"), node.unregisterScriptDrawHandler, node, 1)
  t.raises("invalid 'self' in function 'unregisterScriptDrawHandler'", node.unregisterScriptDrawHandler, nil)
  t.eq(select("#", node:setShaderProgram(nil)), 0, "a nil program is taken, nothing returned")
  t.raises(message("setShaderProgram", 3, "number", "[no object]"), node.setShaderProgram, node, nil, 1)
  t.raises(message("setShaderProgram", 2, "number", "tv.GLProgram"), node.setShaderProgram, node, 1)
  t.raises("invalid 'self' in function 'setShaderProgram'", node.setShaderProgram, nil, nil)
  luarun.drain()
end)

t.case("a handler draws at the node's place with gl and tv.DrawPrimitives", function()
  local size = luarun.glSize
  local framebuffer, texture = GL.offscreenTarget(size)
  gl.clearColor(0, 0, 0, 1)
  gl.clear(GL.COLOR_BUFFER_BIT)
  local node = tv.GLNode:create()
  node:setPosition(10, 20)
  node:registerScriptDrawHandler(function(transform)
    local x, y = transform[13], transform[14]
    tv.DrawPrimitives.drawSolidRect({x = x, y = y}, {x = x + 4, y = y + 4}, {r = 1, g = 1, b = 0, a = 1})
    gl.enable(GL.SCISSOR_TEST)
    gl.scissor(40, 40, 2, 2)
    gl.clearColor(0, 1, 1, 1)
    gl.clear(GL.COLOR_BUFFER_BIT)
    gl.disable(GL.SCISSOR_TEST)
  end)
  luarun.visit(node)
  t.eq(GL.rgba(12, 22), "0,0,0,255", "nothing drawn during the visit")
  luarun.render()
  t.eq(GL.rgba(12, 22), "255,255,0,255", "the rectangle at the node's position")
  t.eq(GL.rgba(41, 41), "0,255,255,255", "the gl calls")
  t.eq(GL.rgba(30, 30), "0,0,0,255", "elsewhere untouched")
  gl._bindFramebuffer(GL.FRAMEBUFFER, 0)
  gl._deleteFramebuffer(framebuffer)
  gl._deleteTexture(texture)
  gl.viewport(0, 0, size, size)
  luarun.drain()
end)
