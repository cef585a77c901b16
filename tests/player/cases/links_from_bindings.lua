-- Every setter of the bindings that takes an object, and every getter that gives one, from the
-- lists the binding generator writes of every module's tables (no hand list):
-- - a setter's object is let go of once set (frames drawn, objects of its class made in its
--   memory), then the setter's getter is read back: it gives nil or a live object, never the one
--   let go of, and the frames go on;
-- - a getter's object is not the script's to free: tolua.takeownership refuses it, giving
--   ownership back changes nothing, its class's destroy functions and collector called on it
--   destroy nothing the engine keeps, and after a frame the getter gives a live object again.
-- A class the sweep cannot make an object of, and a setter or getter it leaves out, has a reason
-- below; one with neither fails the case.
local T = require "playertest"

local tests = package.path:match("([^;]*)player/lib/%?%.lua")
package.path = tests .. "lua/lib/?.lua;" .. package.path
local hostile = require "hostile"

local director = tv.Director:getInstance()

local modules = {"core", "ui", "studio", "extension", "physics", "physics3d", "scene3d", "navmesh", "spine",
                 "tavikbuilder", "tsloader", "taviksonara", "audioengine", "experimental"}

local rect = {x = 0, y = 0, width = 64, height = 32}

-- Objects of classes that create(), getInstance() and new() with no arguments do not make.
local makers = {
  ["tv.GLView"] = function() return director:getOpenGLView() end,
  ["tv.GLViewImpl"] = function() return director:getOpenGLView() end,
  ["tv.Material"] = function() return tv.Material:createWithFilename("res/crate.material") end,
  ["tv.Properties"] = function() return tv.Properties:createNonRefCounted("res/crate.material") end,
  ["tv.Technique"] = function() return tv.Material:createWithFilename("res/crate.material"):getTechnique():clone() end,
  ["tv.Pass"] = function() return tv.Material:createWithFilename("res/crate.material"):getTechnique():getPassByIndex(0):clone() end,
  ["tv.RenderState"] = function() return tv.Material:createWithFilename("res/crate.material"):clone() end,
  ["tv.Sprite3D"] = function() return tv.Sprite3D:create("res/plain.obj") end,
  ["tv.Mesh"] = function() return tv.Sprite3D:create("res/plain.obj"):getMeshByIndex(0) end,
  ["tv.Texture2D"] = function() return tv.Sprite:create("res/quad.png"):getTexture() end,
  ["tv.SpriteFrame"] = function() return tv.SpriteFrame:create("res/quad.png", rect) end,
  ["tv.AnimationFrame"] = function() return tv.AnimationFrame:create(tv.SpriteFrame:create("res/quad.png", rect), 1, {}) end,
  ["tv.GLProgramState"] = function() return tv.Sprite:create("res/quad.png"):getGLProgramState() end,
  ["tv.PhysicsWorld"] = function() return tv.Scene:createWithPhysics():getPhysicsWorld() end,
  ["tv.PhysicsShape"] = function() return tv.PhysicsBody:createCircle(10):getShapes()[1] end,
  ["tv.ScrollView"] = function() return tv.ScrollView:create({width = 100, height = 100}) end,
  ["tv.TableView"] = function() return tv.TableView:create({width = 100, height = 100}) end,
}

-- What the sweep leaves out, and why.
local reasons = {
  ["tv.PhysicsContact"] = "made only by the world for a contact; the physics cases keep and read them",
  ["tv.PhysicsJoint"] = "made only between two bodies in a world; the physics cases set and read them",
  ["tv.AssetsManagerEx"] = "made only with a manifest and a storage folder; the update cases drive it",
  ["tv.EventAssetsManagerEx"] = "made only by an update manager for its listeners",
  ["tv.TransitionEaseScene"] = "an interface of transitions, no class of its own to make",
  ["tvexp.TMXTiledMap"] = "made only from a map file; the tile-map cases set its layers and objects",
  ["tv.Director:setOpenGLView"] = "the director's view: another case refuses views that are not the window's",
  ["tv.Director:setScheduler"] = "the case's frames run on the director's scheduler",
  ["tv.Director:setActionManager"] = "the case's frames run on the director's action manager",
  ["tv.Director:setEventDispatcher"] = "the case's frames are driven by a listener of the director's dispatcher",
}

