-- tv.FileUtils: search paths, renames, property lists and the singleton's lifetime.
local t = require "testing"
luarun.fixture("engine")

local errors = require "bindingerrors"

local files = tv.FileUtils:getInstance()

-- A fresh folder under the system's temporary folder.
local function scratch()
  local name = os.tmpname()
  os.remove(name)
  t.truthy(files:createDirectory(name), "folder " .. name)
  return name .. "/"
end

t.case("the singleton is one plain userdata that outlives destroyInstance", function()
  t.same(tv.FileUtils:getInstance(), files, "the same userdata")
  t.eq(tolua.type(files), "tv.FileUtils", "its type")
  t.raises("tv.FileUtils:getInstance has wrong number of arguments: 1, was expecting 0\n ",
           function() return tv.FileUtils:getInstance(1) end)
  local paths = #files:getSearchPaths()
  files:addSearchPath("somewhere")
  t.same(tv.FileUtils:destroyInstance(), tv.FileUtils, "returns the class table")
  t.eq(#files:getSearchPaths(), paths, "the held userdata works on, reset")
end)

t.case("addSearchPath appends, or puts the path first with true", function()
  local root = scratch()
  files:addSearchPath(root .. "last")
  local list = files:getSearchPaths()
  t.eq(list[#list], root .. "last/", "at the end")
  t.same(files:addSearchPath(root .. "first", true), files, "returns self")
  t.eq(files:getSearchPaths()[1], root .. "first/", "at the front")
  t.raises(errors.count("member", "tv.FileUtils:addSearchPath", 0, 1), function() return files:addSearchPath() end)
  t.raises(errors.count("member", "tv.FileUtils:addSearchPath", 3, 1), function() return files:addSearchPath("a", true, 1) end)
  t.raises("invalid arguments in function 'lua_tavik_FileUtils_addSearchPath'",
           function() return files:addSearchPath("a", 1) end)
  t.raises(errors.count("member", "tv.FileUtils:addSearchResolutionsOrder", 0, 1),
           function() return files:addSearchResolutionsOrder() end)
  tv.FileUtils:destroyInstance()
  files:removeDirectory(root)
end)

t.case("renameFile: full paths, or names inside a folder", function()
  local root = scratch()
  t.eq(files:writeStringToFile("text", root .. "a.txt"), true, "written")
  t.eq(files:renameFile(root .. "a.txt", root .. "b.txt"), true, "full paths")
  t.eq(files:renameFile(root, "b.txt", "c.txt"), true, "inside a folder")
  t.eq(files:getStringFromFile(root .. "c.txt"), "text", "moved")
  t.eq(files:getFileSize(root .. "c.txt"), 4, "size")
  t.eq(files:renameFile(root .. "a.txt", root .. "d.txt"), false, "nothing to rename")
  t.raises("tv.FileUtils:renameFile has wrong number of arguments: 2, was expecting 3 \n",
           function() return files:renameFile({}, "b") end)
  t.raises("tv.FileUtils:renameFile has wrong number of arguments: 1, was expecting 3 \n",
           function() return files:renameFile("a") end)
  t.eq(files:isFileExist(nil), false, "nil asks about the empty name")
  t.eq(files:removeDirectory(root), true, "removed")
  t.eq(files:isDirectoryExist(root), false, "gone")
end)

t.case("value maps and vectors go through property-list files", function()
  local root = scratch()
  local map = {level = 3, name = "crate", ratio = 0.5, on = true, list = {1, "two", {deep = false}}}
  t.eq(files:writeToFile(map, root .. "map.plist"), true, "written")
  local back = files:getValueMapFromFile(root .. "map.plist")
  t.eq(back.level, 3, "number")
  t.eq(back.name, "crate", "string")
  t.eq(back.on, true, "boolean")
  t.eq(back.list[2], "two", "array element")
  t.eq(back.list[3].deep, false, "nested map")
  t.eq(files:writeValueVectorToFile({"a", 2}, root .. "list.plist"), true, "vector written")
  t.eq(files:getValueVectorFromFile(root .. "list.plist")[2], 2, "vector read")
  t.eq(next(files:getValueMapFromFile(root .. "list.plist")), nil, "a vector file is no map")

  local xml = files:getStringFromFile(root .. "map.plist")
  t.eq(files:getValueMapFromData(xml, #xml + 1000).level, 3, "a length past the end is cut to the string")
  t.eq(next(files:getValueMapFromData(xml, 10)), nil, "a cut document is no map")
  t.eq(next(files:getValueMapFromData(xml, -1)), nil, "a negative length reads nothing")
  files:removeDirectory(root)
end)

t.case("loadFilenameLookup names the engine method in its count error", function()
  t.raises(errors.count("member", "tv.FileUtils:loadFilenameLookupDictionaryFromFile", 0, 1),
           function() return files:loadFilenameLookup() end)
  t.same(files:loadFilenameLookup("no-such.plist"), files, "a missing file changes nothing")
  t.same(files:setFilenameLookupDictionary({["a.png"] = "b.png"}), files, "returns self")
  tv.FileUtils:destroyInstance()
end)
