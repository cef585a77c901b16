-- Colour and gradient layers, the drawing order (local and global z), visibility, and opacity
-- and colour handed down to children, as the window shows them.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}

local rect = T.rect

T.run(function()
  local scenes = {
    {"a colour layer fills its rectangle", function(scene)
      scene:addChild(rect(RED, 20, 30, 100, 50))
    end, {{21, 31, RED}, {119, 79, RED}, {121, 50, BLACK}, {60, 81, BLACK}}},

    {"its colour's alpha blends it over what lies below", function(scene)
      scene:addChild(rect(WHITE, 0, 0, 100, 100))
      scene:addChild(rect({0, 0, 255, 128}, 50, 0, 100, 100))
    end, {{25, 50, WHITE}, {75, 50, {127, 127, 255}}, {125, 50, {0, 0, 128}}}},

    {"a gradient runs from the start colour at the top to the end colour at the bottom", function(scene)
      local layer = tv.LayerGradient:create({r = 255, g = 0, b = 0, a = 255}, {r = 0, g = 0, b = 255, a = 255})
      layer:setContentSize({width = 100, height = 200})
      scene:addChild(layer)
    end, {{50, 199, RED}, {50, 100, {128, 0, 128}}, {50, 0, BLUE}, {101, 100, BLACK}}},

    {"along another vector", function(scene)
      local layer = tv.LayerGradient:create({r = 255, g = 255, b = 255, a = 255}, {r = 0, g = 0, b = 0, a = 255},
                                            {x = 1, y = 0})
      layer:setContentSize({width = 200, height = 100})
      scene:addChild(layer)
    end, {{0, 50, WHITE}, {100, 50, {128, 128, 128}}, {199, 50, BLACK}}},

    {"later siblings and higher local z draw on top", function(scene)
      local low = rect(RED, 0, 0, 100, 100)
      scene:addChild(rect(GREEN, 50, 0, 100, 100), 1)
      scene:addChild(low, 0)
      scene:addChild(rect(BLUE, 100, 0, 100, 100), 1)
    end, {{25, 50, RED}, {75, 50, GREEN}, {125, 50, BLUE}}},

    {"a child of negative z draws below its parent", function(scene)
      local parent = rect(RED, 0, 0, 100, 100)
      parent:addChild(rect(GREEN, 50, 0, 100, 100), -1)
      parent:addChild(rect(BLUE, 50, 50, 100, 100), 1)
      scene:addChild(parent)
    end, {{75, 25, RED}, {125, 25, GREEN}, {75, 75, BLUE}}},

    {"a higher global z draws on top whatever the tree says", function(scene)
      local top = rect(RED, 0, 0, 100, 100)
      top:setGlobalZOrder(1)
      scene:addChild(top)
      scene:addChild(rect(GREEN, 50, 0, 100, 100), 5)
      local bottom = rect(BLUE, 80, 0, 100, 100)
      bottom:setGlobalZOrder(-1)
      scene:addChild(bottom, 9)
    end, {{75, 50, RED}, {120, 50, GREEN}, {170, 50, BLUE}}},

    {"an invisible node hides its subtree", function(scene)
      local parent = rect(RED, 0, 0, 100, 100)
      parent:addChild(rect(GREEN, 110, 0, 50, 50))
      parent:setVisible(false)
      scene:addChild(parent)
      scene:addChild(rect(BLUE, 200, 0, 50, 50))
    end, {{50, 50, BLACK}, {130, 20, BLACK}, {220, 20, BLUE}}},

    {"opacity handed down when cascading", function(scene)
      local cascading = tv.Node:create()
      cascading:setCascadeOpacityEnabled(true)
      cascading:setOpacity(128)
      cascading:addChild(rect(WHITE, 0, 0, 50, 50))
      local sprite = tv.Sprite:create("res/quad.png")
      sprite:setPosition(100, 30)
      cascading:addChild(sprite)
      local plain = tv.Node:create()
      plain:setOpacity(128)
      plain:addChild(rect(WHITE, 150, 0, 50, 50))
      scene:addChild(cascading)
      scene:addChild(plain)
    end, {{25, 25, {128, 128, 128}}, {92, 38, {128, 0, 0}}, {175, 25, WHITE}}},

    {"colour handed down when cascading", function(scene)
      local cascading = tv.Node:create()
      cascading:setCascadeColorEnabled(true)
      cascading:setColor({r = 255, g = 0, b = 0})
      local sprite = tv.Sprite:create("res/quad.png")
      sprite:setPosition(100, 30)
      cascading:addChild(sprite)
      scene:addChild(cascading)
      local tinted = tv.Sprite:create("res/quad.png")
      tinted:setPosition(200, 30)
      tinted:setColor({r = 0, g = 255, b = 0})
      scene:addChild(tinted)
    end, {{108, 22, RED}, {108, 38, BLACK}, {208, 22, GREEN}, {192, 38, BLACK}}},

    {"a sprite's blend function and opacity", function(scene)
      scene:addChild(rect(BLUE, 0, 0, 200, 50))
      local blended = tv.Sprite:create("res/half.png")
      blended:setScale(4)
      blended:setPosition(50, 25)
      scene:addChild(blended)
      local replacing = tv.Sprite:create("res/half.png")
      replacing:setScale(4)
      replacing:setPosition(150, 25)
      replacing:setBlendFunc({src = 1, dst = 0})  -- ONE, ZERO: the texel replaces what was there
      scene:addChild(replacing)
    end, {{50, 25, {128, 128, 255}}, {150, 25, WHITE}}},
  }
  for _, case in ipairs(scenes) do
    local scene = tv.Scene:create()
    case[2](scene)
    T.show(scene)
    T.expectAt(case[3], 3, case[1])
  end
end)
