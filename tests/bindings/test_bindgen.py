"""The binding generator: what its validator refuses and the form its bindings take."""

import os
import re
import sys
import tempfile
import textwrap
import unittest

ROOT = os.environ.get("SIM_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "bindgen"))

import emit  # noqa: E402
import tables  # noqa: E402

KINDS = tables.read_kinds(os.path.join(ROOT, "bindings", "common", "BindingKinds.h"))

MODULE = """
module core table=tv word=none
extern Renderer
class Ref
class Node : Ref
class Sprite : Node
class Director
"""

NODE = """
class Node (4)
new ()
m addChild   (Node, int) | (Node) | (Node, int, str) -> self
m removeChildByName (str, bool=true) -> self
s create     () -> Node
"""


def make_tree(files):
    """A bindings folder in a temporary directory: {"core/core.module": text, ...}."""
    root = tempfile.mkdtemp()
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))
    return root


def load(files, module="core"):
    root = make_tree(files)
    return tables.load(os.path.join(root, module, module + ".module"), KINDS)


def problems(files, module="core"):
    try:
        load(files, module)
    except tables.BindgenError as e:
        return e.problems
    return []


class ValidatorRefuses(unittest.TestCase):
    """Each broken table is refused with a message that names the fault and its line."""

    CASES = [
        ("a name registered twice in a class",
         {"core/Node.bind": NODE + "s create () -> Node\n"},
         r"Node\.bind:\d+: 'create' is registered twice in class 'Node'"),
        ("a base registered after its derived class",
         {"core/core.module": MODULE.replace("class Ref\nclass Node : Ref",
                                             "class Node : Ref\nclass Ref")},
         r"core\.module:\d+: base 'Ref' of 'Node' is registered after it"),
        ("a base never registered",
         {"core/core.module": MODULE + "class Label : Widget\n"},
         r"base 'Widget' of 'Label' is never registered"),
        ("an extern type as a base",
         {"core/core.module": MODULE + "class Batch : Renderer\n"},
         r"base 'Renderer' of 'Batch' is never registered"),
        ("a spared shared instance without a collector",
         {"core/core.module": MODULE + "class Pool shared=getInstance\n"},
         r"core\.module:\d+: shared= names the instance a collector spares; give collector="),
        ("a class registered twice",
         {"core/core.module": MODULE + "class Sprite : Node\n"},
         r"class 'Sprite' is registered twice"),
        ("a declared name count that disagrees",
         {"core/Node.bind": NODE.replace("(4)", "(5)")},
         r"class 'Node' declares 5 names but its table has 4"),
        ("an unknown argument kind",
         {"core/Node.bind": NODE + "m setThing (Widget) -> self\n"},
         r"unknown argument kind 'Widget'"),
        ("an unknown result kind",
         {"core/Node.bind": NODE + "m getThing () -> Vec9\n"},
         r"unknown result kind 'Vec9'"),
        ("a kind that only reads, used as a result",
         {"core/Node.bind": NODE + "m getThing () -> func\n"},
         r"kind 'func' cannot be a result"),
        ("an unknown row option",
         {"core/Node.bind": NODE + "m x () -> self colour=red\n"},
         r"unknown option 'colour'"),
        ("an unknown signature option",
         {"core/Node.bind": NODE + "m x () cal=y -> self\n"},
         r"unknown option 'cal'"),
        ("an unknown class option in the module",
         {"core/core.module": MODULE + "class Layer : Node gc=delete\n"},
         r"unknown option 'gc'"),
        ("an unknown collector",
         {"core/core.module": MODULE + "class Layer : Node collector=free\n"},
         r"unknown collector 'free'"),
        ("an unknown row kind",
         {"core/Node.bind": NODE + "x foo () -> self\n"},
         r"unknown row kind 'x'"),
        ("a table of a class the module does not register",
         {"core/Widget.bind": "class Widget\nm x () -> self\n"},
         r"class 'Widget' is not in the module's registration order"),
        ("two tables of one class",
         {"core/Node2.bind": "class Node\nm x () -> self\n"},
         r"class 'Node' already has a table"),
        ("defaults in a row with several signatures",
         {"core/Node.bind": NODE + "m x (int, bool=true) | () -> self\n"},
         r"default arguments in a row with several signatures"),
        ("a required argument after a default",
         {"core/Node.bind": NODE + "m x (int=1, bool) -> self\n"},
         r"a required argument follows a default one"),
        ("a static before a member",
         {"core/Node.bind": NODE + "m late () -> self\n"},
         r"'late' is out of place"),
        ("two rows that generate one binding",
         {"core/Node.bind": NODE + "s create2 () -> Node method=create\n"},
         r"binding 'lua_tavik_Node_create' is generated twice"),
        ("a constructor with a result",
         {"core/Node.bind": NODE.replace("new ()", "new () -> Node")},
         r"a constructor has no result kind"),
        ("a member without a result",
         {"core/Node.bind": NODE + "m x ()\n"},
         r"row 'x' needs '-> <result>'"),
        ("a vector of an unregistered type",
         {"core/Node.bind": NODE + "m x ([Renderer]) -> self\n"},
         r"a vector of an unregistered type"),
        ("a hold option of another value",
         {"core/Node.bind": NODE + "m x () -> self hold=yes\n"},
         r"hold= is none"),
        ("a hold option on a static",
         {"core/Node.bind": NODE.replace("s create     () -> Node", "s create     () -> Node hold=none")},
         r"hold= applies to members only"),
        ("a module that requires a missing one",
         {"ui/ui.module": "module ui table=tvui\nrequires studio\n"},
         r"required module 'studio' not found"),
    ]

    def test_each_fault_is_reported(self):
        for title, changes, pattern in self.CASES:
            with self.subTest(title):
                files = {"core/core.module": MODULE, "core/Node.bind": NODE}
                files.update(changes)
                module = "ui" if any(k.startswith("ui/") for k in changes) else "core"
                found = problems(files, module)
                self.assertTrue(any(re.search(pattern, p) for p in found),
                                "%r not in %r" % (pattern, found))

    def test_every_problem_of_a_run_is_reported_at_once(self):
        files = {"core/core.module": MODULE + "class Sprite : Node\n",
                 "core/Node.bind": NODE.replace("(4)", "(9)").replace(
                     "s create", "m x (Widget) -> self\ns create")}
        self.assertEqual(len(problems(files)), 3)


