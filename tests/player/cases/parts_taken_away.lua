-- player: real input
-- player: row nodes
-- player: row text
-- player: row widgets
-- player: row controls
-- player: row others
-- What a class keeps of its own parts survives a script taking the parts away. Every class of the
-- bindings deriving from tv.Node is made in a shown scene with its parts (the drawing sweep's
-- makers, res/rows.lua: a button with its title, a scroll view with content, a table view with
-- cells, a menu with items, a label with letters...); a class no maker there makes is made by its
-- create() or new() with a child, and one that cannot be made has its reason below (a class with
-- neither fails the case). Its parts are its children and what its getters give that hangs in
-- its tree (protected children, a list's items, a label's letters). For each way a script takes
-- parts away
--   removed       all children and protected children removed, every part taken off
--   elsewhere     every part added to another node in the scene
--   emptied       the parts' own children and parts removed
-- the frames drain the autorelease pool, objects of the parts' classes take the freed memory, and
-- then everything the class (and each part it still holds in its tree, a menu's items say) does
-- with its parts runs again: frames, its layout and state changes, every bound method whose
-- arguments are plain values or new nodes (a new title, a new background), a press on a widget
-- held while its parts go and ended after, a touch through it, its clone, its leaving the scene
-- and coming back, and its removal. The
-- sanitizer build stops at any freed object reached. A part put elsewhere stays on the node it
-- was put on, and what it drew there it still draws through the class's layout.
-- PARTS_CLASS (the driver's environment) runs the rows of one class alone, in any row.
local T = require "playertest"
local catalogue = require "res.rows"

local tests = package.path:match("([^;]*)player/lib/%?%.lua")
package.path = tests .. "lua/lib/?.lua;" .. package.path
local hostile = require "hostile"

local director = tv.Director:getInstance()

-- Where the node stands, and where the parts put elsewhere go (the right half of the window).
local SPOT = {x = 120, y = 160}
local ELSEWHERE = {x = 360, y = 160}

local modules = {"core", "ui", "studio", "extension", "physics", "physics3d", "scene3d", "navmesh", "spine",
                 "tavikbuilder", "tsloader", "taviksonara", "audioengine", "experimental"}

-- ---------------------------------------------------------------------------------------------
-- The classes and their methods, from the lists the binding generator writes.

local entries = {}
for _, name in ipairs(modules) do
  for _, entry in ipairs(require("bindings." .. name .. ".functions").classes) do entries[entry.type] = entry end
end

-- The member rows of a class and its bases, the nearest of each name, in name order.
local function methodsOf(luaType)
  local byName, names = {}, {}
  local entry = entries[luaType]
  while entry do
    for _, row in ipairs(entry.rows) do
      if row[1] == "m" and not byName[row[2]] then
        byName[row[2]] = row
        names[#names + 1] = row[2]
      end
    end
    entry = entry.base and entries[entry.base]
  end
  table.sort(names)
  local rows = {}
  for i, name in ipairs(names) do rows[i] = byName[name] end
  return rows
end

-- Every registered class deriving from tv.Node (tv.Node too), by Lua type.
local function nodeClasses() return T.classesUnder("tv.Node") end

local function isKind(value, luaType)
  return type(value) == "userdata" and not tolua.isnull(value) and tolua.iskindof(value, luaType)
end

-- ---------------------------------------------------------------------------------------------
-- The makers: the drawing sweep's rows, and for the classes none of them makes, create() or new()
-- with a child; or the reason the class is not made here.

local reasons = {
  ["tv.Scene"] = "keeps no parts of its own: what it holds is the script's",
  ["tv.TVBProxy"] = "stands for what a builder file makes, which is made of its own classes",
  ["tv.Camera"] = "keeps no node: it sees the scene it is added to",
}
-- Every transition: it shows scenes it is given, none of which is a child a script takes away.
local function isTransition(name, above) return name == "tv.TransitionScene" or above["tv.TransitionScene"] end

local function layer(c, w, h, x, y)
  local l = tv.LayerColor:create({r = c[1], g = c[2], b = c[3], a = 255}, w, h)
  l:setPosition(x or 0, y or 0)
  return l
end

-- The class a maker's row names.
local function rowClass(row)
  local class = row[1]:match("^(%a+%.[%w_]+)")
  return class and class:gsub("'s$", "")
end

local function genericRow(luaType, class)
  return {luaType .. " made plainly", function()
    local meta = getmetatable(class)
    for _, name in ipairs({"create", "new"}) do
      local f = rawget(meta, name)
      if f then
        local ok, node = pcall(f, class)
        if ok and isKind(node, luaType) then
          node:addChild(layer({255, 0, 0}, 30, 30, -15, -15))
          return node
        end
      end
    end
  end}
end

-- The families the case's rows run, by the drawing sweep's row they come from or the class.
local function family(row)
  local class = rowClass(row) or ""
  if class:find("^tvui%.") then
    if row[1]:find("Text") or row[1]:find("RichText") or row[1]:find("EditBox") then return "text" end
    return "widgets"
  end
  if class:find("Label") then return "text" end
  if class:find("^tv%.Control") or class:find("^tv%.ScrollView") or class:find("^tv%.TableView")
     or class:find("TMX") or class:find("TileMap") or class:find("^tv%.Menu") then return "controls" end
  if class:find("^tvs%.") or class:find("^sp%.") or class:find("3D") or class:find("Light")
     or class:find("BillBoard") or class:find("Terrain") or class:find("Skybox") or class:find("^tv%.Attach")
     or not class:find("^tv%.") then return "others" end
  return "nodes"
end

-- ---------------------------------------------------------------------------------------------
-- The parts of a node: its children, and what its getters of plain arguments give that hangs
-- under it, each once.

-- Names whose call is no getter of a part, or takes the node's own work away: they are left out
-- of the driving calls too.
local LEFT_OUT = {
  release = "the script's own count", retain = "the script's own count", autorelease = "the script's own count",
  removeFromParent = "done at the end", removeFromParentAndCleanup = "done at the end",
  removeAllChildren = "a way parts are taken, not driving", removeAllChildrenWithCleanup = "a way parts are taken",
  removeAllProtectedChildren = "a way parts are taken", removeAllProtectedChildrenWithCleanup = "a way parts are taken",
  cleanup = "stops the node's own work for good", pause = "stops the node's own work",
  unscheduleUpdate = "stops the node's own work", unscheduleAllCallbacks = "stops the node's own work",
  unscheduleAllSelectors = "stops the node's own work", stopAllActions = "stops the node's own work",
  onEnter = "the tree's own calls", onExit = "the tree's own calls",
  onEnterTransitionDidFinish = "the tree's own calls", onExitTransitionDidStart = "the tree's own calls",
  ["begin"] = "a render texture's drawing, paired with its end", beginWithClear = "paired with its end",
  ["end"] = "a render texture's drawing", endToLua = "a render texture's drawing",
  visit = "the frame's own call", draw = "the frame's own call",
}

local function inTree(part, node)
  local at, guard = part, 0
  while at and guard < 50 do
    if at == node then return true end
    at, guard = at:getParent(), guard + 1
  end
  return false
end

local function partsOf(node, methods)
  local parts, seen = {}, {[node] = true}
  local function take(part)
    if isKind(part, "tv.Node") and not seen[part] and inTree(part, node) then
      seen[part] = true
      parts[#parts + 1] = part
    end
  end
  for _, child in ipairs(node:getChildren()) do take(child) end
  -- Getters of one part (an index or a place given as 0 and as 1, other plain values as a
  -- script may give them) and of none.
  for _, row in ipairs(methods) do
    local result = row.result
    if result and result:find("%.") and not LEFT_OUT[row[2]] and row[2]:find("^get") then
      for _, sig in ipairs(row[3]) do
        local plain = true
        for _, kind in ipairs(sig) do
          if kind:find("%.") or kind:sub(1, 1) == "[" then plain = false end
        end
        if plain then
          for _, index in ipairs(#sig > 0 and {0, 1} or {0}) do
            local args = {}
            for i, kind in ipairs(sig) do
              args[i] = (kind == "int" or kind == "uint" or kind == "ssize") and index or hostile.plausible(kind, {})
              if kind == "Vec2" then args[i] = {x = index, y = index} end
            end
            local ok, value = pcall(node[row[2]], node, unpack(args, 1, #sig))
            if ok then take(value) end
          end
        end
      end
    end
  end
  return parts
end

-- ---------------------------------------------------------------------------------------------
-- Driving a class's work on its parts.

local function plausible(kind)
  return hostile.plausible(kind, {live = function() return nil end})
end

-- A new node of a class the bindings take (a title, a background, a stencil), as a game makes
-- one; nil when the class has no plain maker.
local nodeMakers = {
  ["tv.Sprite"] = function() return tv.Sprite:create("res/quad.png") end,
  ["tv.Label"] = function() return tv.Label:createWithSystemFont("new", "Arial", 12) end,
  ["tvui.Scale9Sprite"] = function() return tvui.Scale9Sprite:create("res/widgets/nine.png") end,
}
local function newNode(luaType, classes)
  if nodeMakers[luaType] then return nodeMakers[luaType]() end
  local entry = classes[luaType]
  local meta = entry and getmetatable(entry.class)
  for _, name in ipairs({"create", "new"}) do
    local f = meta and rawget(meta, name)
    if f then
      local ok, node = pcall(f, entry.class)
      if ok and isKind(node, luaType) then return node end
    end
  end
end

-- Calls that change the tree by hand, outside what a class does with its parts.
local BY_HAND = {setParent = "sets the parent pointer alone, without the parent's list of children"}

-- Every method whose arguments are plain (numbers, flags, text, records) or new nodes (a new
-- title, background, image), in each of its forms, each flag both ways; what raises is left to
-- raise.
local function driveMethods(node, methods, classes)
  for _, row in ipairs(methods) do
    if not LEFT_OUT[row[2]] and not BY_HAND[row[2]] and not row[2]:find("^destroy") then
      for _, sig in ipairs(row[3]) do
        if tolua.isnull(node) then return end
        local args, flag, callable = {}, nil, true
        for i, kind in ipairs(sig) do
          if classes[kind] then
            args[i] = newNode(kind, classes)
            callable = callable and args[i] ~= nil
          elseif kind:find("%.") or kind:sub(1, 1) == "[" then
            callable = false
          else
            args[i] = plausible(kind)
            if kind == "bool" and not flag then flag = i end
          end
        end
        if callable then
          if flag then
            args[flag] = false
            pcall(node[row[2]], node, unpack(args, 1, #sig))
            args[flag] = true
          end
          pcall(node[row[2]], node, unpack(args, 1, #sig))
        end
      end
    end
  end
end

-- The layout and state changes a game makes: what a class does with its parts on its own.
local LAYOUT = {"doLayout", "forceDoLayout", "requestDoLayout", "updateLayout", "refreshView", "reloadData",
                "needsLayout", "updateDisplayedColor", "updateDisplayedOpacity", "jumpToTop", "jumpToBottom"}
local STATES = {"setEnabled", "setHighlighted", "setSelected", "setBright", "setOn", "setTouchEnabled"}

local function driveLayout(node)
  local size = node:getContentSize()
  node:setContentSize({width = size.width + 10, height = size.height + 10})
  for _, name in ipairs(STATES) do
    if node[name] then
      pcall(node[name], node, false)
      pcall(node[name], node, true)
    end
  end
  for _, name in ipairs(LAYOUT) do
    if node[name] then pcall(node[name], node) end
  end
  node:setContentSize(size)
end

local function isWidget(node)
  for _, luaType in ipairs({"tvui.Widget", "tv.Control", "tv.Menu", "tv.MenuItem", "tv.ScrollView"}) do
    if isKind(node, luaType) then return true end
  end
  return false
end

-- The design point in the left half nearest the node's middle.
local function middleOf(node)
  local box = node:getBoundingBox()
  local middle = node:getParent():convertToWorldSpace({x = box.x + box.width / 2, y = box.y + box.height / 2})
  return math.max(10, math.min(230, middle.x)), math.max(10, math.min(310, middle.y))
end

-- A press on the node's middle dragged aside, and a click there.
local function touch(node)
  local x, y = middleOf(node)
  T.flick(x, y, x + 20, y + 10)
  T.quickClick(x, y)
  T.frames(3)
end

-- Where a press goes that the parts then leave under: the first widget among the node's
-- children (a menu's item, a table's cell), or the node's middle.
local function pressPoint(node)
  for _, child in ipairs(node:getChildren()) do
    if isWidget(child) or isKind(child, "tv.TableViewCell") then return middleOf(child) end
  end
  return middleOf(node)
end

-- ---------------------------------------------------------------------------------------------
-- The ways a script takes parts away. Each returns the parts it put elsewhere.

-- Takes the part off its parent, also a protected part, as a script does.
local function detach(part)
  local parent = part:getParent()
  if not parent then return end
  tv.Node.removeFromParent(part)  -- (a bone shadows it with a call of its own)
  if part:getParent() == parent and parent.removeProtectedChild then parent:removeProtectedChild(part) end
end

local function removeAll(node)
  if node.removeAllProtectedChildren then pcall(node.removeAllProtectedChildren, node) end
  node:removeAllChildren()
end

local ways = {
  {"removed", function(node, parts)
     removeAll(node)
     for _, part in ipairs(parts) do
       if not tolua.isnull(part) then detach(part) end
     end
   end},
  {"elsewhere", function(_, parts, holder)
     local moved = {}
     for _, part in ipairs(parts) do
       if not tolua.isnull(part) and part:getParent() then
         part:retain()
         detach(part)
         if not part:getParent() then holder:addChild(part) end
         part:release()
         if part:getParent() == holder then moved[#moved + 1] = part end
       end
     end
     return moved
   end},
  {"emptied", function(_, parts)
     for _, part in ipairs(parts) do
       if not tolua.isnull(part) then
         local inner = partsOf(part, methodsOf(tolua.type(part)))
         removeAll(part)
         for _, p in ipairs(inner) do
           if not tolua.isnull(p) then detach(p) end
         end
       end
     end
   end},
}

-- Objects of the parts' classes, made so that the memory of the parts let go of is taken again.
local function fill(classes)
  local made = {}
  for luaType in pairs(classes) do
    local class = classes[luaType]
    for _ = 1, 3 do
      for _, name in ipairs({"create", "new"}) do
        local f = rawget(getmetatable(class), name)
        if f then
          local ok, object = pcall(f, class)
          if ok and isKind(object, "tv.Ref") then made[#made + 1] = object break end
        end
      end
    end
  end
  for _ = 1, 4 do made[#made + 1] = tv.Sprite:create("res/quad.png") end
  return made
end

-- ---------------------------------------------------------------------------------------------

T.run(function()
  local classes = nodeClasses()
  local only = os.getenv("PARTS_CLASS")
  if only == "" then only = nil end
  local rowName = os.getenv("PLAYER_TEST_ROW") or ""

  -- The rows, and the classes none of them makes.
  local rows, made = {}, {}
  for _, row in ipairs(catalogue.rows) do
    local class = rowClass(row)
    if class and classes[class] then
      made[class] = true
      rows[#rows + 1] = row
    end
    for _, other in ipairs(row.covers or {}) do made[other] = true end
  end
  local problems = {}
  local names = {}
  for name in pairs(classes) do names[#names + 1] = name end
  table.sort(names)
  for _, name in ipairs(names) do
    if not made[name] and not reasons[name] and not isTransition(name, classes[name].above) then
      local row = genericRow(name, classes[name].class)
      local ok, node = pcall(row[2])
      if ok and node then
        rows[#rows + 1] = row
      else
        problems[#problems + 1] = name .. ": no maker makes it, and no reason says why"
      end
    end
  end

  tv.SpriteFrameCache:getInstance():addSpriteFrames("res/sheet.plist")
  local scene = tv.Scene:createWithPhysics()
  T.show(scene)
  local ran = 0
  for _, row in ipairs(rows) do
    local class = rowClass(row)
    if (only and class == only) or (not only and family(row) == rowName) then
      for _, way in ipairs(ways) do
        local what = row[1] .. ", parts " .. way[1]
        release_print("parts: " .. what)
        local undo = row.physics and row.physics(scene, scene:getDefaultCamera(), SPOT)
        local node = row[2](SPOT)
        T.check(isKind(node, "tv.Node"), row[1] .. ": the maker made no node")
        local at = row.at or {0, 0}
        node:setPosition(SPOT.x + at[1], SPOT.y + at[2])
        scene:addChild(node)
        if row.setup then row.setup(node) end
        if row.change then row.change(node) end
        local holder = tv.Node:create()
        holder:setPosition(ELSEWHERE.x + at[1], ELSEWHERE.y + at[2])
        scene:addChild(holder)
        T.frames(1)
        local methods = methodsOf(tolua.type(node))
        local parts = partsOf(node, methods)
        local partClasses = {}
        for _, part in ipairs(parts) do
          local luaType = tolua.type(part)
          if classes[luaType] then partClasses[luaType] = classes[luaType].class end
        end
        -- A widget is pressed while its parts go, and the press moves and ends after.
        local pressed = isWidget(node) and {pressPoint(node)}
        if pressed then
          T.press(pressed[1], pressed[2])
          T.frames(3)
        end
        local moved = way[2](node, parts, holder) or {}
        T.frames(2)  -- the pool drains: what the script took away lives by the class's holds alone
        if pressed then
          T.moveTo(pressed[1] + 15, pressed[2] + 5)
          T.frames(2)
          T.release(pressed[1] + 15, pressed[2] + 5)
          T.frames(2)
        end
        local filler = fill(partClasses)
        -- What the parts put elsewhere draw there before the class's layout runs (the node hidden).
        local function inkElsewhere()
          node:setVisible(false)
          T.frames(1)
          local ink = T.inkAt(240, 0, 240, 320)
          node:setVisible(true)
          return ink
        end
        local inkBefore = #moved > 0 and inkElsewhere() or 0
        -- Whose work runs again: the node and the parts it still holds in its tree (a menu's
        -- items, a table's cells), each of them a class doing its own work on its own parts.
        local subjects = {node}
        for _, part in ipairs(parts) do
          if not tolua.isnull(part) and inTree(part, node) then subjects[#subjects + 1] = part end
        end
        parts = nil
        -- Frames, layouts and states; a part put elsewhere stays there and draws there.
        for _, subject in ipairs(subjects) do
          if not tolua.isnull(subject) then driveLayout(subject) end
        end
        T.frames(2)
        if #moved > 0 and not tolua.isnull(node) then
          local ink = inkElsewhere()
          for _, part in ipairs(moved) do
            if tolua.isnull(part) or part:getParent() ~= holder then
              problems[#problems + 1] = what .. ": a part put elsewhere (" .. tostring(tolua.type(part)) ..
                                        ") was taken from where the script put it"
              break
            end
          end
          if inkBefore > 0 and ink == 0 then
            problems[#problems + 1] = what .. ": the parts put elsewhere no longer draw there"
          end
        end
        -- Everything else the classes do. (A call may end the node or a part: a particle system
        -- told to go once it stops.)
        for _, subject in ipairs(subjects) do
          if not tolua.isnull(subject) then driveMethods(subject, methodsOf(tolua.type(subject)), classes) end
        end
        T.frames(2)
        local touched = 0
        for _, subject in ipairs(subjects) do
          if touched < 6 and not tolua.isnull(subject) and isWidget(subject) and subject:isVisible()
             and subject:getParent() then
            touch(subject)
            touched = touched + 1
          end
        end
        local alive = not tolua.isnull(node)
        if alive and node.clone then
          local ok, copy = pcall(node.clone, node)
          if ok and isKind(copy, "tv.Node") and not copy:getParent() then
            scene:addChild(copy)
            T.frames(1)
            driveLayout(copy)
            tv.Node.removeFromParent(copy)
          end
        end
        -- Out of the scene and back (what a class does as it leaves and enters), then out.
        if alive and node:getParent() == scene then
          node:retain()
          tv.Node.removeFromParent(node)
          T.frames(1)
          scene:addChild(node)
          node:release()
          T.frames(1)
        end
        if not tolua.isnull(node) then tv.Node.removeFromParent(node) end
        holder:removeFromParent()
        filler = nil
        if undo then undo() end
        T.frames(2)
        ran = ran + 1
      end
    end
  end
  release_print("parts: " .. ran .. " runs")
  T.check(ran > 0, "the row ran nothing")
  T.eq(table.concat(problems, "\n"), "", "problems")
end)
