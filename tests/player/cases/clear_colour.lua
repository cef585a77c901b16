-- The window shows what the frame drew: a GL node filling the window with one colour is read
-- back from the frame buffer, and the next frame's change shows in the next read.
local T = require "playertest"

T.run(function()
  local scene = tv.Scene:create()
  local colour = {0.2, 0.6, 0.4}
  local node = tv.GLNode:create()
  node:registerScriptDrawHandler(function()
    gl.clearColor(colour[1], colour[2], colour[3], 1)
    gl.clear(0x4000)
  end)
  scene:addChild(node)
  tv.Director:getInstance():runWithScene(scene)
  T.frames(2)
  local w, h = T.frameSize()
  T.expectColor(T.pixel(w / 2, h / 2), {51, 153, 102}, 2, "centre")
  colour = {1, 0, 0}
  T.frames(1)
  T.expectColor(T.pixel(1, 1), {255, 0, 0}, 2, "corner after the change")
end)