class ValidatorAccepts(unittest.TestCase):
    def test_a_sound_module(self):
        self.assertEqual(problems({"core/core.module": MODULE, "core/Node.bind": NODE}), [])

    def test_the_core_module(self):
        module = tables.load(os.path.join(ROOT, "bindings", "core", "core.module"), KINDS)
        self.assertEqual(len(module.classes), 262)
        self.assertEqual(len(emit.generated_rows(module.find_class("Node"))), 135)

    def test_a_module_whose_bases_are_in_a_required_module(self):
        module = load({"core/core.module": MODULE, "core/Node.bind": NODE,
                       "ui/ui.module": "module ui table=tvui\nrequires core\n"
                                       "class Widget : tv.Node\nclass Button : Widget\n",
                       "ui/Widget.bind": "class Widget (2)\nm addChild (Node, int) -> self\n"
                                         "s create () -> Widget\n"}, "ui")
        self.assertEqual(module.prefix, "lua_tavik_ui_")
        self.assertEqual(module.find_class("Widget").lua_type, "tvui.Widget")

    def test_a_required_module_in_a_folder_of_another_name(self):
        module = load({"core/core.module": MODULE, "core/Node.bind": NODE,
                       "3d/scene3d.module": "module scene3d table=tv word=3d\nrequires core\n"
                                            "class Sprite3D : tv.Node\n",
                       "physics3d/physics3d.module": "module physics3d table=tv\nrequires core scene3d\n"
                                                     "class PhysicsSprite3D : tv.Sprite3D\n"},
                      "physics3d")
        base = tables.resolve_base(module, module.find_class("PhysicsSprite3D").base)
        self.assertEqual(base.lua_type, "tv.Sprite3D")


