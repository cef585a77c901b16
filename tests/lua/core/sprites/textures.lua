-- tv.Texture2D, tv.TextureCache, tv.RenderTexture and tv.Image: the forms of the overloaded
-- methods, the callback that is never read, and pictures that really reach the disk.
local t = require "testing"
luarun.fixture("engine")
local errors = require "bindingerrors"
local count, invalid = errors.count, errors.invalid

local sheet = "fixtures/sprites/sheet.png"
local RGBA8888, RGB888, RGB565 = 2, 3, 4
local PNG, JPG = 1, 0
local textures = tv.Director:getInstance():getTextureCache()

-- The picture a file holds, read back through tv.Image.
local function readBack(path)
  local image = tv.Image:new()
  t.truthy(image:initWithImageFile(path), "readable: " .. path)
  return image
end

t.case("images: decoded sizes and formats, saved with or without alpha", function()
  local image = tv.Image:new()
  t.truthy(image:initWithImageFile(sheet), "decoded")
  t.eq(image:getWidth(), 64, "width")
  t.eq(image:getHeight(), 32, "height")
  t.eq(image:getFileType(), PNG, "file type")
  t.eq(image:getRenderFormat(), RGBA8888, "pixel format")
  t.eq(image:getBitPerPixel(), 32, "bits")
  t.truthy(image:hasAlpha(), "alpha")
  t.falsy(image:isCompressed(), "not compressed")
  local dir = luarun.tempWritablePath()
  t.truthy(image:saveToFile(dir .. "rgb.png"), "one path")
  t.falsy(readBack(dir .. "rgb.png"):hasAlpha(), "saved with the RGB conversion on")
  t.truthy(image:saveToFile(dir .. "rgba.png", false), "with the flag")
  t.truthy(readBack(dir .. "rgba.png"):hasAlpha(), "alpha kept")
  t.raises(count("member", "tv.Image:saveToFile", 0, 1), function() return image:saveToFile() end)
  t.falsy(tv.Image:new():initWithImageFile("fixtures/sprites/sheet.plist"), "no picture")
  t.same(tv.Image:setPVRImagesHavePremultipliedAlpha(true), tv.Image, "a static returns the class table")
end)

t.case("Texture2D: initWithImage, getBitsPerPixelForFormat and initWithString forms", function()
  local image = tv.Image:new()
  image:initWithImageFile(sheet)
  local texture = tv.Texture2D:new()
  t.truthy(texture:initWithImage(image), "the image's format")
  t.eq(texture:getPixelFormat(), RGBA8888, "RGBA")
  t.eq(texture:getName(), 0, "nothing uploaded")
  t.truthy(texture:initWithImage(image, RGB565), "a format of the script's")
  t.eq(texture:getStringForFormat(), "RGB565", "named")
  t.eq(texture:getBitsPerPixelForFormat(), 16, "its own format")
  t.eq(texture:getBitsPerPixelForFormat(RGB888), 24, "another format")
  t.raises(count("member", "tv.Texture2D:getBitsPerPixelForFormat", 1, 0),
           function() return texture:getBitsPerPixelForFormat("x") end)
  t.raises(count("member", "tv.Texture2D:initWithImage", 2, 1), function() return texture:initWithImage(image, "x") end)
  t.falsy(texture:initWithImage(nil), "nil is no image")

  t.truthy(texture:initWithString("hi", "Arial", 20), "three arguments")
  local wide = texture:getContentSize().width
  t.truthy(wide > 10 and wide < 40, "sized by the text")
  t.truthy(texture:initWithString("hi", "Arial", 20, {width = 50, height = 10}), "with dimensions")
  t.eq(texture:getContentSize().width, 50, "the dimensions")
  t.truthy(texture:initWithString("hi", {fontSize = 10}), "a font definition")
  t.truthy(texture:getContentSize().width < wide, "from the definition's smaller size")
  -- Two arguments are always the definition form, whose fields are read by indexing the value:
  -- a font name is a definition with every field left out (the default size 32); a value Lua
  -- cannot index raises Lua's indexing error.
  t.truthy(texture:initWithString("hi", {}), "every field left out")
  local default = texture:getContentSize().width .. "x" .. texture:getContentSize().height
  texture:initWithString("x", {fontSize = 10})
  t.eq(texture:initWithString("hi", "Courier"), true, "defaults for a font name")
  t.eq(texture:getContentSize().width .. "x" .. texture:getContentSize().height, default, "the default size")
  for _, case in ipairs({{5, "number"}, {false, "boolean"}, {nil, "nil"}}) do
    t.raises("attempt to index a " .. case[2] .. " value", function() return texture:initWithString("hi", case[1]) end)
  end
  t.raises(count("member", "tv.Texture2D:initWithString", 2, 3), function() return texture:initWithString({}, "Arial") end)
  t.raises(count("member", "tv.Texture2D:initWithString", 7, 3),
           function() return texture:initWithString("hi", "Arial", 20, {}, 1, 0, 1) end)
  t.same(tv.Texture2D:setDefaultAlphaPixelFormat(RGB565), tv.Texture2D, "class table")
  t.eq(tv.Texture2D:getDefaultAlphaPixelFormat(), RGB565, "default format")
  tv.Texture2D:setDefaultAlphaPixelFormat(RGBA8888)
end)