-- Lua type -> {class entry, module table}, and each class's rows by name (own and inherited).
local classes, order = {}, {}
for _, name in ipairs(modules) do
  local list = require("bindings." .. name .. ".functions")
  for _, entry in ipairs(list.classes) do
    classes[entry.type] = entry
    order[#order + 1] = entry.type
  end
end

local function classTable(luaType)
  local tableName, className = luaType:match("^(.-)%.(.+)$")
  local module = tableName and _G[tableName]
  local class = module and module[className]
  return type(class) == "table" and getmetatable(class) and class or nil
end

-- The row of a name along the class and its bases.
local function rowOf(luaType, name)
  local entry = classes[luaType]
  while entry do
    for _, row in ipairs(entry.rows) do
      if row[2] == name then return row, entry end
    end
    entry = entry.base and classes[entry.base]
  end
end

local function isKind(value, luaType)
  return type(value) == "userdata" and not tolua.isnull(value) and tolua.iskindof(value, luaType)
end

local function isObjectKind(kind) return kind:find("%.") ~= nil end

-- A new object of a Lua type or of a class derived from it, made the way a game makes one, with
-- how it was made (shared: the engine's one instance).
local function make(luaType, depth)
  depth = depth or 0
  if makers[luaType] then
    local ok, object = pcall(makers[luaType])
    if ok and isKind(object, luaType) then return object end
  end
  local class = classTable(luaType)
  if class then
    for _, name in ipairs({"create", "getInstance", "new"}) do
      local f = rawget(getmetatable(class), name)
      if f then
        local ok, object = pcall(f, class)
        if ok and isKind(object, luaType) then return object, name == "getInstance" end
      end
    end
  end
  -- An abstract class: an object of the first class derived from it that can be made.
  if depth < 3 then
    for _, other in ipairs(order) do
      local entry = classes[other]
      if entry.base == luaType then
        local object, shared = make(other, depth + 1)
        if object then return object, shared end
      end
    end
  end
end

local function keep(object)
  if isKind(object, "tv.Ref") then object:retain() end
  return object
end

local function letGo(object)
  if isKind(object, "tv.Ref") then
    -- A class may shadow removeFromParent with a method of its own (a bone's takes its child).
    if isKind(object, "tv.Node") then pcall(tv.Node.removeFromParent, object) end
    object:release()
  end
end

-- A receiver in the context games use: a node in the running scene, an action running on one.
local function placed(object)
  local scene = director:getRunningScene()
  if isKind(object, "tv.Node") and not isKind(object, "tv.Scene") and not object:getParent() then
    pcall(scene.addChild, scene, object)
  elseif isKind(object, "tv.Action") then
    local target = tv.Node:create()
    scene:addChild(target)
    pcall(target.runAction, target, object)
  end
  return object
end

local function plausible(kind)
  return hostile.plausible(kind, {live = function(luaType) return (make(luaType)) end})
end

-- The first signature of a row that takes an object, and the arguments: fresh objects where it
-- takes objects, plausible values elsewhere.
local function objectArguments(row)
  for _, sig in ipairs(row[3]) do
    local takes = false
    for _, kind in ipairs(sig) do
      if isObjectKind(kind) then takes = true end
    end
    if takes then
      local args, referents = {}, {}
      for i, kind in ipairs(sig) do
        local objectType = kind:match("^%[(.+%..+)%]$")
        if objectType then
          local object, shared = make(objectType)
          if not object then return nil, "no object of " .. objectType end
          if not shared then referents[#referents + 1] = object end
          args[i] = {object}
        elseif isObjectKind(kind) then
          local object, shared = make(kind)
          if not object then return nil, "no object of " .. kind end
          if not shared then referents[#referents + 1] = object end
          args[i] = object
        else
          args[i] = plausible(kind)
        end
      end
      return {args = args, n = #sig, referents = referents}
    end
  end
end

-- The getter of a setter: get<Name> or is<Name>, called with nothing.
local function getterOf(luaType, setter)
  local rest = setter:sub(4)
  for _, name in ipairs({"get" .. rest, "is" .. rest}) do
    local row = rowOf(luaType, name)
    if row and row[1] == "m" then
      for _, sig in ipairs(row[3]) do
        if sig.required == 0 then return name end
      end
    end
  end
end

-- A value read back is nil, a plain value, or a live object (one the setter holds).
local function readable(value)
  if type(value) ~= "userdata" then return true end
  if tolua.isnull(value) then return false end
  if isKind(value, "tv.Ref") then return value:getReferenceCount() > 0 end
  return tolua.type(value) ~= nil
end

T.run(function()
  local scene = tv.Scene:create()
  scene:addChild(T.rect({255, 0, 0}, 200, 100, 60, 60))
  T.show(scene)
  local unmade, setters, getters, left = {}, 0, 0, {}

  for _, luaType in ipairs(order) do
    local entry = classes[luaType]
    for _, row in ipairs(entry.rows) do
      local what = luaType .. ":" .. row[2]
      local isSetter = row[1] == "m" and row[2]:find("^set") and objectArguments(row) ~= nil
      local isGetter = row[1] == "m" and row.result and isObjectKind(row.result)
      if (isSetter or isGetter) and reasons[what] then
        left[#left + 1] = what
      elseif isSetter or isGetter then
        local receiver, shared = make(luaType)
        if not receiver then
          if not reasons[luaType] then unmade[luaType] = true end
        elseif isSetter then
          setters = setters + 1
          keep(placed(receiver))
          local call, why = objectArguments(row)
          T.check(call ~= nil or reasons[what] ~= nil, what .. ": " .. tostring(why))
          if call then
            pcall(receiver[row[2]], receiver, unpack(call.args, 1, call.n))
            call = {n = call.n, referents = #call.referents}
            -- The objects set are let go of by the script, and their memory is taken again.
            collectgarbage()
            T.frames(2)
            collectgarbage()
            local getter = getterOf(luaType, row[2])
            if getter then
              for _ = 1, 4 do make(luaType) end
              local ok, value = pcall(receiver[getter], receiver)
              T.check(not ok or readable(value), what .. " then " .. getter .. ": what it gives back")
            end
          end
          if not shared then letGo(receiver) end
          T.frames(1)
        else
          getters = getters + 1
          keep(placed(receiver))
          local ok, value = pcall(receiver[row[2]], receiver)
          if ok and type(value) == "userdata" and not tolua.isnull(value) then
            local valueType = tolua.type(value)
            T.eq(tolua.takeownership(value), false, what .. ": ownership of what it gives")
            tolua.releaseownership(value)
            -- The class's destroy functions and its collector, called by a script on it.
            local class = classTable(valueType)
            if class then
              for name, f in pairs(getmetatable(class)) do
                if type(name) == "string" and name:find("^destroy") and type(f) == "function" then pcall(f, class, value) end
              end
            end
            local collector = rawget(getmetatable(value), ".collector")
            if collector then pcall(collector, value) end
            value = nil
            collectgarbage()
            T.frames(1)
            local again, later = pcall(receiver[row[2]], receiver)
            T.check(not again or readable(later), what .. ": what it gives after a collection")
          end
          if not shared then letGo(receiver) end
        end
      end
    end
  end
  local missing = {}
  for luaType in pairs(unmade) do missing[#missing + 1] = luaType end
  table.sort(missing)
  T.eq(table.concat(missing, ", "), "", "classes the sweep makes no object of, without a reason")
  T.check(setters > 100 and getters > 100, "setters swept: " .. setters .. ", getters: " .. getters)
  T.expectAt({{230, 130, {255, 0, 0}, "the square"}}, 8, "after the sweep")
end)
