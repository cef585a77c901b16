-- The error texts of generated bindings, for tests that pin them.
--   local errors = require "bindingerrors"
--   t.raises(errors.count("member", "tv.Node:addChild", 4, 3), ...)
local errors = {}

local formats = {
  member = "%s has wrong number of arguments: %d, was expecting %d \n",       -- members, constructors
  static = "%s has wrong number of arguments: %d, was expecting %d\n ",       -- one-signature statics
  overloaded = "%s has wrong number of arguments: %d, was expecting %d",      -- overloaded statics
}

function errors.count(kind, name, given, expected)
  return string.format(assert(formats[kind], kind), name, given, expected)
end

function errors.invalid(binding)
  return "invalid arguments in function '" .. binding .. "'"
end

return errors
