-- A widget's colour and opacity reach what it draws, as a sprite's do: setColor multiplies every
-- pixel it draws by the colour and setOpacity fades them, for every widget class, the
-- extension's controls and menu items, pictures, labels, backgrounds and the children it holds
-- alike. Each widget is drawn plainly, then tinted and compared pixel by pixel with the plain
-- picture times the colour, then faded to half over black: its ink about half as bright as it
-- was (each part fades on its own, so where parts overlap the lower one shows through the upper
-- one).
local T = require "playertest"

local WHITE = "res/studio/white.png"
local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local TINT = {255, 128, 64}
local X, Y, W, H = 240, 160, 160, 100

local function grab()
  local px, py = T.pointToPixel(X - W / 2, Y - H / 2)
  return T.region(math.floor(px + 0.5), math.floor(py + 0.5), W, H)
end

-- How many inked pixels of the plain picture do not show as `factor` (per channel, 0 to 1) of
-- themselves; how many are inked; and the brightness of the inked pixels against what it was.
local function unlike(plain, got, factor)
  local bad, ink, was, is = 0, 0, 0, 0
  for i = 1, #plain, 4 do
    if plain[i] > 24 or plain[i + 1] > 24 or plain[i + 2] > 24 then
      ink = ink + 1
      for c = 0, 2 do
        if math.abs(got[i + c] - plain[i + c] * factor[c + 1]) > 14 then
          bad = bad + 1
          break
        end
      end
      for c = 0, 2 do
        was, is = was + plain[i + c], is + got[i + c]
      end
    end
  end
  return bad, ink, is / math.max(1, was)
end

local function layout(kind)
  local l = kind:create()
  l:setContentSize({width = 120, height = 80})
  l:setBackGroundColorType(1)
  l:setBackGroundColor({r = 255, g = 255, b = 255})
  return l
end

local widgets = {
  {"tvui.Widget holding a child", function()
     local w = tvui.Widget:create()
     w:addChild(T.rect({255, 255, 255}, -30, -20, 60, 40))
     return w
   end},
  {"tvui.Button", function()
     local b = tvui.Button:create(WHITE)
     b:setScale9Enabled(true)
     b:setContentSize({width = 100, height = 50})
     b:setTitleFontName(DEJAVU)
     b:setTitleFontSize(20)
     b:setTitleColor({r = 0, g = 0, b = 255})
     b:setTitleText("Ok")
     return b
   end},
  {"tvui.ImageView", function()
     local i = tvui.ImageView:create("res/quad.png")
     i:setScale(2)
     return i
   end},
  {"tvui.CheckBox", function()
     local c = tvui.CheckBox:create(WHITE, WHITE, "res/widgets/cross.png", WHITE, "res/widgets/cross.png")
     c:setScale(4)
     return c
   end},
  {"tvui.RadioButton", function()
     local r = tvui.RadioButton:create(WHITE, WHITE, "res/widgets/cross.png", WHITE, "res/widgets/cross.png")
     r:setScale(4)
     return r
   end},
  {"tvui.Slider", function()
     local s = tvui.Slider:create("res/widgets/bar.png", "res/widgets/ball.png")
     s:loadProgressBarTexture("res/widgets/fill.png")
     s:setPercent(50)
     return s
   end},
  {"tvui.LoadingBar", function() return tvui.LoadingBar:create("res/widgets/fill.png", 70) end},
  {"tvui.Text", function() return tvui.Text:create("Ab", DEJAVU, 40) end},
  {"tvui.TextBMFont", function() return tvui.TextBMFont:create("AB", "res/studio/font.fnt") end},
  {"tvui.TextAtlas", function() return tvui.TextAtlas:create("120", "res/studio/glyphs.png", 16, 16, "0") end},
  {"tvui.RichText", function()
     local rich = tvui.RichText:create()
     rich:pushBackElement(tvui.RichElementText:create(1, {r = 255, g = 255, b = 255}, 255, "Ab", DEJAVU, 30))
     rich:pushBackElement(tvui.RichElementImage:create(2, {r = 255, g = 255, b = 255}, 255, WHITE))
     return rich
   end},
  {"tvui.Layout with a background", function() return layout(tvui.Layout) end},
  {"tvui.ScrollView", function()
     local view = layout(tvui.ScrollView)
     view:addChild(T.rect({255, 255, 0}, 10, 10, 40, 40))
     return view
   end},
  {"tvui.TextField", function()
     local field = tvui.TextField:create("", DEJAVU, 30)
     field:setString("Ab")
     return field
   end},
  -- The extension's controls, to a game widgets too. (A colour picker's setColor picks the
  -- colour it shows.)
  {"tv.ControlButton", function()
     local b = tv.ControlButton:create(tv.Label:createWithTTF("Ok", DEJAVU, 30), tvui.Scale9Sprite:create(WHITE))
     b:setPreferredSize({width = 100, height = 50})
     b:setTitleColorForState({r = 0, g = 0, b = 255}, 1)
     return b
   end},
  {"tv.ControlSlider", function()
     local s = tv.ControlSlider:create("res/widgets/bar.png", "res/widgets/fill.png", "res/widgets/ball.png")
     s:setValue(0.5)
     return s
   end},
  {"tv.ControlSwitch", function()
     local s = tv.ControlSwitch:create(tv.Sprite:create("res/widgets/box.png"), tv.Sprite:create(WHITE),
                                       tv.Sprite:create("res/widgets/pressed.png"), tv.Sprite:create("res/widgets/ball.png"))
     s:setScale(2)
     return s
   end},
  {"tv.ControlStepper", function()
     return tv.ControlStepper:create(tv.Sprite:create("res/widgets/disc.png"), tv.Sprite:create("res/widgets/disc.png"))
   end},
  -- Menu items, each made as a script makes it.
  {"tv.MenuItemImage", function()
     local item = tv.MenuItemImage:create("res/widgets/normal.png", "res/widgets/pressed.png")
     item:setScale(3)
     return item
   end},
  {"tv.MenuItemToggle", function()
     local item = tv.MenuItemSprite:create(tv.Sprite:create(WHITE), tv.Sprite:create(WHITE))
     item:setScale(4)
     return tv.MenuItemToggle:create(item)
   end},
  {"tv.ControlPotentiometer", function()
     local p = tv.ControlPotentiometer:create("res/widgets/disc.png", "res/widgets/disc.png", "res/widgets/ball.png")
     p:setValue(0.5)
     p:setScale(1.5)
     return p
   end},
  {"tv.Control holding a sprite", function()
     local control = tv.Control:create()
     control:setContentSize({width = 120, height = 80})
     local sprite = tv.Sprite:create("res/widgets/normal.png")
     sprite:setPosition(60, 40)
     sprite:setScale(3)
     control:addChild(sprite)
     return control
   end},
  {"tvui.HBox with a background", function() return layout(tvui.HBox) end},
  {"tvui.VBox with a background", function() return layout(tvui.VBox) end},
  {"tvui.RelativeBox with a background", function() return layout(tvui.RelativeBox) end},
  {"tvui.ListView with an item", function()
     local list = layout(tvui.ListView)
     list:pushBackCustomItem(layout(tvui.Layout))
     return list
   end},
  {"tvui.PageView with a page", function()
     local pages = layout(tvui.PageView)
     pages:addPage(layout(tvui.Layout))
     return pages
   end},
  {"tvui.RadioButtonGroup holding its button", function()
     local group = tvui.RadioButtonGroup:create()
     local button = tvui.RadioButton:create(WHITE, WHITE, "res/widgets/cross.png", WHITE, "res/widgets/cross.png")
     button:setScale(4)
     group:addChild(button)
     group:addRadioButton(button)
     return group
   end},
  {"tvui.EditBox", function()
     local box = tvui.EditBox:create({width = 120, height = 60}, "res/widgets/normal.png")
     box:setText("Ab")
     return box
   end},
  {"tv.MenuItemSprite", function()
     local item = tv.MenuItemSprite:create(tv.Sprite:create("res/widgets/normal.png"), tv.Sprite:create(WHITE))
     item:setScale(3)
     return item
   end},
  {"tv.MenuItemLabel", function() return tv.MenuItemLabel:create(tv.Label:createWithTTF("Ab", DEJAVU, 40)) end},
  {"tv.MenuItemFont", function()
     local item = tv.MenuItemFont:create("Ab")
     item:setFontNameObj(DEJAVU)
     item:setFontSizeObj(40)
     return item
   end},
  {"tv.MenuItemAtlasFont", function()
     local item = tv.MenuItemAtlasFont:new()
     item:initWithString("120", "res/studio/glyphs.png", 16, 16, 48, function() end)
     item:setScale(2)
     return item
   end},
}

