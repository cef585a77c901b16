-- Data nested past any bound and name patterns that backtracking would take for ever on, as the
-- running player meets them: a property list 200,000 deep, read as a file, as data and as
-- animations, is refused with a log line (one 200 deep reads whole); a table written as a
-- property list is written whole, as deep as a script's tables go, and reads back whole, and one
-- deeper or holding itself is refused with a log line and false; searches by a pattern of nested
-- repeats over long names end at once whatever they find, and a search over many names is
-- bounded as a whole. The frame after each is read back.
-- player: expects log: containers nested deeper than 512 are refused
-- player: expects log: tv.FileUtils:writeValueMapToFile: a table nested deeper than 256 levels, or that holds itself, cannot be kept whole; it is refused
-- player: expects log: tv.FileUtils:writeValueVectorToFile: a table nested deeper than 256 levels
-- player: expects log: tv.FileUtils:writeToFile: a table nested deeper than 256 levels
-- player: expects log: Node::enumerateChildren: the search by "(a?){2000}" took its
-- player: expects log: Node::enumerateChildren: the search by "//(.?){2000}" took its
local T = require "playertest"

local RED, BLACK = {255, 0, 0}, {0, 0, 0}

-- A property list of dictionaries nested `depth` deep, each under the key "k", around a string.
local function nestedList(depth)
  return '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">' ..
         string.rep("<dict><key>k</key>", depth) .. "<string>deep</string>" .. string.rep("</dict>", depth) ..
         "</plist>\n"
end

-- How deep the value nests under "k", and what it holds there.
local function depthOf(value)
  local depth = 0
  while type(value) == "table" and value.k ~= nil do
    value = value.k
    depth = depth + 1
  end
  return depth, value
end