def generate(table_text, extra_classes=""):
    module = load({"core/core.module": MODULE + extra_classes, "core/Node.bind": table_text})
    files = emit.module_outputs(module, KINDS, 1)
    return files["bindings_1.cpp"], files


def function_text(source, name):
    m = re.search(r"^int %s\(lua_State\* L\)\n\{\n(.*?)^\}" % re.escape(name), source,
                  re.S | re.M)
    return m.group(1) if m else None


class EmittedForm(unittest.TestCase):
    def test_count_error_form_and_expected_count_by_binding_kind(self):
        source, _ = generate("""
            class Node
            new (int) | ()                      expect=1
            m fixed      (int, int)             -> self
            m defaults   (str, bool=true, int=3) -> self
            m overloads  (Node, int) | (Node) | (Node, int, str) -> self
            m explicit   (int) | (int, int)     -> self  expect=1
            s single     (num, num=2)           -> self
            s overloaded (Rect) | ()            -> Node
            s forced     (Rect) | ()            -> Node  form=single
            """)
        cases = [
            ("lua_tavik_Node_constructor", "kMember", "tv.Node:Node", 1),
            ("lua_tavik_Node_fixed", "kMember", "tv.Node:fixed", 2),
            ("lua_tavik_Node_defaults", "kMember", "tv.Node:defaults", 1),
            ("lua_tavik_Node_overloads", "kMember", "tv.Node:overloads", 3),
            ("lua_tavik_Node_explicit", "kMember", "tv.Node:explicit", 1),
            ("lua_tavik_Node_single", "kStaticSingle", "tv.Node:single", 1),
            ("lua_tavik_Node_overloaded", "kStaticOverloaded", "tv.Node:overloaded", 0),
            ("lua_tavik_Node_forced", "kStaticSingle", "tv.Node:forced", 0),
        ]
        for fn, form, lua, expected in cases:
            with self.subTest(fn):
                body = function_text(source, fn)
                self.assertIsNotNone(body)
                self.assertIn('return F::countError(L, F::%s, "%s", argc, %d);'
                              % (form, lua, expected), body)

    def test_member_checks_receiver_before_counting(self):
        source, _ = generate("class Node\nm setVisible (bool) -> self\ns create () -> Node\n")
        body = function_text(source, "lua_tavik_Node_setVisible")
        self.assertLess(body.index("F::self<tavik2d::Node>(L, \"tv.Node\", "
                                   "\"lua_tavik_Node_setVisible\")"), body.index("argc"))
        self.assertNotIn("F::self", function_text(source, "lua_tavik_Node_create"))

    def test_members_hold_their_receiver_through_the_call(self):
        source, _ = generate("class Node\nm addChild (Node) | (Node, int) -> self\n"
                             "m getName () -> str\nm count () -> num hold=none\n"
                             "m setHeight (num) call=`$self->setDimensions($self->getWidth(), $1)` -> self\n"
                             "s create () -> Node\n")
        hold = "[[maybe_unused]] const auto held = F::hold(self);"
        for fn, call in [("lua_tavik_Node_addChild", "self->addChild(K::Object<O::tv_Node>::pass(a1));"),
                         ("lua_tavik_Node_getName", "self->getName()"),
                         ("lua_tavik_Node_setHeight", "self->setDimensions(")]:
            with self.subTest(fn):
                body = function_text(source, fn)
                # After the arguments are read (a conversion error raises before any hold).
                self.assertLess(body.index("F::self"), body.index(hold))
                self.assertLess(body.index(hold), body.index(call))
        self.assertEqual(function_text(source, "lua_tavik_Node_addChild").count(hold), 2)
        self.assertNotIn("F::hold", function_text(source, "lua_tavik_Node_count"))
        self.assertNotIn("F::hold", function_text(source, "lua_tavik_Node_create"))

    def test_one_signature_converts_all_then_raises_invalid_arguments(self):
        source, _ = generate("class Node\nm removeChildByName (str, bool=true) -> self\n")
        body = function_text(source, "lua_tavik_Node_removeChildByName")
        self.assertIn("K::Bool::Storage a2 = true;", body)
        self.assertIn("if (argc >= 2) ok = K::Bool::read(L, 3, &a2, "
                      "\"tv.Node:removeChildByName\") && ok;", body)
        self.assertIn('if (!ok) F::invalidArguments(L, "lua_tavik_Node_removeChildByName");',
                      body)
        self.assertIn("self->removeChildByName(K::Str::pass(a1), K::Bool::pass(a2));", body)

    def test_overloads_move_on_silently_and_never_raise_invalid_arguments(self):
        source, _ = generate("class Node\nm removeAllChildren (bool) call=removeAllChildrenWith"
                             "Cleanup | () call=removeAllChildren -> self\n")
        body = function_text(source, "lua_tavik_Node_removeAllChildren")
        self.assertNotIn("invalidArguments", body)
        self.assertIn('if (!K::Bool::read(L, 2, &a1, "tv.Node:removeAllChildrenWithCleanup"))'
                      ' break;', body)
        self.assertIn("self->removeAllChildrenWithCleanup(K::Bool::pass(a1));", body)
        self.assertIn("self->removeAllChildren();", body)
        self.assertLess(body.index("argc == 1"), body.index("argc == 0"))

    def test_renamed_registration_keeps_the_engine_method_in_texts_and_name(self):
        source, files = generate("class Node\nm endToLua () -> self method=end\n")
        body = function_text(source, "lua_tavik_Node_end")
        self.assertIn('"tv.Node:end"', body)
        self.assertIn("self->end();", body)
        self.assertIn('{"endToLua", lua_tavik_Node_end},', source)
        self.assertIn("int lua_tavik_Node_end(lua_State* L);", files["GeneratedBindings.h"])

    def test_results_by_kind(self):
        source, _ = generate("""
            class Node
            m a () -> self
            m b () -> nopush
            m c () -> [Node]
            m d () -> Sprite
            m e () -> num
            """)
        self.assertIn("return F::returnSelf(L);", function_text(source, "lua_tavik_Node_a"))
        self.assertIn("lua_settop(L, 1);", function_text(source, "lua_tavik_Node_b"))
        self.assertIn("K::ObjectVector<O::tv_Node>::push(L, self->c());",
                      function_text(source, "lua_tavik_Node_c"))
        self.assertIn("K::Object<O::tv_Sprite>::push(L, self->d());",
                      function_text(source, "lua_tavik_Node_d"))
        self.assertIn("K::Num::push(L, self->e());", function_text(source, "lua_tavik_Node_e"))

    def test_an_argument_without_conversion_never_matches(self):
        source, _ = generate("class Node\nm one (int, nocv) -> self\n"
                             "m two (nocv) | (int) -> self\n")
        one = function_text(source, "lua_tavik_Node_one")
        self.assertIn('F::invalidArguments(L, "lua_tavik_Node_one");', one)
        self.assertNotIn("self->one", one)
        two = function_text(source, "lua_tavik_Node_two")
        self.assertEqual(two.count("do {"), 1)

    def test_call_expressions_and_callbacks(self):
        source, _ = generate("class Node\n"
                             "m setHeight (num) call=`$self->setSize($self->getWidth(), $1)` -> self\n"
                             "m setOnEnterCallback (func) -> self\n")
        self.assertIn("self->setSize(self->getWidth(), K::Num::pass(a1));",
                      function_text(source, "lua_tavik_Node_setHeight"))
        self.assertIn("K::Func::read", function_text(source, "lua_tavik_Node_setOnEnterCallback"))

    def test_constructor_and_registration(self):
        source, files = generate(NODE, "class Pool collector=delete\n")
        self.assertIn('return F::pushConstructed(L, object, "tv.Node");',
                      function_text(source, "lua_tavik_Node_constructor"))
        self.assertIn('F::registerClass(L, "Node", "tv.Node", "tv.Ref", nullptr, '
                      'lua_tavik_Node_methods, typeid(tavik2d::Node));', source)
        self.assertIn('F::registerClass(L, "Pool", "tv.Pool", "", '
                      'tolua_delete_collector<tavik2d::Pool>,', source)
        self.assertIn('{"new", lua_tavik_Node_constructor},', source)
        source, _ = generate(NODE, "class Pool collector=delete shared=getInstance\n")
        self.assertIn('tolua_delete_collector_sparing<tavik2d::Pool, &tavik2d::Pool::getInstance>,', source)
        register = files["register.cpp"]
        self.assertLess(register.index("lua_tavik_Ref_register,"),
                        register.index("lua_tavik_Node_register,"))
        self.assertIn('tolua_module_sized(L, "tv", 0, 5);', register)

    def test_the_sweep_list_names_each_row_with_its_signatures(self):
        _, files = generate(NODE)
        listing = files["functions.lua"]
        self.assertIn('{name = "Node", type = "tv.Node", base = "tv.Ref", rows = {', listing)
        self.assertIn('{"m", "addChild", {{required = 2, "tv.Node", "int"}, {required = 1, "tv.Node"}, '
                      '{required = 3, "tv.Node", "int", "str"}}, result = "self"},', listing)
        self.assertIn('{"m", "removeChildByName", {{required = 1, "str", "bool"}}, result = "self"},', listing)
        self.assertIn('{"s", "create", {{required = 0}}, result = "tv.Node"},', listing)
        self.assertIn('{"new", "new", {{required = 0}}},', listing)

    def test_form_header_has_the_three_count_texts(self):
        form = emit.form_header()
        for text in (r'"%s has wrong number of arguments: %d, was expecting %d \n"',
                     r'"%s has wrong number of arguments: %d, was expecting %d\n "',
                     r'"%s has wrong number of arguments: %d, was expecting %d"'):
            self.assertIn(text, form)
        self.assertIn("\"#ferror in function '\") + binding + \"'.\"", form)
        self.assertIn("\"invalid 'cobj' in function '\") + binding + \"'\"", form)
        self.assertIn("\"invalid arguments in function '\") + binding + \"'\"", form)

    def test_chunks_share_out_every_class(self):
        module = tables.load(os.path.join(ROOT, "bindings", "core", "core.module"), KINDS)
        runs = emit.chunks_of(module, 6)
        self.assertEqual(len(runs), 6)
        self.assertEqual([c.name for run in runs for c in run], [c.name for c in module.classes])


