-- The count-error texts of the generated bindings, by binding kind, for exact comparisons.
--   local count = require("bindingerrors").count
--   t.raises(count("tv.Node:addChild", 4, 3, "member"), ...)
local bindingerrors = {}

local formats = {
  member = "%s has wrong number of arguments: %d, was expecting %d \n",      -- members, constructors
  static = "%s has wrong number of arguments: %d, was expecting %d\n ",      -- one-signature statics
  overloaded = "%s has wrong number of arguments: %d, was expecting %d",     -- overloaded statics
}

function bindingerrors.count(name, given, expected, kind)
  return string.format(assert(formats[kind], "binding kind"), name, given, expected)
end

return bindingerrors