T.run(function()
  local scene = tv.Scene:create()
  scene:addChild(T.rect(RED, 200, 120, 40, 40))
  T.show(scene)
  local function expectDrawn(where)
    T.expectAt({{220, 140, RED, "the square"}, {260, 140, BLACK, "beside it"}}, 8, where)
  end

  local files = tv.FileUtils:getInstance()
  local deepText = nestedList(200000)
  local deepFile = T.writeProjectFile("deep.plist", deepText)
  local readers = {
    {"a file", function() return files:getValueMapFromFile(deepFile) end},
    {"data", function() return files:getValueMapFromData(deepText, #deepText) end},
    {"animations", function() tv.AnimationCache:getInstance():addAnimations(deepFile) return {} end},
  }
  for _, reader in ipairs(readers) do
    local value = reader[2]()
    T.eq(next(value), nil, "a list 200,000 deep read as " .. reader[1])
    T.frames(2)
    expectDrawn("after a list 200,000 deep read as " .. reader[1])
  end
  local within = nestedList(200)
  local depth, inner = depthOf(files:getValueMapFromFile(T.writeProjectFile("within.plist", within)))
  T.eq(depth, 200, "the depth of a list 200 deep read as a file")
  T.eq(inner, "deep", "what it holds at the bottom")
  T.eq((depthOf(files:getValueMapFromData(within, #within))), 200, "the depth of one read as data")

  -- Tables written as property lists, by each writer: one nested 256 levels deep is written and
  -- reads back whole; one a level deeper, one 1,000 deep or one that holds itself further down
  -- is refused with false, and nothing is written.
  local function nestedTable(depth)
    local root = {}
    local t = root
    for _ = 2, depth do
      t.k = {}
      t = t.k
    end
    t.k = "deep"
    return root
  end
  local function holdingItself()
    local root = nestedTable(5)
    root.k.k.k.again = root.k
    return root
  end
  local writers = {
    -- name, how a table of the depth is written, how it is read back as a table of the depth
    {"writeValueMapToFile", function(t, path) return files:writeValueMapToFile(t, path) end,
     function(path) return files:getValueMapFromFile(path) end},
    {"writeToFile", function(t, path) return files:writeToFile(t, path) end,
     function(path) return files:getValueMapFromFile(path) end},
    {"writeValueVectorToFile", function(t, path) return files:writeValueVectorToFile({t.k}, path) end,
     function(path) return {k = files:getValueVectorFromFile(path)[1]} end},
  }
  for _, writer in ipairs(writers) do
    local name, write, read = writer[1], writer[2], writer[3]
    local path = files:getWritablePath() .. name .. ".plist"
    for _, row in ipairs({{"256 levels", nestedTable(256), true}, {"257 levels", nestedTable(257), false},
                          {"1,000 levels", nestedTable(1000), false}, {"a table that holds itself", holdingItself(), false}}) do
      local what = string.format("%s of %s", name, row[1])
      os.remove(path)
      T.eq(write(row[2], path), row[3], what .. ": written")
      T.eq(files:isFileExist(path), row[3], what .. ": the file is there")
      if row[3] then
        local depth, inner = depthOf(read(path))
        T.eq(depth, 256, what .. ": the depth read back")
        T.eq(inner, "deep", what .. ": what it holds at the bottom")
      end
    end
    os.remove(path)
  end
  T.frames(2)
  expectDrawn("after the tables written")

  -- Names of 30 and 1,000 a's under the scene, and patterns of repeats inside repeats that fail
  -- on them only at their last character. Each search ends, and finds what matches.
  for _, length in ipairs({30, 1000}) do
    local long = tv.Node:create()
    long:setName(string.rep("a", length))
    scene:addChild(long)
    for _, pattern in ipairs({"(a*)*b", "//(a|aa)+b", "(a+)+$b", "(.*a){12}b"}) do
      local found = 0
      scene:enumerateChildren(pattern, function() found = found + 1 end)
      T.eq(found, 0, string.format("children of %d a's found by %s", length, pattern))
      T.eq(#tv.utils:findChildren(scene, pattern), 0, string.format("findChildren of %s", pattern))
    end
    local found = 0
    scene:enumerateChildren("(a*)*", function(child) found = found + (child == long and 1 or 0) end)
    T.eq(found, 1, string.format("the child of %d a's found by (a*)*", length))
    T.eq(#tv.utils:findChildren(scene, "(a|aa)+"), 1, "findChildren of (a|aa)+")
    T.frames(2)
    expectDrawn(string.format("after the searches over %d a's", length))
    long:removeFromParent()
  end

  -- A search is bounded as a whole, not name by name: a pattern that costs its most on each of
  -- 200 names of 1,024 a's, or much on each of 2,000 short ones, found by findChildren or by
  -- enumerateChildren, direct or recursive, ends once it has cost about what two of the long names
  -- cost it, with a log line, and what it found so far stands. The time of the search over one
  -- long name is the reference.
  local function named(parent, count, name)
    for i = 1, count do
      local child = tv.Node:create()
      child:setName(name(i))
      parent:addChild(child)
    end
    return parent
  end
  local long = string.rep("a", 1024)
  local alone = named(tv.Node:create(), 1, function() return long end)
  local function cpu(f)
    local from = os.clock()
    local result = f()
    return os.clock() - from, result
  end
  local reference = math.huge
  for _ = 1, 3 do
    local took, found = cpu(function() return #tv.utils:findChildren(alone, "(a?){2000}") end)
    T.eq(found, 1, "one long name is found within the bound")
    reference = math.min(reference, took)
  end
  local function counted(node, pattern)
    local found = 0
    node:enumerateChildren(pattern, function() found = found + 1 end)
    return found
  end
  local crowds = {
    -- name, the names, how many, the pattern, the search
    {"long names", function() return long end, 200, "(a?){2000}",
     function(node, pattern) return #tv.utils:findChildren(node, pattern) end},
    {"long names, enumerated", function() return long end, 200, "(a?){2000}", counted},
    {"short names", function(i) return string.format("enemy_%04d", i) end, 2000, "//(.?){2000}",
     function(node, pattern) return #tv.utils:findChildren(node, pattern) end},
    {"short names, enumerated", function(i) return string.format("enemy_%04d", i) end, 2000, "//(.?){2000}", counted},
  }
  for _, row in ipairs(crowds) do
    local crowd = named(tv.Node:create(), row[3], row[2])
    local took, found = cpu(function() return row[5](crowd, row[4]) end)
    T.check(found > 0 and found < row[3], string.format("%s: the search found %d of %d before it ended", row[1], found, row[3]))
    T.check(took < 10 * reference, string.format("%s: the search took %.3f s, one over one long name %.3f s", row[1], took, reference))
    T.frames(1)
  end
  T.frames(1)
  expectDrawn("after the searches over many names")
end)