if __name__ == "__main__":
    unittest.main()


GL = """
functions gl (5)  include=support/Gl.h  namespace=glsupport
f enable      (uint)
f _isShader   (uint) -> bool
f clearStencil (int, glbool) call=glClearStencilSeparate
f drawArrays  hand=lua_gl_drawArraysGuarded
f _linkProgram (uint) guard=ownProgram
"""


def function_table(text):
    root = make_tree({"gl.functions": text})
    return tables.load_function_table(os.path.join(root, "gl.functions"), emit.FUNCTION_KINDS)


class FunctionTables(unittest.TestCase):
    """The rows of a plain Lua table's functions (the gl table): what is refused, what is written."""

    REFUSED = [
        ("an unknown argument kind", "f x (uint, table)\n", r"unknown argument kind 'table'"),
        ("an unknown result", "f x (uint) -> str\n", r"unknown result kind 'str'"),
        ("a row with neither arguments nor a function", "f x\n",
         r"row 'x' needs an argument list, or hand=<function>"),
        ("a hand-written row with arguments", "f x (uint) hand=lua_gl_x\n",
         r"a hand-written row has no argument list"),
        ("a name registered twice", "f enable (int)\n", r"'enable' is registered twice"),
        ("two rows naming one function", "f isShader (uint)\n",
         r"function 'lua_gl_isShader' is named twice"),
        ("an unknown option", "f x () colour=red\n", r"unknown option 'colour'"),
        ("a guard on a hand-written row", "f x hand=lua_gl_x guard=ownX\n",
         r"a hand-written row has no argument list, result, call= or guard="),
        ("a guard on a row with a result", "f x (uint) -> num guard=ownX\n", r"a guarded row has no result"),
        ("a guard that is no function name", "f x (uint) guard=own-x\n", r"guard= needs a C\+\+ function name"),
    ]

    def test_each_fault_is_reported_with_its_line(self):
        for title, row, pattern in self.REFUSED:
            with self.subTest(title):
                with self.assertRaises(tables.BindgenError) as caught:
                    function_table(GL.replace("(5)", "") + row)
                self.assertTrue(any(re.search(r"gl\.functions:\d+: " + pattern, p)
                                    for p in caught.exception.problems), caught.exception.problems)

    def test_a_declared_count_that_disagrees(self):
        with self.assertRaises(tables.BindgenError) as caught:
            function_table(GL.replace("(5)", "(6)"))
        self.assertIn("declares 6 names but has 5", caught.exception.problems[0])

    def test_generated_bodies_hand_written_names_and_the_registration_order(self):
        table = function_table(GL)
        files = emit.function_outputs(table)
        source, header = files["functions.cpp"], files["GeneratedFunctions.h"]
        self.assertIn('#include "support/Gl.h"', source)
        self.assertIn("using namespace glsupport;", source)
        self.assertIn("int lua_gl_enable(lua_State* L) {\n"
                      "    checkArguments(L, \"u\", \"#ferror in function 'glEnable'.\");\n"
                      "    glEnable(toU(L, 1));\n"
                      "    return 0;\n}", source)
        # The leading "_" stays out of the C++ names; a result is pushed and counted.
        self.assertIn("lua_pushboolean(L, glIsShader(toU(L, 1)) != GL_FALSE);\n    return 1;",
                      source)
        # call= names the C function both in the call and in the argument errors.
        self.assertIn("checkArguments(L, \"ik\", \"#ferror in function 'glClearStencilSeparate'.\");\n"
                      "    glClearStencilSeparate(toI(L, 1), toK(L, 2));", source)
        # A guard is asked, with the C function's name, between the check and the call.
        self.assertIn("    checkArguments(L, \"u\", \"#ferror in function 'glLinkProgram'.\");\n"
                      "    if (!ownProgram(L, \"glLinkProgram\")) return 0;\n"
                      "    glLinkProgram(toU(L, 1));\n", source)
        # A hand-written function gets no body, but its declaration and its registration.
        self.assertNotIn("int lua_gl_drawArraysGuarded(lua_State* L) {", source)
        self.assertIn("int lua_gl_drawArraysGuarded(lua_State* L);", header)
        registered = re.findall(r'\{"(\w+)", LUA_CHECKED\((\w+)\)\}', source)
        self.assertEqual(registered, [("enable", "lua_gl_enable"), ("_isShader", "lua_gl_isShader"),
                                      ("clearStencil", "lua_gl_clearStencil"),
                                      ("drawArrays", "lua_gl_drawArraysGuarded"),
                                      ("_linkProgram", "lua_gl_linkProgram")])

    def test_the_gl_table(self):
        table = tables.load_function_table(
            os.path.join(ROOT, "manual", "tavik2d", "gl.functions"), emit.FUNCTION_KINDS)
        self.assertEqual(len(table.rows), 128)


