-- Every member of the sprite, texture, label and animation classes on new objects, with nothing
-- and with nils for its arguments: each returns or raises, none crashes.
local t = require "testing"
luarun.fixture("engine")

local made = {
  Sprite = function() return tv.Sprite:new() end,
  SpriteBatchNode = function() return tv.SpriteBatchNode:new() end,
  SpriteFrame = function() return tv.SpriteFrame:new() end,
  SpriteFrameCache = function() return tv.SpriteFrameCache:getInstance() end,
  Texture2D = function() return tv.Texture2D:new() end,
  TextureCache = function() return tv.TextureCache:new() end,
  RenderTexture = function() return tv.RenderTexture:new() end,
  Image = function() return tv.Image:new() end,
  Label = function() return tv.Label:create() end,
  LabelAtlas = function() return tv.LabelAtlas:new() end,
  AtlasNode = function() return tv.AtlasNode:new() end,
  Animation = function() return tv.Animation:new() end,
  AnimationFrame = function() return tv.AnimationFrame:new() end,
  AnimationCache = function() return tv.AnimationCache:new() end,
  Animate = function() return tv.Animate:new() end,
}

local function own(class)
  local found = {}
  for name, value in pairs(getmetatable(class)) do
    if type(value) == "function" and not name:find("^[_.]") and name ~= "new"
       and name ~= "release" and name ~= "destroyInstance" then
      found[#found + 1] = name
    end
  end
  table.sort(found)
  return found
end

t.case("members with 0 to 4 nils", function()
  local names = {}
  for name in pairs(made) do names[#names + 1] = name end
  table.sort(names)
  for _, className in ipairs(names) do
    for _, name in ipairs(own(tv[className])) do
      for nils = 0, 4 do
        local object = made[className]()
        local ok, message = pcall(object[name], object, unpack({}, 1, nils))
        t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
      end
    end
    luarun.drain()
  end
end)