t.case("TextureCache: the image-and-key form and the path form", function()
  local cache = tv.TextureCache:new()
  local image = tv.Image:new()
  image:initWithImageFile(sheet)
  local keyed = cache:addImage(image, "key")
  t.same(cache:getTextureForKey("key"), keyed, "by key")
  t.eq(cache:getTextureFilePath(keyed), "key", "its key")
  t.eq(cache:addImage(nil, "other"), nil, "nil is a null image")
  t.raises(count("member", "tv.TextureCache:addImage", 0, 1), function() return cache:addImage() end)
  local byPath = cache:addImage(sheet)
  t.same(cache:addImage(sheet), byPath, "one texture per file")
  t.truthy(cache:getCachedTextureInfo():find("TextureCache dumpDebugInfo: 2 textures", 1, true), "info")
  t.eq(cache:getDescription(), "<TextureCache | Number of textures = 2>", "description")
  cache:removeTextureForKey("key")
  t.eq(cache:getTextureForKey("key"), nil, "removed")
  t.truthy(cache:reloadTexture(sheet), "reloaded")
  t.raises(invalid("lua_tavik_TextureCache_getTextureForKey"), function() return cache:getTextureForKey({}) end)
  t.falsy(rawequal(cache, textures), "a cache of its own")
end)

t.case("RenderTexture: create and begin forms, newImage and saveToFile", function()
  local rt = tv.RenderTexture:create(8, 4)
  t.eq(tolua.type(rt), "tv.RenderTexture", "two arguments")
  t.eq(rt:getSprite():getTexture():getPixelsWide(), 8, "its texture")
  t.eq(tv.RenderTexture:create(8, 4, RGB888):getSprite():getTexture():getPixelFormat(), RGB888, "with a format")
  t.raises(count("overloaded", "tv.RenderTexture:create", 1, 2), function() return tv.RenderTexture:create(256) end)
  t.raises(count("member", "tv.RenderTexture:initWithWidthAndHeight", 2, 3),
           function() return rt:initWithWidthAndHeight(8, 4) end)

  t.same(rt:beginWithClear(0, 0, 1, 1), rt, "four numbers")
  rt['end'](rt)
  rt:beginWithClear(0, 1, 0, 1, 1, 0)
  rt:endToLua()
  t.eq(rt:getClearDepth(), 1, "the depth of the six-number form")
  t.raises(count("member", "tv.RenderTexture:beginWithClear", 3, 6), function() return rt:beginWithClear(0, 0, 0) end)

  t.eq(tolua.type(rt:newImage()), "tv.Image", "no argument")
  t.eq(rt:newImage(nil):getWidth(), 8, "nil is false")
  t.raises(invalid("lua_tavik_RenderTexture_newImage"), function() return rt:newImage("x") end)

  local dir = luarun.tempWritablePath()
  local called = false
  local function f() called = true end
  t.truthy(rt:saveToFile("flag.png"), "one argument")
  t.truthy(readBack(dir .. "flag.png"):hasAlpha(), "the flag is true: alpha kept")
  t.truthy(rt:saveToFile("format.png", PNG), "an image format")
  t.truthy(readBack(dir .. "format.png"):hasAlpha(), "and the flag true")
  t.truthy(rt:saveToFile("noflag.png", false), "the flag")
  t.falsy(readBack(dir .. "noflag.png"):hasAlpha(), "false: no alpha")
  t.truthy(rt:saveToFile("both.png", PNG, true, f), "four arguments")
  t.truthy(rt:saveToFile("three.png", true, f), "flag and callback")
  t.falsy(called, "the callback is never read")
  t.eq(readBack(dir .. "both.png"):getWidth(), 8, "written")
  t.raises(count("member", "tv.RenderTexture:saveToFile", 2, 1), function() return rt:saveToFile("x.png", f) end)
  t.raises(count("member", "tv.RenderTexture:saveToFile", 0, 1), function() return rt:saveToFile() end)
  t.falsy(rt:saveToFile("x.png", 8), "neither PNG nor JPG")
  luarun.drain()
end)
