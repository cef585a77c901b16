-- Text, atlas text, bitmap-font text and text fields: overloads, defaults, counts and the state
-- scripts read back.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("ui")

local function color(c)
  return c.r .. "," .. c.g .. "," .. c.b .. "," .. c.a
end

t.case("the text factories try the full form, then none, and report 0", function()
  local text = tvui.Text:create("hello", "Arial", 20)
  t.eq(tolua.type(text), "tvui.Text", "text")
  t.eq(text:getString() .. text:getFontName() .. text:getFontSize(), "helloArial20", "its state")
  t.raises(errors.count("overloaded", "tvui.Text:create", 2, 0),
           function() tvui.Text:create("hello", "Arial") end)
  t.raises(errors.count("overloaded", "tvui.Text:create", 3, 0),
           function() tvui.Text:create("hello", "Arial", "big") end)
  t.eq(tolua.type(tvui.TextAtlas:create("12", "digits.png", 10, 20, "0")), "tvui.TextAtlas", "atlas")
  t.raises(errors.count("overloaded", "tvui.TextAtlas:create", 4, 0),
           function() tvui.TextAtlas:create("12", "digits.png", 10, 20) end)
  t.eq(tolua.type(tvui.TextBMFont:create("hi", "font.fnt")), "tvui.TextBMFont", "bitmap font")
  t.raises(errors.count("overloaded", "tvui.TextBMFont:create", 1, 0),
           function() tvui.TextBMFont:create("hi") end)
  t.eq(tolua.type(tvui.TextField:create("name", "Arial", 20)), "tvui.TextField", "field")
  for _, class in ipairs({"Text", "TextAtlas", "TextBMFont", "TextField"}) do
    t.eq(tolua.type(tvui[class]:create()), "tvui." .. class, class .. " from nothing")
    t.eq(tolua.type(tvui[class]:createInstance()), "tvui." .. class, class .. " createInstance")
    t.eq(tolua.type(tvui[class]:new()), "tvui." .. class, class .. " new")
  end
  luarun.drain()
end)

t.case("text effects and their defaults", function()
  local text = tvui.Text:create("a", "Arial", 10)
  t.same(text:enableShadow(), text, "all three defaults")
  t.same(text:enableShadow({r = 1}), text, "a colour")
  t.same(text:enableShadow({r = 1}, {width = 1, height = 1}, 2), text, "everything")
  t.raises(errors.count("member", "tvui.Text:enableShadow", 4, 0),
           function() text:enableShadow({}, {}, 1, 1) end)
  t.raises(errors.invalid("lua_tavik_ui_Text_enableShadow"),
           function() text:enableShadow({}, 5) end)
  t.same(text:enableOutline({r = 1}), text, "outline of width 1")
  t.raises(errors.count("member", "tvui.Text:enableOutline", 0, 1),
           function() text:enableOutline() end)
  t.same(text:enableGlow({g = 1}), text, "glow")
  t.same(text:disableEffect(1), text, "one effect")
  t.same(text:disableEffect(), text, "every effect")
  t.raises(errors.count("member", "tvui.Text:disableEffect", 1, 0),
           function() text:disableEffect("outline") end)
  luarun.drain()
end)

t.case("text state: sizes, colours, alignment, type", function()
  local text = tvui.Text:create("abc", "Arial", 10)
  t.eq(text:setFontSize(12.75):getFontSize(), 12.75, "a text's font size is a number")
  t.eq(text:getStringLength(), 3, "length")
  t.eq(text:setString("h\195\169"):getStringLength(), 2, "length in characters")
  t.eq(color(text:setTextColor({r = 1, g = 2, b = 3}):getTextColor()), "1,2,3,255", "colour, opaque by default")
  t.eq(text:setTextHorizontalAlignment(2):getTextHorizontalAlignment(), 2, "horizontal")
  t.eq(text:setTextVerticalAlignment(1):getTextVerticalAlignment(), 1, "vertical")
  t.eq(text:getType(), 0, "a system font")
  t.eq(text:setTouchScaleChangeEnabled(true):isTouchScaleChangeEnabled(), true, "touch scale")
  local area = text:setTextAreaSize({width = 50, height = 20}):getTextAreaSize()
  t.eq(area.width .. "x" .. area.height, "50x20", "text area")
  t.eq(text:getContentSize().width, 50, "an ignoring text takes its area")
  t.truthy(text:getAutoRenderSize().width > 0, "the size the text needs")
  t.eq(text:init("x", "Arial", 5), true, "init")
  local copy = text:clone()
  t.eq(tolua.type(copy), "tvui.Text", "clone")
  t.eq(copy:getString() .. copy:getFontSize(), "x5", "clone state")
  luarun.drain()
end)

