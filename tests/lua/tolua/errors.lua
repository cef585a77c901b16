-- Errors that tolua raises into scripts: exact texts, with the caller's position in front.
local t = require "testing"
luarun.fixture("tolua")

local Node, Counter = fixture.Node, fixture.Counter

t.case("operators on objects whose class has none", function()
  local a, b = Node:create(), Node:create()
  local message = t.raises("Attempt to perform operation on an invalid operand", function() return a + b end)
  t.truthy(message:find("^.-errors%.lua:%d+: "), "raised at the script's line: " .. message)
  for name, op in pairs({
    sub = function() return a - b end, mul = function() return a * b end,
    div = function() return a / b end, lt = function() return a < b end,
    le = function() return a <= b end, number = function() return 1 + a end,
  }) do
    t.raises("Attempt to perform operation on an invalid operand", op)
  end
  t.eq(a == b, false, "== without .eq is false, not an error")
end)

t.case("operators a class defines", function()
  local a, b = Counter:new(2), Counter:new(3)
  local sum = a + b
  t.eq(tolua.type(sum), "fixture.Counter")
  t.eq(sum.value, 5)
  t.eq(a < b, true)
  t.eq(b < a, false)
  t.eq(a == Counter:new(2), true, ".eq compares values")
  t.eq(a == b, false)
end)

t.case("calling a class table", function()
  t.raises("Attempt to call a non-callable object.", function() return Node() end)
  t.raises("Attempt to call a non-callable object.", function() return Node:create()() end)
  local c = Counter(7)
  t.eq(c.value, 7, ".call receives the class metatable and the arguments")
end)

t.case("#f messages name the argument, the type found and the type expected", function()
  local n = Node:create()
  t.raises("error in function 'addChild'.\n     argument #2 is 'number'; 'fixture.Node' expected.\n",
           function() return n:addChild(3) end)
  t.raises("error in function 'addChild'.\n     argument #2 is 'fixture.Counter'; 'fixture.Node' expected.\n",
           function() return n:addChild(Counter:new(1)) end)
  t.raises("error in function 'addChild'.\n     argument #1 is 'class fixture.Node'; 'fixture.Node' expected.\n",
           function() return Node.addChild(getmetatable(Node), n) end)
  t.raises("error in function 'addChild'.\n     argument #2 is '[no object]'; 'fixture.Node' expected.\n",
           function() return n:addChild() end)
  t.raises("error in function 'create'.\n     argument #1 is 'table'; 'fixture.Node' expected.\n",
           function() return Node.create({}) end)
end)

t.case("#v messages name the value found and the type expected", function()
  local n = Node:create()
  t.raises("invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n",
           function() n.tag = "x" end)
  t.eq(n.tag, 0, "not assigned")
end)

t.case("other messages are raised as they stand", function()
  local n = Node:create()
  fixture.Ref.destroy(n)
  t.raises("invalid 'cobj' in function 'addChild'", function() return n:addChild(Node:create()) end)
end)
