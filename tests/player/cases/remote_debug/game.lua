-- The game the remote-debug runtime starts: a green scene with a white square of 100 points that
-- counts its frames, and a call that paints it in another colour.
local scene = tv.Scene:create()
local background = tv.LayerColor:create({r = 0, g = 160, b = 0, a = 255})
scene:addChild(background)
local square = tv.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 100, 100)
square:setPosition(30, 30)
scene:addChild(square)

ticks = 0

function paint(r, g, b)
  background:setColor({r = r, g = g, b = b})
end

scene:scheduleUpdateWithPriorityLua(function()
  ticks = ticks + 1 -- @tick
end, 0)

tv.Director:getInstance():replaceScene(scene)
