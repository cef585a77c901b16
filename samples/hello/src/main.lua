-- The bundled sample game: a scene with a few nodes that keeps running until the window closes.
release_print("Tavik sample: starting")

local director = tv.Director:getInstance()
local size = director:getWinSize()
release_print(string.format("Tavik sample: window of %d x %d design points", size.width, size.height))

-- A root node with three children spread across the window.
local function buildNodes(parent)
  local root = tv.Node:create()
  root:setName("root")
  parent:addChild(root)
  for i = 1, 3 do
    local child = tv.Node:create()
    child:setName("node" .. i)
    child:setPosition(size.width * i / 4, size.height / 2)
    root:addChild(child, i)
  end
  release_print(string.format("Tavik sample: %d nodes under the root", root:getChildrenCount()))
  return root
end

-- Classes arrive in the Lua state as their bindings are built; the sample uses what is there.
local scene = tv.Scene and tv.Scene.create and tv.Scene:create()
if scene and tolua.type(scene) == "tv.Scene" then
  buildNodes(scene)
  director:runWithScene(scene)
  release_print("Tavik sample: the scene runs")
else
  buildNodes(tv.Node:create())
  release_print("Tavik sample: no scene class bound yet; the player runs without a scene")
end
