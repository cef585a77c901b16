-- What scripts set shows: menu items redraw their text and frames, widgets mirror, the
-- director's stats overlay, blending and depth switches, a render texture's virtual viewport, a
-- sprite's debug outline, a streak's fast mode, and textures and draw nodes drawn by hand into a
-- render texture.
local T = require "playertest"

local function lit(p) return p[1] + p[2] + p[3] > 60 end

T.run(function()
  local director = tv.Director:getInstance()
  local scene = tv.Scene:create()
  director:runWithScene(scene)
  T.frames(1)

  -- A font item redraws its text and size: ink beyond the old one-letter label, then taller.
  local item = tv.MenuItemFont:create("i")
  item:setAnchorPoint({x = 0, y = 0})
  local menu = tv.Menu:create()
  menu:setPosition(0, 0)
  menu:addChild(item)
  item:setPosition(20, 270)
  scene:addChild(menu)
  T.frames(2)
  T.eq((T.inkAt(45, 265, 100, 40)), 0, "nothing right of the one-letter label")
  item:setString("WWWWW")
  T.frames(2)
  T.check(T.inkAt(45, 265, 100, 40) > 50, "the new text drawn")
  local before = T.inkAt(20, 300, 200, 20)
  item:setFontSizeObj(48)
  T.frames(2)
  local large = T.inkAt(20, 300, 200, 20)
  T.check(large > before + 50, "the larger size drawn higher")
  item:setFontSizeObj(-3)
  T.frames(2)
  T.eq(T.inkAt(20, 300, 200, 20), large, "a size below zero is refused: the text as it was")
  menu:removeFromParent()

  -- An image item shows the frame it is given for its normal state.
  local imageItem = tv.MenuItemImage:create("res/widgets/normal.png", "res/widgets/pressed.png")
  local imageMenu = tv.Menu:create(imageItem)
  imageMenu:setPosition(240, 160)
  scene:addChild(imageMenu)
  T.frames(2)
  T.expectAt({{240, 160, {0, 0, 200}, "the normal image"}}, 12, "image item")
  local red = tv.Sprite:create("res/widgets/pressed.png"):getSpriteFrame()
  imageItem:setNormalSpriteFrame(red)
  imageItem:setNormalSpriteFrame(nil)
  T.frames(2)
  T.expectAt({{240, 160, {200, 0, 0}, "the new normal frame"}}, 12, "image item")
  imageMenu:removeFromParent()

  -- A widget mirrors its picture: red on the left, then blue.
  local image = tvui.ImageView:create("res/flip.png")
  image:setScale(4)
  image:setPosition(240, 160)
  scene:addChild(image)
  T.frames(2)
  T.expectAt({{220, 160, {255, 0, 0}}, {260, 160, {0, 0, 255}}}, 12, "unflipped")
  image:setFlippedX(true)
  T.frames(2)
  T.expectAt({{220, 160, {0, 0, 255}}, {260, 160, {255, 0, 0}}}, 12, "flipped across")
  image:removeFromParent()

  -- The stats overlay: text in the bottom left corner while it shows.
  T.eq((T.inkAt(0, 0, 120, 45)), 0, "a bare corner")
  director:setDisplayStats(true)
  T.frames(3)
  T.check(T.inkAt(0, 0, 120, 45) > 40, "the stats in the corner")
  T.eq((T.inkAt(0, 60, 120, 60)), 0, "and only there")
  director:setDisplayStats(false)
  T.frames(2)
  T.eq((T.inkAt(0, 0, 120, 45)), 0, "gone again")

  -- Blending off: a half-transparent white draws as it is, grey, not over the green below it.
  local green = T.rect({0, 255, 0}, 200, 120, 80, 80)
  scene:addChild(green)
  local half = tv.Sprite:create("res/half.png")
  half:setScale(4)
  half:setPosition(240, 160)
  scene:addChild(half)
  T.frames(2)
  local p = T.pixelAt(240, 160)
  T.check(p[2] - p[1] > 100, "half white over green: " .. p[1] .. "," .. p[2])
  director:setAlphaBlending(false)
  T.frames(2)
  p = T.pixelAt(240, 160)
  T.check(math.abs(p[2] - p[1]) < 20, "unblended: grey or white, no green: " .. p[1] .. "," .. p[2])
  director:setAlphaBlending(true)
  half:removeFromParent()
  green:removeFromParent()

  -- Depth test: a red square nearer the eye, drawn first, stays over a later blue one.
  local near = tv.Sprite:create("res/widgets/pressed.png")
  near:setPosition(240, 160)
  near:setPositionZ(20)
  local far = tv.Sprite:create("res/widgets/normal.png")
  far:setScale(3)
  far:setPosition(240, 160)
  scene:addChild(near)
  scene:addChild(far)
  T.frames(2)
  T.expectAt({{240, 160, {0, 0, 200}, "the later one on top"}}, 12, "without depth test")
  director:setDepthTest(true)
  T.frames(2)
  T.expectAt({{240, 160, {200, 0, 0}, "the nearer one on top"}}, 12, "with depth test")
  director:setDepthTest(false)
  near:removeFromParent()
  far:removeFromParent()

  -- A sprite's debug outline: white on its edge.
  local outlined = tv.Sprite:create("res/widgets/pressed.png")
  outlined:setScale(4)
  outlined:setPosition(240, 160)  -- from x 200 to 280
  scene:addChild(outlined)
  T.frames(2)
  T.expectAt({{201, 160, {200, 0, 0}, "the red edge"}}, 12, "no outline")
  outlined:debugDraw(true)
  T.frames(2)
  local edge = T.pixelAt(201, 160)
  T.check(edge[2] > 150 and edge[3] > 150, "white on the edge")
  outlined:removeFromParent()

  -- A streak turning a corner: bisected at the corner it reaches out past the turn; in fast
  -- mode each point keeps the width of its incoming segment.
  local function corner(fast)
    local streak = tv.MotionStreak:create(10, 1, 40, {r = 255, g = 255, b = 255}, "res/widgets/fill.png")
    streak:setFastMode(fast)
    scene:addChild(streak)
    for _, p in ipairs({{100, 100}, {200, 100}, {200, 200}}) do
      streak:setPosition(p[1], p[2])
      T.frames(1)
    end
    T.frames(1)
    local ink = lit(T.pixelAt(212, 95))
    streak:removeFromParent()
    return ink
  end
  T.eq(corner(false), true, "a bisected corner")
  T.eq(corner(true), false, "a fast corner")

  -- A render texture as a window onto a larger screen: it shows the part from (200, 0) on.
  local target = tv.RenderTexture:create(100, 100)
  target:setVirtualViewport({x = 200, y = 0}, {x = 0, y = 0, width = 480, height = 320},
                            {x = 0, y = 0, width = 480, height = 320})
  target:setVirtualViewport({x = 0, y = 0}, {x = 0, y = 0, width = 0, height = 0}, {x = 0, y = 0, width = 0 / 0, height = 1})
  local dot = tv.Sprite:create("res/widgets/pressed.png")
  dot:setPosition(250, 50)
  dot:retain()
  -- A texture drawn by hand at (210, 60) of that screen: with maxS halved, its left half only
  -- over the whole 20 x 10.
  local texture = tv.Director:getInstance():getTextureCache():addImage("res/flip.png")
  texture:setMaxS(texture:getMaxS() / 2)
  -- A draw node drawn by hand, moved up by 30.
  local shapes = tv.DrawNode:create()
  shapes:drawSolidRect({x = 270, y = 10}, {x = 290, y = 20}, {r = 0, g = 1, b = 0, a = 1})
  shapes:retain()
  target:beginWithClear(0, 0, 0, 1)
  dot:visit()
  texture:drawAtPoint({x = 210, y = 60})
  shapes:onDraw({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 30, 0, 1}, 0)
  target:endToLua()
  dot:release()
  shapes:release()
  target:setPosition(100, 200)  -- the texture spans (50, 150) to (150, 250)
  scene:addChild(target)
  T.frames(2)
  T.expectAt({{100, 200, {200, 0, 0}, "the square at (250, 50) in the middle of the target"},
              {65, 165, {0, 0, 0}, "nothing where (215, 15) is"},
              {62, 215, {255, 0, 0}, "the texture's left half"},
              {75, 215, {255, 0, 0}, "stretched over its whole width"},
              {130, 195, {0, 255, 0}, "the draw node 30 higher"}}, 16, "drawn into the render texture")
  target:removeFromParent()
end)
