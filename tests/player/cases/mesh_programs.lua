-- A 3D mesh drawn with a script's program: a program state or a material set on the mesh paints
-- it through the script's shaders, placed where the built-in program would draw it, with the
-- mesh's texture, colour and the uniforms the script set; a material's render states apply; the
-- one set last wins; a mesh with neither draws as built in.
local T = require "playertest"

local BLACK = {0, 0, 0}

-- A program of the vertex shader in res/shaders/mesh.vert (the mesh's corners through
-- TV_MVPMatrix, its texture coordinates as v_texCoord) and the fragment shader given.
local function programState(fragment)
  local vertex = tv.FileUtils:getInstance():getStringFromFile("res/shaders/mesh.vert")
  local program = tv.GLProgram:createWithByteArrays(vertex, fragment)
  T.check(program ~= nil, "the program compiles")
  return tv.GLProgramState:create(program)
end

local function tinted(r, g, b)
  local state = programState("uniform vec4 u_tint;\nvoid main() { gl_FragColor = u_tint; }\n")
  state:setUniformVec4("u_tint", {x = r, y = g, z = b, w = 1})
  return state
end

T.run(function()
  local size = tv.Director:getInstance():getWinSize()
  local cx, cy = size.width / 2, size.height / 2

  -- The cube covers the middle (cx + 30 included) and not cx + 100 nor the corners, whatever
  -- program draws it: the program's matrices place it as the built-in one does.
  local function expectCube(colour, label)
    T.expectAt({{cx, cy, colour, "the middle"}, {cx + 30, cy + 30, colour, "inside the cube"},
                {cx + 100, cy, BLACK, "beside the cube"}, {5, 5, BLACK, "a corner"}}, 8, label)
  end

  local cases = {
    {"nothing set: the built-in program in the mesh's colour", "res/plain.obj", function() end, {0, 0, 255}},
    {"a program state's uniform", "res/plain.obj",
     function(mesh) mesh:setGLProgramState(tinted(1, 0, 0)) end, {255, 0, 0}},
    {"the mesh's texture on unit 0", "res/cube.obj", function(mesh)
       mesh:setGLProgramState(programState(
         "varying vec2 v_texCoord;\nvoid main() { gl_FragColor = texture2D(TV_Texture0, v_texCoord).gbra; }\n"))
     end, {200, 0, 0}},
    {"the node's colour as u_color", "res/plain.obj", function(mesh)
       mesh:setGLProgramState(programState("uniform vec4 u_color;\nvoid main() { gl_FragColor = u_color.bgra; }\n"))
     end, {255, 0, 0}},
    {"a uniform the script set wins over the node's colour", "res/plain.obj", function(mesh)
       local state = programState("uniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n")
       state:setUniformVec4("u_color", {x = 0, y = 1, z = 0, w = 1})
       mesh:setGLProgramState(state)
     end, {0, 255, 0}},
    {"a material of a program state", "res/plain.obj",
     function(mesh) mesh:setMaterial(tv.Material:createWithGLStateProgram(tinted(1, 0, 1))) end, {255, 0, 255}},
    {"the program state set after the material", "res/plain.obj", function(mesh)
       mesh:setMaterial(tv.Material:createWithGLStateProgram(tinted(1, 0, 1)))
       mesh:setGLProgramState(tinted(0, 1, 1))
     end, {0, 255, 255}},
    {"the material set after the program state", "res/plain.obj", function(mesh)
       mesh:setGLProgramState(tinted(0, 1, 1))
       mesh:setMaterial(tv.Material:createWithGLStateProgram(tinted(1, 0, 1)))
     end, {255, 0, 255}},
  }
  for _, case in ipairs(cases) do
    local cube = tv.Sprite3D:create(case[2])
    cube:setColor({r = 0, g = 0, b = 255})
    case[3](cube:getMesh())
    T.show(T.scene3d({cube}))
    expectCube(case[4], case[1])
  end

  -- A uniform changed on the program state shows in the next frame.
  local cube = tv.Sprite3D:create("res/plain.obj")
  local state = tinted(1, 0, 0)
  cube:getMesh():setGLProgramState(state)
  T.show(T.scene3d({cube}))
  expectCube({255, 0, 0}, "before the change")
  state:setUniformVec4("u_tint", {x = 0, y = 1, z = 0, w = 1})
  T.frames(2)
  expectCube({0, 255, 0}, "after the change")

  -- A material's render state applies: a large yellow cube behind a red one, drawn after it,
  -- shows over it when its pass turns the depth test off, and hides behind it otherwise.
  local function fromFile()
    local material = tv.Material:createWithFilename("res/over.material")
    T.check(material ~= nil, "the material loads")
    return material
  end
  local function withDepthTest()
    return tv.Material:createWithGLStateProgram(fromFile():getTechnique():getPassByIndex(0):getGLProgramState())
  end
  for _, case in ipairs({{"a pass without the depth test", fromFile, {255, 255, 0}},
                         {"the same program with the depth test", withDepthTest, {255, 0, 0}}}) do
    local near = tv.Sprite3D:create("res/plain.obj")
    near:setColor({r = 255, g = 0, b = 0})
    near:setPosition3D({x = 0, y = 0, z = 1})
    local far = tv.Sprite3D:create("res/plain.obj")
    far:setScale(3)
    far:setPosition3D({x = 0, y = 0, z = -1})
    far:setMaterial(case[2]())
    T.show(T.scene3d({near, far}))
    T.expectAt({{cx, cy, case[3], "where the cubes overlap"}, {cx + 100, cy, {255, 255, 0}, "the far one beside"}}, 8,
               case[1])
  end
end)