-- Every class under the widget, control and menu item bases has a row (named by the class first)
-- or a reason here.
local REASONS = {
  ["tvui.AbstractCheckButton"] = "made only as tvui.CheckBox or tvui.RadioButton, both rows",
  ["tv.ControlColourPicker"] = "its setColor picks the colour it shows",
  ["tv.ControlHuePicker"] = "shows its parts on the node it was made for, which the game tints",
  ["tv.ControlSaturationBrightnessPicker"] = "shows its parts on the node it was made for, which the game tints",
  ["tv.MenuItem"] = "draws nothing of its own; every item class that shows something is a row",
}

T.run(function()
  local rowed = {}
  for _, row in ipairs(widgets) do rowed[row[1]:match("^%S+")] = true end
  for _, base in ipairs({"tvui.Widget", "tv.Control", "tv.MenuItem"}) do
    for name in pairs(T.classesUnder(base)) do
      T.check(rowed[name] or REASONS[name], name .. ": no row, and no reason says why it is not tinted")
    end
  end
  for _, row in ipairs(widgets) do
    local scene = tv.Scene:create()
    local widget = row[2]()
    widget:setPosition(X, Y)
    if widget:getAnchorPoint().x == 0 then widget:setPosition(X - 60, Y - 40) end
    scene:addChild(widget)
    T.show(scene)
    T.frames(2)
    local plain = grab()
    widget:setColor({r = TINT[1], g = TINT[2], b = TINT[3]})
    T.frames(2)
    local bad, ink = unlike(plain, grab(), {TINT[1] / 255, TINT[2] / 255, TINT[3] / 255})
    T.check(ink > 50, row[1] .. ": draws")
    T.check(bad <= 4 + ink * 0.02, string.format("%s tinted: %d of its %d inked pixels are not", row[1], bad, ink))
    widget:setColor({r = 255, g = 255, b = 255})
    widget:setOpacity(128)
    T.frames(2)
    local _, _, brightness = unlike(plain, grab(), {1, 1, 1})
    T.check(brightness > 0.4 and brightness < 0.8, string.format("%s faded: the ink %.2f as bright", row[1], brightness))
  end
end)
