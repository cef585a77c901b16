-- The game an IDE starts: a green scene with a white square of 100 points that counts its frames.
local scene = tv.Scene:create()
scene:addChild(tv.LayerColor:create({r = 0, g = 160, b = 0, a = 255}))
local square = tv.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 100, 100)
square:setPosition(30, 30)
scene:addChild(square)

ticks = 0
scene:scheduleUpdateWithPriorityLua(function() ticks = ticks + 1 end, 0)

tv.Director:getInstance():replaceScene(scene)
