-- The core module registration: the tv table, its classes, their bases and their method tables.
local t = require "testing"
luarun.fixture("engine")

-- A class's own methods: the functions stored in its class metatable, events excluded.
-- Names that the hand-written core registration adds to these class metatables in the player's
-- state; they are not the core module's.
local handWritten = {}
for _, name in ipairs {"registerScriptHandler", "unregisterScriptHandler", "scheduleUpdateWithPriorityLua",
                       "unscheduleUpdate", "getPosition", "setContentSize", "setAnchorPoint", "enumerateChildren",
                       "setAdditionalTransform", "setRotationQuat", "setPhysicsBody", "removeFromPhysicsWorld",
                       "getPhysicsBody", "wait", "send", "addCommand", "isIOS64bit", "is64BitIOSDevice"} do
  handWritten[name] = true
end

local function ownMethods(class)
  local names = {}
  local metatable = getmetatable(class)
  local manual = metatable == getmetatable(tv.Node) or metatable == getmetatable(tv.Console)
      or metatable == getmetatable(tv.Application)
  for name, value in pairs(metatable) do
    if type(value) == "function" and not name:find("^__") and not name:find("^%.")
        and not (manual and handWritten[name]) then
      names[#names + 1] = name
    end
  end
  table.sort(names)
  return names
end

t.case("tv is a plain global table of class tables", function()
  t.eq(type(tv), "table", "tv")
  t.eq(getmetatable(tv), nil, "tv has no module metatable")
  local classes = 0
  -- Entries of the hand-written registrations and of the physics module, which the player
  -- state runs after the core's.
  local addedLater = {GLNode = true, DrawPrimitives = true, utils = true, LabelBMFont = true, LabelTTF = true}
  for name, class in pairs(tv) do
    if not addedLater[name] and not name:find("Physics") then
      t.eq(rawget(class, ".isclass"), true, name .. " is a class table")
      local keys = 0
      for _ in pairs(class) do keys = keys + 1 end
      t.eq(keys, 1, name .. " holds nothing but its mark")
      classes = classes + 1
    end
  end
  t.eq(classes, 262, "classes in tv")
end)

t.case("a class reaches its bases' methods; a class without a base reaches none", function()
  for _, name in ipairs({"retain", "release", "getReferenceCount"}) do
    t.eq(type(tv.Node[name]), "function", "tv.Node." .. name)
    t.same(tv.Node[name], rawget(getmetatable(tv.Ref), name), "tv.Node." .. name .. " is tv.Ref's")
    t.eq(tv.Director[name], nil, "tv.Director." .. name)
    t.eq(tv.TMXMapInfo[name], nil, "tv.TMXMapInfo." .. name)
  end
end)

t.case("classes without methods exist and pass their bases' methods on", function()
  for _, pair in ipairs({{"ActionInstant", "CallFunc"}, {"EaseBounce", "EaseBounceIn"},
                         {"EventAcceleration"}, {"TiledGrid3DAction", "ShakyTiles3D"}}) do
    local class, derived = pair[1], pair[2]
    t.eq(rawget(tv[class], ".isclass"), true, "tv." .. class)
    t.eq(#ownMethods(tv[class]), 0, "tv." .. class .. " methods")
    t.eq(type(tv[class].retain), "function", "tv." .. class .. " reaches tv.Ref")
    if derived then
      t.truthy(getmetatable(getmetatable(tv[derived])) == getmetatable(tv[class]),
               "tv." .. derived .. " derives from tv." .. class)
      t.eq(type(tv[derived].retain), "function", "tv." .. derived .. " reaches tv.Ref")
    end
  end
end)

t.case("own entries and inherited ones", function()
  t.eq(type(tv.Node.create), "function", "tv.Node.create")
  t.eq(type(tv.Node.new), "function", "tv.Node.new")
  t.same(tv.Sprite.getTag, tv.Node.getTag, "tv.Sprite (no getTag of its own) reaches tv.Node's getTag")
  t.same(tv.Node.retain, rawget(getmetatable(tv.Ref), "retain"), "inherited from tv.Ref")
  t.eq(tv.Properties.new, nil, "tv.Properties.new")
end)

t.case("tv.Node registers exactly its 135 names", function()
  local expected = {
    "new", "addChild", "removeComponent", "getDescription", "setRotationSkewY",
    "setOpacityModifyRGB", "setCascadeOpacityEnabled", "getChildren", "setOnExitCallback", "pause",
    "convertToWorldSpaceAR", "isIgnoreAnchorPointForPosition", "getChildByName",
    "updateDisplayedOpacity", "init", "getCameraMask", "setRotation", "setScaleZ", "setScaleY",
    "setScaleX", "setRotationSkewX", "setonEnterTransitionDidFinishCallback", "removeAllComponents",
    "getOpacity", "setCameraMask", "getTag", "getGLProgram", "getNodeToWorldTransform",
    "getPosition3D", "removeChild", "convertToWorldSpace", "getScene", "getEventDispatcher",
    "setSkewX", "setGLProgramState", "setOnEnterCallback", "stopActionsByFlags",
    "setNormalizedPosition", "setonExitTransitionDidStartCallback", "convertTouchToNodeSpace",
    "removeAllChildren", "getNodeToParentAffineTransform", "isCascadeOpacityEnabled", "setParent",
    "getName", "resume", "getRotation3D", "getNodeToParentTransform", "convertTouchToNodeSpaceAR",
    "convertToNodeSpace", "setPosition", "stopActionByTag", "reorderChild",
    "ignoreAnchorPointForPosition", "setSkewY", "setPositionZ", "setRotation3D", "setPositionX",
    "setNodeToParentTransform", "getAnchorPoint", "getNumberOfRunningActions", "updateTransform",
    "isVisible", "getChildrenCount", "convertToNodeSpaceAR", "addComponent", "runAction", "visit",
    "isOpacityModifyRGB", "getRotation", "getAnchorPointInPoints", "removeChildByName",
    "getGLProgramState", "setScheduler", "stopAllActions", "getSkewX", "getSkewY",
    "getDisplayedColor", "getActionByTag", "setName", "getDisplayedOpacity", "getLocalZOrder",
    "getScheduler", "getParentToNodeAffineTransform", "getOrderOfArrival", "setActionManager",
    "setColor", "isRunning", "getParent", "getPositionZ", "getPositionY", "getPositionX",
    "removeChildByTag", "setPositionY", "getNodeToWorldAffineTransform", "updateDisplayedColor",
    "setVisible", "getParentToNodeTransform", "isScheduled", "setGlobalZOrder", "setScale",
    "getChildByTag", "setOrderOfArrival", "getScaleZ", "getScaleY", "getScaleX", "setLocalZOrder",
    "getWorldToNodeAffineTransform", "setCascadeColorEnabled", "setOpacity", "cleanup",
    "getComponent", "getContentSize", "stopAllActionsByTag", "getColor", "getBoundingBox",
    "setEventDispatcher", "getGlobalZOrder", "draw", "setUserObject", "removeFromParent",
    "setPosition3D", "update", "sortAllChildren", "getWorldToNodeTransform", "setGLProgram",
    "getScale", "getNormalizedPosition", "getRotationSkewX", "getRotationSkewY", "setTag",
    "isCascadeColorEnabled", "stopAction", "getActionManager", "create",
  }
  t.eq(#expected, 135, "names listed")
  table.sort(expected)
  t.eq(table.concat(ownMethods(tv.Node), " "), table.concat(expected, " "), "tv.Node's names")
end)

t.case("the method counts of the classes bound so far", function()
  for class, count in pairs({Director = 65, Application = 6, Device = 5, Console = 5, Ref = 3}) do
    t.eq(#ownMethods(tv[class]), count, "tv." .. class)
  end
end)

t.case("an existing tv table is reused and keeps its other fields", function()
  local target = {tv = {keep = "me"}}
  local kept = target.tv
  local result, grown = luarun.registerCore(target)
  t.eq(result, 1, "result")
  t.eq(grown, 0, "stack growth")
  t.same(target.tv, kept, "the same table")
  t.eq(kept.keep, "me", "other field")
  t.eq(rawget(kept.Node, ".isclass"), true, "tv.Node registered into it")
  local fresh = {}
  luarun.registerCore(fresh)
  t.eq(type(fresh.tv), "table", "a missing tv is created")
  t.eq(getmetatable(fresh.tv.Node), getmetatable(tv.Node), "class metatables are per state")
end)
