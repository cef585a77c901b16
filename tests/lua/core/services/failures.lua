-- Engine calls that cannot succeed fail the way the engine reports failure (nil, false, an
-- empty result, or a Lua error with a message): a folder where a file is expected, sizes no
-- memory holds, counts past every limit. No call ends in an error that is not a string.
local t = require "testing"
luarun.fixture("engine")

local folder = luarun.tempWritablePath()
local huge, negative = 2 ^ 31 - 1, -2 ^ 31

local calls = {
  {"FileUtils:getStringFromFile", function() return tv.FileUtils:getInstance():getStringFromFile(folder) end},
  {"tv.FileUtils:getStringFromFile", function() return tv.FileUtils:getStringFromFile(folder) end},
  {"FileUtils:getValueMapFromFile", function() return tv.FileUtils:getInstance():getValueMapFromFile(folder) end},
  {"FileUtils:getValueVectorFromFile", function() return tv.FileUtils:getInstance():getValueVectorFromFile(folder) end},
  {"FileUtils:getFileSize", function() return tv.FileUtils:getInstance():getFileSize(folder) end},
  {"Image:initWithImageFile", function() return tv.Image:new():initWithImageFile(folder) end},
  {"Sprite:create", function() return tv.Sprite:create(folder) end},
  {"TextureCache:addImage", function() return tv.Director:getInstance():getTextureCache():addImage(folder) end},
  {"TMXTiledMap:create", function() return tv.TMXTiledMap:create(folder) end},
  {"TileMapAtlas:create", function() return tv.TileMapAtlas:create(folder, folder, 16, 16) end},
  {"ParticleSystemQuad:create", function() return tv.ParticleSystemQuad:create(folder) end},
  {"Label:createWithBMFont", function() return tv.Label:createWithBMFont(folder, "text") end},
  {"Label:createWithTTF", function() return tv.Label:createWithTTF("text", folder, 12) end},
  {"AutoPolygon:generatePolygon", function() return tv.AutoPolygon:generatePolygon(folder) end},
  {"SpriteFrameCache:addSpriteFrames", function() return tv.SpriteFrameCache:getInstance():addSpriteFrames(folder) end},
  {"AnimationCache:addAnimations", function() return tv.AnimationCache:getInstance():addAnimations(folder) end},
  {"GLProgram:createWithFilenames", function() return tv.GLProgram:createWithFilenames(folder, folder) end},
  {"Properties:createNonRefCounted", function() return tv.Properties:createNonRefCounted(folder) end},
  {"Material:createWithFilename", function() return tv.Material:createWithFilename(folder) end},
  {"RenderTexture:create", function() return tv.RenderTexture:create(huge, huge) end},
  {"RenderTexture:create negative", function() return tv.RenderTexture:create(negative, 4) end},
  {"SpriteBatchNode:create", function() return tv.SpriteBatchNode:create("fixtures/sprites/sheet.png", huge) end},
  {"ParticleSystemQuad:createWithTotalParticles", function() return tv.ParticleSystemQuad:createWithTotalParticles(huge) end},
  {"ParticleBatchNode:create", function() return tv.ParticleBatchNode:create("fixtures/sprites/sheet.png", huge) end},
  {"TextureAtlas:create", function() return tv.TextureAtlas and tv.TextureAtlas:create("fixtures/sprites/sheet.png", huge) end},
  {"Texture2D:initWithString", function() return tv.Texture2D:new():initWithString("x", "Arial", 1e9) end},
  {"Image:initWithRawData", function() return tv.Image:new():initWithRawData("", 0, huge, huge, 8) end},
  {"DrawNode:drawCircle", function() return tv.DrawNode:create():drawCircle({x = 0, y = 0}, 5, 0, huge, false, {r = 1, g = 1, b = 1, a = 1}) end},
  {"Grid3D:create", function() return tv.Grid3D:create({width = huge, height = huge}) end},
  {"Waves3D:create", function() return tv.Waves3D:create(1, {width = huge, height = huge}, 1, 1) end},
  {"Node:enumerateChildren", function() return tv.Node:create():enumerateChildren("[", function() end) end},
  {"Label:setMaxLineWidth", function() local l = tv.Label:create() l:setString(string.rep("w ", 1000)) return l:setMaxLineWidth(1) end},
}

t.case("failures come back as results or string errors", function()
  for _, call in ipairs(calls) do
    local ok, err = pcall(call[2])
    t.truthy(ok or type(err) == "string", call[1] .. " raised a " .. type(err))
  end
  luarun.drain()
end)