t.case("atlas and bitmap-font text", function()
  local atlas = tvui.TextAtlas:create("123", "digits.png", 10, 20, "0")
  t.eq(atlas:getString() .. atlas:getStringLength(), "1233", "string and length")
  local size = atlas:getContentSize()
  t.eq(size.width .. "x" .. size.height, "30x20", "one item per character")
  t.same(atlas:setProperty("45", "d.png", 8, 8, "0"), atlas, "setProperty")
  t.eq(atlas:getContentSize().width, 16, "the new items")
  t.same(atlas:adaptRenderers(), atlas, "adaptRenderers")
  t.raises(errors.count("member", "tvui.TextAtlas:setProperty", 4, 5),
           function() atlas:setProperty("1", "d.png", 8, 8) end)
  local label = tvui.TextBMFont:create("hi", "font.fnt")
  t.eq(label:setString("h\195\169y"):getString(), "h\195\169y", "string")
  t.eq(label:getStringLength(), 3, "length in characters")
  t.same(label:setFntFile("other.fnt"), label, "setFntFile")
  -- The fixture font's "A" is 10 wide, "B" 12, a space 5; its lines are 20 high.
  local font = "fixtures/sprites/font.fnt"
  local shown = tvui.TextBMFont:create("AB A", font)
  local size = shown:getContentSize()
  t.eq(size.width .. "x" .. size.height, "37x20", "drawn in the bitmap font")
  t.eq(shown:getVirtualRenderer():getBMFontFilePath(), font, "its renderer has the font")
  shown:setFntFile("missing.fnt")
  t.eq(shown:getVirtualRenderer():getBMFontFilePath(), font, "a font that cannot be read changes nothing")
  t.eq(shown:clone():getContentSize().width, 37, "a copy has the font")
  luarun.drain()
end)

t.case("text fields: integer font size, placeholder colour, password style, maximum length", function()
  local field = tvui.TextField:create("name", "Arial", 20)
  t.eq(field:getPlaceHolder(), "name", "placeholder")
  t.eq(field:setFontSize(12.75):getFontSize(), 12, "a field's font size is an integer")
  t.eq(color(field:setPlaceHolderColor({r = 255, g = 0, b = 0}):getPlaceHolderColor()), "255,0,0,255",
       "opaque red placeholder")
  t.raises(errors.count("member", "tvui.TextField:setPlaceHolderColor", 1, 1),
           function() field:setPlaceHolderColor(5) end)
  t.raises(errors.invalid("lua_tavik_ui_TextField_setPasswordStyleText"),
           function() field:setPasswordStyleText({}) end)
  t.eq(field:setPasswordStyleText("#"):getPasswordStyleText(), "#", "style")
  t.eq(field:setPasswordStyleText("ab"):getPasswordStyleText(), "#", "one character only")
  t.eq(field:setPasswordEnabled(true):isPasswordEnabled(), true, "password")
  field:setString("secret")
  t.eq(field:getString(), "secret", "the text stays readable")
  t.eq(field:getMaxLength(), 10, "default maximum")
  field:setMaxLengthEnabled(true):setMaxLength(3)
  t.eq(field:isMaxLengthEnabled(), true, "maximum on")
  t.eq(field:getString() .. field:getStringLength(), "sec3", "cut to the maximum")
  t.eq(field:setString("\195\164\195\182\195\188\195\159"):getStringLength(), 3, "characters, not bytes")
  luarun.drain()
end)

t.case("text field flags, touch area and input method", function()
  local field = tvui.TextField:create()
  for _, flag in ipairs({"AttachWithIME", "DetachWithIME", "InsertText", "DeleteBackward"}) do
    t.eq(field["get" .. flag](field), false, flag .. " clear")
    t.eq(field["set" .. flag](field, true)["get" .. flag](field), true, flag .. " set")
  end
  t.same(field:attachWithIME(), field, "attach")
  t.same(field:didNotSelectSelf(), field, "detach")
  t.eq(field:setTouchSize({width = 5, height = 6}):getTouchSize().height, 6, "touch size")
  t.same(field:setTouchAreaEnabled(true), field, "touch area")
  t.same(field:setTextAreaSize({width = 50, height = 10}), field, "text area")
  t.eq(color(field:setTextColor({g = 9}):getTextColor()), "0,9,0,255", "text colour")
  t.eq(field:setTextHorizontalAlignment(1):getTextHorizontalAlignment(), 1, "horizontal")
  t.eq(field:setTextVerticalAlignment(2):getTextVerticalAlignment(), 2, "vertical")
  t.eq(field:setFontName("Serif"):getFontName(), "Serif", "font")
  t.eq(tolua.type(field:getAutoRenderSize()), "table", "auto render size")
  t.raises(errors.invalid("lua_tavik_ui_TextField_setInsertText"),
           function() field:setInsertText(1) end)
  luarun.drain()
end)
