-- Engine calls that cannot succeed fail the way the engine reports failure (nil, false, an
-- empty result, or a Lua error with a message): a folder where a file is expected, sizes no
-- memory holds, counts past every limit. Each call gives the failure its kind of call gives, at
-- once, and nothing it hands back is half made.
local t = require "testing"
luarun.fixture("engine")

local folder = luarun.tempWritablePath()
local huge, negative = 2 ^ 31 - 1, -2 ^ 31
local sheet = "fixtures/sprites/sheet.png"

-- What a call must give back: a value (compared with ==), "empty table", or an object of a Lua
-- type that still works.
local function object(luaType, works)
  return function(result, name)
    t.eq(tolua.type(result), luaType, name)
    if works then works(result, name) end
  end
end

local calls = {
  {"FileUtils:getStringFromFile", nil, function() return tv.FileUtils:getInstance():getStringFromFile(folder) end},
  {"tv.FileUtils:getStringFromFile", nil, function() return tv.FileUtils:getStringFromFile(folder) end},
  {"FileUtils:getValueMapFromFile", "empty table", function() return tv.FileUtils:getInstance():getValueMapFromFile(folder) end},
  {"FileUtils:getValueVectorFromFile", "empty table", function() return tv.FileUtils:getInstance():getValueVectorFromFile(folder) end},
  {"FileUtils:getFileSize", -1, function() return tv.FileUtils:getInstance():getFileSize(folder) end},
  {"Image:initWithImageFile", false, function() return tv.Image:new():initWithImageFile(folder) end},
  {"Image:saveToFile of an empty image", false, function() return tv.Image:new():saveToFile(folder .. "empty.png") end},
  {"Sprite:create", nil, function() return tv.Sprite:create(folder) end},
  {"TextureCache:addImage", nil, function() return tv.Director:getInstance():getTextureCache():addImage(folder) end},
  {"TMXTiledMap:create", nil, function() return tv.TMXTiledMap:create(folder) end},
  {"TileMapAtlas:create", nil, function() return tv.TileMapAtlas:create(folder, folder, 16, 16) end},
  {"ParticleSystemQuad:create", nil, function() return tv.ParticleSystemQuad:create(folder) end},
  {"Label:createWithBMFont", nil, function() return tv.Label:createWithBMFont(folder, "text") end},
  {"Label:createWithTTF", nil, function() return tv.Label:createWithTTF("text", folder, 12) end},
  {"AutoPolygon:generatePolygon", object("tv.PolygonInfo", function(info, name)
    t.eq(info:getTriaglesCount(), 0, name .. ": triangles")
  end), function() return tv.AutoPolygon:generatePolygon(folder) end},
  {"SpriteFrameCache:addSpriteFrames", object("tv.SpriteFrameCache"), function() return tv.SpriteFrameCache:getInstance():addSpriteFrames(folder) end},
  {"AnimationCache:addAnimations", object("tv.AnimationCache"), function() return tv.AnimationCache:getInstance():addAnimations(folder) end},
  {"GLProgram:createWithFilenames", nil, function() return tv.GLProgram:createWithFilenames(folder, folder) end},
  {"Properties:createNonRefCounted", nil, function() return tv.Properties:createNonRefCounted(folder) end},
  {"Material:createWithFilename", nil, function() return tv.Material:createWithFilename(folder) end},
  {"RenderTexture:create", nil, function() return tv.RenderTexture:create(huge, huge) end},
  {"RenderTexture:create negative", nil, function() return tv.RenderTexture:create(negative, 4) end},
  -- A capacity is a hint: a batch node asked for more than memory holds still takes sprites.
  {"SpriteBatchNode:create", object("tv.SpriteBatchNode", function(batch, name)
    batch:addChild(tv.Sprite:createWithTexture(batch:getTexture()))
    t.eq(batch:getChildrenCount(), 1, name .. ": children")
  end), function() return tv.SpriteBatchNode:create(sheet, huge) end},
  {"ParticleSystemQuad:createWithTotalParticles", nil, function() return tv.ParticleSystemQuad:createWithTotalParticles(huge) end},
  {"ParticleBatchNode:create", object("tv.ParticleBatchNode", function(batch, name)
    t.eq(batch:getChildrenCount(), 0, name .. ": children")
  end), function() return tv.ParticleBatchNode:create(sheet, huge) end},
  {"Texture2D:initWithString", false, function() return tv.Texture2D:new():initWithString("x", "Arial", 1e9) end},
  {"DrawNode:drawCircle", object("tv.DrawNode"), function() return tv.DrawNode:create():drawCircle({x = 0, y = 0}, 5, 0, huge, false, {r = 1, g = 1, b = 1, a = 1}) end},
  {"Grid3D:create", nil, function() return tv.Grid3D:create({width = huge, height = huge}) end},
  -- The action is made; the grid it would need is refused when it runs.
  {"Waves3D:create", object("tv.Waves3D"), function() return tv.Waves3D:create(1, {width = huge, height = huge}, 1, 1) end},
  {"Node:enumerateChildren", object("tv.Node"), function() return tv.Node:create():enumerateChildren("[", function() error("no child to visit") end) end},
  {"Label:setMaxLineWidth", object("tv.Label", function(label, name)
    t.eq(label:getMaxLineWidth(), 1, name .. ": width")
    t.truthy(label:getStringNumLines() > 1, name .. ": lines")
  end), function() local l = tv.Label:create() l:setString(string.rep("w ", 1000)) return l:setMaxLineWidth(1) end},
}

t.case("failures come back as the results their calls give", function()
  for _, call in ipairs(calls) do
    local name, expected, fn = call[1], call[2], call[3]
    local ok, result = pcall(fn)
    t.truthy(ok, name .. " raised: " .. tostring(result))
    if type(expected) == "function" then
      expected(result, name)
    elseif expected == "empty table" then
      t.eq(type(result), "table", name)
      t.eq(next(result), nil, name .. " gave a table with entries")
    else
      t.eq(result, expected, name)
    end
  end
  luarun.drain()
end)