HAND_MODULE = MODULE.replace("module core table=tv word=none",
                             "module core table=tv word=none hand=lua_tavik_manual_register "
                             "hand_namespace=tavik2d::manual")
HAND_NODE = NODE + """m addChild          hand=lua_tavik_Node_addChild_manual
m registerHandler   hand=lua_tavik_Node_registerHandler
m tag               hand=lua_tavik_Node_getTag set=lua_tavik_Node_setTag
m .collector        hand=lua_tavik_Node_collect
s createWithTrace   hand=lua_tavik_Node_createWithTrace
"""


class HandWrittenRows(unittest.TestCase):
    """hand= rows name a class's hand-written methods, stored after the module registered."""

    REFUSED = [
        ("two hand-written rows of one name", "m registerHandler hand=lua_other\n",
         r"'registerHandler' has two hand-written rows in class 'Node'"),
        ("a generated row after the hand-written ones", "m late () -> self\n",
         r"'late' is out of place"),
        ("an option of generated rows", "m x hand=lua_x method=y\n",
         r"option 'method' does not apply to a hand-written row"),
        ("a setter on a static", "s y hand=lua_y set=lua_set_y\n",
         r"set= makes a member row a field"),
        ("a row with neither a signature nor a function", "m z\n",
         r"row 'z' needs an argument list, or hand=<function>"),
    ]

    def test_each_fault_is_reported(self):
        for title, row, pattern in self.REFUSED:
            with self.subTest(title):
                found = problems({"core/core.module": HAND_MODULE, "core/Node.bind": HAND_NODE + row})
                self.assertTrue(any(re.search(pattern, p) for p in found), found)

    def test_a_module_without_a_function_to_store_them(self):
        found = problems({"core/core.module": MODULE, "core/Node.bind": HAND_NODE})
        self.assertTrue(any("need the module line's hand=" in p for p in found), found)

    def test_stored_apart_from_the_generated_bindings_in_their_order(self):
        module = load({"core/core.module": HAND_MODULE, "core/Node.bind": HAND_NODE})
        files = emit.module_outputs(module, KINDS, 1)
        # The count (4) holds the generated rows; the generated binding of addChild stays.
        self.assertIn("int lua_tavik_Node_addChild(lua_State* L)", files["bindings_1.cpp"])
        self.assertNotIn("registerHandler", files["bindings_1.cpp"] + files["GeneratedBindings.h"]
                         + files["functions.lua"])
        hand = files["hand.cpp"]
        self.assertIn("namespace tavik2d::manual {\nint lua_tavik_Node_addChild_manual(lua_State* L);",
                      hand)
        rows = re.findall(r'\{"([^"]+)", LUA_CHECKED\(tavik2d::manual::(\w+)\), (.*?), Store::(\w+)\}',
                          hand)
        self.assertEqual(rows, [
            ("addChild", "lua_tavik_Node_addChild_manual", "nullptr", "Method"),
            ("registerHandler", "lua_tavik_Node_registerHandler", "nullptr", "Method"),
            ("tag", "lua_tavik_Node_getTag", "LUA_CHECKED(tavik2d::manual::lua_tavik_Node_setTag)",
             "Field"),
            (".collector", "lua_tavik_Node_collect", "nullptr", "Collector"),
            ("createWithTrace", "lua_tavik_Node_createWithTrace", "nullptr", "Method"),
        ])
        self.assertIn('int lua_tavik_manual_register(lua_State* L) {\n    if (!L) return 0;\n'
                      '    extendClass(L, "tv.Node", kNode, 5);\n    return 0;\n}', hand)

    def test_the_core_module_names_its_hand_written_methods(self):
        module = tables.load(os.path.join(ROOT, "bindings", "core", "core.module"), KINDS)
        hand = [row for c in module.classes if c.table for row in c.table.rows if row.hand]
        self.assertEqual(len(hand), 136)
