-- The game the runtime starts for the IDE: it requires a module the IDE pushed and says what it
-- found, on a green scene.
local ok, text = pcall(require, "res.pushed")
pushedText = ok and text or "not found"
local scene = tv.Scene:create()
scene:addChild(tv.LayerColor:create({r = 0, g = 160, b = 0, a = 255}))
tv.Director:getInstance():replaceScene(scene)
