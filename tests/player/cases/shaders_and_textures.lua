-- Programs and textures as nodes draw with them: a uniform set through a program state, the
-- built-in uniforms a source uses declared for it where it does not declare them, a built-in
-- program set by name, texture parameters, and pixel formats converted on upload.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}
local GL_NEAREST, GL_LINEAR, GL_CLAMP_TO_EDGE = 0x2600, 0x2601, 0x812F
local RGBA8888, RGB888, RGB565, I8, AI88, RGBA4444, RGB5A1, BGRA8888 = 2, 3, 4, 6, 7, 8, 9, 1

local tintVertex = [[
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = TV_PMatrix * a_position;
    v_texCoord = a_texCoord;
    v_color = a_color;
}
]]
local tintFragment = [[
uniform vec4 u_tint;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_FragColor = texture2D(TV_Texture0, v_texCoord) * v_color * u_tint;
}
]]

local function sprite(file, x, y)
  local s = tv.Sprite:create(file)
  s:setPosition(x, y)
  return s
end

T.run(function()
  local program = tv.GLProgram:createWithByteArrays(tintVertex, tintFragment)
  T.check(program ~= nil, "the program compiles")

  -- One state per sprite: the uniform of each applies to its own sprite only.
  local scene = tv.Scene:create()
  local plain = sprite("res/quad.png", 50, 50)
  local halfBlue = sprite("res/quad.png", 150, 50)
  local noGreen = sprite("res/quad.png", 250, 50)
  local blueState = tv.GLProgramState:create(program)
  blueState:setUniformVec4("u_tint", {x = 0.5, y = 0.5, z = 1, w = 1})
  halfBlue:setGLProgramState(blueState)
  local greenState = tv.GLProgramState:create(program)
  greenState:setUniformVec4("u_tint", {x = 1, y = 0, z = 1, w = 1})
  noGreen:setGLProgramState(greenState)
  scene:addChild(plain)
  scene:addChild(halfBlue)
  scene:addChild(noGreen)
  T.show(scene)
  T.expectAt({{58, 42, WHITE, "the plain sprite"}, {158, 42, {128, 128, 255}}, {142, 58, {128, 0, 0}},
              {258, 42, {255, 0, 255}}, {258, 58, BLACK}}, 3, "uniforms of a program state")
  greenState:setUniformVec4("u_tint", {x = 0, y = 1, z = 0, w = 1})
  T.frames(1)
  T.expectAt({{258, 42, GREEN}, {158, 42, {128, 128, 255}}}, 3, "a uniform changed between frames")

  -- A built-in uniform counts as declared only where a declaration names it: the program adds
  -- the declaration of one that a source merely uses (beside a declaration of its own, or named
  -- in a comment), and none where the source declares it itself, among others too.
  local varyings = "varying vec2 v_texCoord;\nvarying vec4 v_color;\n"
  local sources = {
    {"its own uniform and the texture on one line", varyings .. "uniform vec4 u_tint; void main() " ..
       "{ gl_FragColor = texture2D(TV_Texture0, v_texCoord) * v_color * u_tint; }\n"},
    {"the texture's declaration in comments only", varyings .. "uniform vec4 u_tint; // uniform sampler2D TV_Texture0;\n" ..
       "/* uniform sampler2D TV_Texture0; */\nvoid main() {\n" ..
       "    gl_FragColor = texture2D(TV_Texture0, v_texCoord) * v_color * u_tint;\n}\n"},
    {"the texture declared by the source, second of a list", varyings ..
       "uniform lowp vec4 u_tint;\nuniform sampler2D TV_Texture1, TV_Texture0;\nvoid main() {\n" ..
       "    gl_FragColor = texture2D(TV_Texture0, v_texCoord) * v_color * u_tint;\n}\n"},
  }
  for _, case in ipairs(sources) do
    local made = tv.GLProgram:createWithByteArrays(tintVertex, case[2])
    T.check(made ~= nil, case[1] .. ": the program compiles")
    scene = tv.Scene:create()
    local tinted = sprite("res/quad.png", 50, 50)
    local state = tv.GLProgramState:create(made)
    state:setUniformVec4("u_tint", {x = 1, y = 0, z = 1, w = 1})
    tinted:setGLProgramState(state)
    scene:addChild(tinted)
    T.show(scene)
    T.expectAt({{58, 42, {255, 0, 255}, "white tinted"}, {42, 58, RED, "red kept"}, {58, 58, BLACK, "green gone"}}, 3,
               case[1])
  end

  -- A built-in program set on a node by its name.
  scene = tv.Scene:create()
  local gray = sprite("res/quad.png", 50, 50)
  gray:setGLProgram(tv.GLProgramCache:getInstance():getGLProgram("PositionTextureColorGray"))
  scene:addChild(gray)
  T.show(scene)
  T.expectAt({{42, 58, {76, 76, 76}, "red in grey"}, {58, 58, {150, 150, 150}, "green in grey"},
              {58, 42, WHITE}}, 3, "a built-in program")

  -- Texture parameters: the pixel next to a quarter's edge, magnified 8 times, is pure with
  -- nearest filtering and mixed with linear filtering.
  scene = tv.Scene:create()
  local big = sprite("res/quad.png", 240, 160)
  big:setScale(8)
  scene:addChild(big)
  local texture = big:getTexture()
  T.check(texture:getName() > 0, "a drawn texture has its GL name")
  texture:setTexParameters(GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE)
  T.show(scene)
  T.expectAt({{238, 200, RED}, {241, 200, GREEN}}, 3, "nearest filtering")
  texture:setTexParameters(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE)
  T.frames(1)
  local mixed = T.pixelAt(238, 200)
  T.check(mixed[1] > 150 and mixed[1] < 245 and mixed[2] > 10 and mixed[2] < 105,
          "linear filtering mixes the quarters next to the edge, got {" .. table.concat(mixed, ", ") .. "}")
  texture:setAliasTexParameters()
  T.frames(1)
  T.expectAt({{238, 200, RED}}, 3, "alias parameters")

  -- Sprites of one texture drawn together, untinted, tinted and faded: each as its colour says,
  -- whichever comes first in the batch.
  for _, order in ipairs({{1, 2, 3}, {2, 3, 1}}) do
    scene = tv.Scene:create()
    local made = {}
    for i = 1, 3 do made[i] = sprite("res/quad.png", 50 + 100 * (i - 1), 50) end
    made[2]:setColor({r = 0, g = 0, b = 255})
    made[3]:setOpacity(128)
    for _, i in ipairs(order) do scene:addChild(made[i]) end
    T.show(scene)
    T.expectAt({{58, 42, WHITE, "untinted"}, {42, 58, RED}, {158, 42, BLUE, "tinted"}, {142, 58, BLACK},
                {258, 42, {128, 128, 128}, "faded"}, {242, 58, {128, 0, 0}}}, 3,
               "sprites of one texture in one batch, added in the order " .. table.concat(order, ", "))
  end

  -- The sprites' default program replaced under its name: the sprites made after draw with the
  -- replacement, untinted ones too; put back, the default draws again.
  local cache = tv.GLProgramCache:getInstance()
  local default = cache:getGLProgram("PositionTextureColor_noMVP")
  local swapped = tv.GLProgram:createWithByteArrays(tintVertex, [[
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_FragColor = texture2D(TV_Texture0, v_texCoord).gbra * v_color;
}
]])
  T.check(swapped ~= nil, "the replacement compiles")
  cache:addGLProgram(swapped, "PositionTextureColor_noMVP")
  scene = tv.Scene:create()
  scene:addChild(sprite("res/quad.png", 50, 50))
  T.show(scene)
  T.expectAt({{42, 58, BLUE, "red through the replacement"}, {58, 42, WHITE}}, 3, "the default program replaced")
  cache:addGLProgram(default, "PositionTextureColor_noMVP")
  scene = tv.Scene:create()
  scene:addChild(sprite("res/quad.png", 50, 50))
  T.show(scene)
  T.expectAt({{42, 58, RED}, {58, 42, WHITE}}, 3, "the default program put back")

  -- Pixel formats: the decoded picture converted to what GL takes for each.
  local image = tv.Image:new()
  T.check(image:initWithImageFile("res/quad.png"), "the picture decodes")
  local formats = {
    {RGBA8888, RED, WHITE}, {BGRA8888, RED, WHITE}, {RGB888, RED, WHITE}, {RGB565, RED, WHITE},
    {RGBA4444, RED, WHITE}, {RGB5A1, RED, WHITE}, {I8, {76, 76, 76}, WHITE}, {AI88, {76, 76, 76}, WHITE},
  }
  scene = tv.Scene:create()
  for i, f in ipairs(formats) do
    local t = tv.Texture2D:new()
    T.check(t:initWithImage(image, f[1]), "format " .. f[1])
    local s = tv.Sprite:createWithTexture(t)
    s:setPosition(40 * i, 50)
    scene:addChild(s)
  end
  T.show(scene)
  for i, f in ipairs(formats) do
    T.expectAt({{40 * i - 8, 58, f[2], "red"}, {40 * i + 8, 42, f[3], "white"}}, 9, "format " .. f[1])
  end
end)
