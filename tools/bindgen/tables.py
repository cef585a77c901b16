"""Binding tables: the module file and class table parsers, the model and the validator."""

import glob
import os
import re

# Row kinds of a class table and what they bind.
ROW_KINDS = {"new": "constructor", "m": "member", "s": "static"}
ROW_OPTIONS = {"method", "binding", "expect", "form", "hand", "set", "hold"}
# The options of a hand-written row: its function, and a field's setter.
HAND_OPTIONS = {"hand", "set"}
# The one name a hand-written row may give that is no identifier: the class's collector.
COLLECTOR_NAME = ".collector"
SIG_OPTIONS = {"call", "ret"}
FORMS = {"single", "overloaded"}
MODULE_OPTIONS = {"table", "word", "namespace", "hand", "hand_namespace"}
CLASS_OPTIONS = {"engine", "collector", "shared"}
COLLECTORS = {"delete"}
EXTERN_OPTIONS = {"lua", "engine", "tag"}

# Kinds the generator itself handles; every other kind comes from the traits header.
RESULT_SELF = "self"        # no result: the first argument is returned
RESULT_NOPUSH = "nopush"    # a result with no conversion: nothing pushed, the first argument returned
ARG_NEVER = "nocv"          # a parameter with no conversion: the signature never matches

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*$")
QUALIFIED = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_]*)$")


class BindgenError(Exception):
    """All problems found in one run, one "file:line: message" per line."""

    def __init__(self, problems):
        self.problems = list(problems)
        super().__init__("\n".join(self.problems))


class Problems:
    def __init__(self):
        self.items = []

    def add(self, where, message):
        self.items.append("%s: %s" % (where, message))

    def raise_if_any(self):
        if self.items:
            raise BindgenError(self.items)


# ---------------------------------------------------------------------------------------------
# Model

class Arg:
    def __init__(self, kind, default=None):
        self.kind = kind
        self.default = default


class Signature:
    def __init__(self, args, options, where):
        self.args = args
        self.options = options
        self.where = where

    @property
    def required(self):
        return sum(1 for a in self.args if a.default is None)


class Row:
    def __init__(self, kind, name, sigs, result, options, where):
        self.kind = kind          # "new", "m" or "s"
        self.name = name          # the registered Lua name ("new" for constructors)
        self.sigs = sigs
        self.result = result      # None for constructors
        self.options = options
        self.where = where

    @property
    def method(self):
        """The engine method whose name the texts and the binding carry."""
        return self.options.get("method", self.name)

    @property
    def hand(self):
        """The hand-written function the row names (hand=), or None for a generated binding."""
        return self.options.get("hand")


class ClassTable:
    def __init__(self, name, count, where):
        self.name = name
        self.count = count
        self.rows = []
        self.where = where


class ModuleClass:
    def __init__(self, name, base, options, where):
        self.name = name
        self.base = base          # as written: "", "Ref" or "tv.Ref"
        self.options = options
        self.where = where
        self.module = None
        self.table = None         # its ClassTable, when one exists

    @property
    def lua_type(self):
        return "%s.%s" % (self.module.table, self.name)

    @property
    def engine(self):
        return self.options.get("engine") or "%s::%s" % (self.module.namespace, self.name)


class Extern:
    """A Lua type that no registration declares; an argument of it accepts only nil."""

    def __init__(self, name, options, module, where):
        self.name = name
        self.module = module
        self.options = options
        self.where = where

    @property
    def lua_type(self):
        return self.options.get("lua") or "%s.%s" % (self.module.table, self.name)

    @property
    def engine(self):
        return self.options.get("engine") or "%s::%s" % (self.module.namespace, self.name)

    @property
    def tag(self):
        """How the engine declares the type, for its forward declaration: class or struct."""
        return self.options.get("tag", "class")


class Module:
    def __init__(self, path):
        self.path = path
        self.folder = os.path.dirname(path)
        self.name = None
        self.table = None
        self.word = None
        self.namespace = "tavik2d"
        self.includes = []
        self.requires = []        # names, resolved to Module objects in self.required
        self.required = []
        self.classes = []
        self.externs = []
        self.table_files = []
        self.hand = None          # the function that stores the hand-written rows (hand=)
        self.hand_namespace = ""  # the namespace of the hand-written functions

    @property
    def prefix(self):
        """Prefix of every generated function name: lua_tavik_ or lua_tavik_<word>_."""
        return "lua_tavik_" if not self.word else "lua_tavik_%s_" % self.word

    @property
    def register_function(self):
        return self.prefix + "register"

    def find_class(self, name):
        for c in self.classes:
            if c.name == name:
                return c
        return None


# ---------------------------------------------------------------------------------------------
# Tokens

def tokenize(text, where, problems):
    """Splits a row into words, "(...)" groups, "|" and "->"; `backticks` quote spaces and bars."""
    tokens = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif c == "|":
            tokens.append("|")
            i += 1
        elif text.startswith("->", i):
            tokens.append("->")
            i += 2
        elif c == "(":
            depth, j, quoted = 0, i, False
            while j < n:
                ch = text[j]
                if ch == "`":
                    quoted = not quoted
                elif not quoted and ch == "(":
                    depth += 1
                elif not quoted and ch == ")":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            if j >= n:
                problems.add(where, "unbalanced parenthesis")
                return None
            tokens.append(text[i:j + 1])
            i = j + 1
        else:
            j, quoted = i, False
            while j < n and (quoted or not (text[j].isspace() or text[j] in "|(")):
                if text[j] == "`":
                    quoted = not quoted
                j += 1
            if quoted:
                problems.add(where, "unclosed backtick")
                return None
            tokens.append(text[i:j])
            i = j
    return tokens


def unquote(value):
    if len(value) >= 2 and value[0] == "`" and value[-1] == "`":
        return value[1:-1]
    return value


def split_option(token):
    """"key=value" -> (key, value); anything else -> None."""
    m = re.match(r"([A-Za-z_][A-Za-z0-9_]*)=(.*)$", token)
    if not m:
        return None
    return m.group(1), unquote(m.group(2))


def split_args(group):
    """"(a, b=`x, y`)" -> ["a", "b=`x, y`"], commas inside backticks or brackets ignored."""
    inner = group[1:-1].strip()
    if not inner:
        return []
    parts, depth, quoted, start = [], 0, False, 0
    for i, ch in enumerate(inner):
        if ch == "`":
            quoted = not quoted
        elif not quoted and ch in "([{<":
            depth += 1
        elif not quoted and ch in ")]}>":
            depth -= 1
        elif not quoted and depth == 0 and ch == ",":
            parts.append(inner[start:i].strip())
            start = i + 1
    parts.append(inner[start:].strip())
    return parts


def logical_lines(path):
    """(line number, text) of each entry; a line starting with "|" continues the one before."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = strip_comment(raw).strip()
            if not line:
                continue
            if line.startswith("|") and entries:
                entries[-1] = (entries[-1][0], entries[-1][1] + " " + line)
            else:
                entries.append((number, line))
    return entries


def tokenized_lines(path, problems):
    """("file:line", tokens) of each entry of a table file."""
    for number, line in logical_lines(path):
        where = "%s:%d" % (path, number)
        tokens = tokenize(line, where, problems)
        if tokens:
            yield where, tokens


def strip_comment(line):
    quoted = False
    for i, ch in enumerate(line):
        if ch == "`":
            quoted = not quoted
        elif ch == "#" and not quoted:
            return line[:i]
    return line


# ---------------------------------------------------------------------------------------------
# Module file

def parse_module(path, problems):
    module = Module(path)
    seen_module = False
    for where, tokens in tokenized_lines(path, problems):
        word, rest = tokens[0], tokens[1:]
        if word == "module":
            if seen_module:
                problems.add(where, "a second module line")
                continue
            seen_module = True
            if not rest or not IDENT.match(rest[0]):
                problems.add(where, "module needs a name")
                continue
            module.name = rest[0]
            options = parse_options(rest[1:], MODULE_OPTIONS, where, problems)
            module.table = options.get("table")
            if not module.table:
                problems.add(where, "module needs table=<Lua table>")
            word_option = options.get("word", module.name)
            module.word = "" if word_option == "none" else word_option
            module.namespace = options.get("namespace", module.namespace)
            module.hand = options.get("hand")
            module.hand_namespace = options.get("hand_namespace", "")
        elif word == "include":
            if len(rest) != 1:
                problems.add(where, "include takes one header path")
                continue
            module.includes.append(rest[0].strip('"<>'))
        elif word == "requires":
            if not rest:
                problems.add(where, "requires needs module names")
            module.requires.extend(rest)
        elif word == "extern":
            if not rest or not IDENT.match(rest[0]):
                problems.add(where, "extern needs a type name")
                continue
            options = parse_options(rest[1:], EXTERN_OPTIONS, where, problems)
            if options.get("tag", "class") not in ("class", "struct"):
                problems.add(where, "tag is class or struct")
            module.externs.append(Extern(rest[0], options, module, where))
        elif word == "class":
            parse_module_class(module, rest, where, problems)
        else:
            problems.add(where, "unknown line '%s'" % word)
    if not seen_module:
        problems.add(path, "no module line")
    module.table_files = sorted(glob.glob(os.path.join(module.folder, "*.bind")))
    return module


def parse_module_class(module, rest, where, problems):
    if not rest or not IDENT.match(rest[0]):
        problems.add(where, "class needs a name")
        return
    name, rest = rest[0], rest[1:]
    base = ""
    if rest and rest[0] == ":":
        if len(rest) < 2:
            problems.add(where, "':' needs a base class")
            return
        base, rest = rest[1], rest[2:]
    elif rest and rest[0].startswith(":"):
        base, rest = rest[0][1:], rest[1:]
    options = parse_options(rest, CLASS_OPTIONS, where, problems)
    if "collector" in options and options["collector"] not in COLLECTORS:
        problems.add(where, "unknown collector '%s' (known: %s)"
                     % (options["collector"], ", ".join(sorted(COLLECTORS))))
    if "shared" in options:
        if "collector" not in options:
            problems.add(where, "shared= names the instance a collector spares; give collector=")
        if not IDENT.match(options["shared"]):
            problems.add(where, "shared= needs a static method name")
    c = ModuleClass(name, base, options, where)
    c.module = module
    module.classes.append(c)


def parse_options(tokens, allowed, where, problems):
    options = {}
    for token in tokens:
        kv = split_option(token)
        if not kv:
            problems.add(where, "unexpected '%s'" % token)
            continue
        key, value = kv
        if key not in allowed:
            problems.add(where, "unknown option '%s'" % key)
            continue
        if key in options:
            problems.add(where, "option '%s' given twice" % key)
        options[key] = value
    return options


# ---------------------------------------------------------------------------------------------
# Class tables

def parse_tables(path, problems):
    tables = []
    current = None
    for where, tokens in tokenized_lines(path, problems):
        head = tokens[0]
        if head == "class":
            current = parse_class_header(tokens[1:], where, problems)
            if current:
                tables.append(current)
            continue
        if head in ROW_KINDS:
            if current is None:
                problems.add(where, "a row before any class line")
                continue
            row = parse_row(tokens, where, problems)
            if row:
                current.rows.append(row)
            continue
        problems.add(where, "unknown row kind '%s' (known: class, %s)"
                     % (head, ", ".join(ROW_KINDS)))
    return tables


def parse_class_header(tokens, where, problems):
    if not tokens or not IDENT.match(tokens[0]):
        problems.add(where, "class needs a name")
        return None
    count = None
    for token in tokens[1:]:
        m = re.match(r"\((\d+)\)$", token)
        if m and count is None:
            count = int(m.group(1))
        else:
            problems.add(where, "unexpected '%s' after the class name (only a count such as (12))"
                         % token)
    return ClassTable(tokens[0], count, where)


def parse_row(tokens, where, problems):
    kind = tokens[0]
    rest = tokens[1:]
    if kind == "new":
        name = "new"
    else:
        if not rest or not (IDENT.match(rest[0]) or rest[0] == COLLECTOR_NAME):
            problems.add(where, "row needs a Lua name")
            return None
        name, rest = rest[0], rest[1:]
        if not any(t.startswith("(") for t in rest):
            # A hand-written row: options only, the function converts its own arguments.
            options = parse_options(rest, ROW_OPTIONS, where, problems)
            if "hand" not in options:
                problems.add(where, "row '%s' needs an argument list, or hand=<function>" % name)
                return None
            return Row(kind, name, [], None, options, where)
    if name == COLLECTOR_NAME:
        problems.add(where, "row needs a Lua name")
        return None
    sigs = []
    result = None
    row_options = {}
    i = 0
    while i < len(rest):
        token = rest[i]
        if not token.startswith("("):
            problems.add(where, "expected an argument list, found '%s'" % token)
            return None
        args = []
        for text in split_args(token):
            if "=" in text:
                k, d = text.split("=", 1)
                args.append(Arg(k.strip(), unquote(d.strip())))
            else:
                args.append(Arg(text))
        i += 1
        sig_tokens = []
        while i < len(rest) and rest[i] not in ("|", "->"):
            sig_tokens.append(rest[i])
            i += 1
        if kind == "new" and i >= len(rest):
            # A constructor has no result kind: its row options follow its last signature.
            row_only = ROW_OPTIONS - SIG_OPTIONS
            row_tokens = [t for t in sig_tokens if (split_option(t) or ("",))[0] in row_only]
            sig_tokens = [t for t in sig_tokens if t not in row_tokens]
            row_options = parse_options(row_tokens, ROW_OPTIONS, where, problems)
        sigs.append(Signature(args, parse_options(sig_tokens, SIG_OPTIONS, where, problems), where))
        if i < len(rest) and rest[i] == "|":
            i += 1
            continue
        if i < len(rest) and rest[i] == "->":
            if i + 1 >= len(rest):
                problems.add(where, "'->' needs a result kind")
                return None
            result = rest[i + 1]
            i += 2
        row_options.update(parse_options(rest[i:], ROW_OPTIONS, where, problems))
        break
    if not sigs:
        problems.add(where, "row '%s' has no argument list" % name)
        return None
    if kind == "new" and result is not None:
        problems.add(where, "a constructor has no result kind")
    if kind != "new" and result is None:
        problems.add(where, "row '%s' needs '-> <result>'" % name)
        return None
    return Row(kind, name, sigs, result, row_options, where)


# ---------------------------------------------------------------------------------------------
# Kinds known to the traits header

KIND_MARK = re.compile(r"//\s*kind:\s*(\S+)\s*\|\s*([a-z ]+?)\s*\n\s*(?:struct|class)\s+(\w+)")


def read_kinds(header_path):
    """{kind: (C++ trait name, can read, can push)} from the "// kind: x | arg result" marks."""
    with open(header_path, encoding="utf-8") as f:
        text = f.read()
    kinds = {}
    for m in KIND_MARK.finditer(text):
        uses = m.group(2).split()
        kinds[m.group(1)] = (m.group(3), "arg" in uses, "result" in uses)
    return kinds


# ---------------------------------------------------------------------------------------------
# Loading and validation

def load(module_path, kinds, loaded=None):
    """Parses a module, the modules it requires and its class tables; raises BindgenError."""
    problems = Problems()
    module = load_unvalidated(module_path, problems, loaded if loaded is not None else {})
    problems.raise_if_any()
    validate(module, kinds, problems)
    problems.raise_if_any()
    return module


def find_module_file(root, name):
    """The file of module `name` among the module folders under root: the folder of its own name
    first, then any folder (a module's name can differ from its folder's, e.g. a name that is no
    identifier as a folder)."""
    own = os.path.join(root, name, name + ".module")
    if os.path.exists(own):
        return own
    for folder in sorted(os.listdir(root)):
        other = os.path.join(root, folder, name + ".module")
        if os.path.exists(other):
            return other
    return None


def load_unvalidated(module_path, problems, loaded):
    module_path = os.path.normpath(module_path)
    if module_path in loaded:
        return loaded[module_path]
    module = parse_module(module_path, problems)
    loaded[module_path] = module
    root = os.path.dirname(module.folder)
    for name in module.requires:
        other = find_module_file(root, name)
        if other is None:
            problems.add(module_path, "required module '%s' not found at %s" %
                         (name, os.path.join(root, "*", name + ".module")))
            continue
        module.required.append(load_unvalidated(other, problems, loaded))
    for path in module.table_files:
        for table in parse_tables(path, problems):
            c = module.find_class(table.name)
            if c is None:
                problems.add(table.where, "class '%s' is not in the module's registration order"
                             % table.name)
            elif c.table is not None:
                problems.add(table.where, "class '%s' already has a table at %s"
                             % (table.name, c.table.where))
            else:
                c.table = table
    return module


def resolve_class(module, name):
    """A class or extern named in `module` by short name (own module first) or Lua type."""
    m = QUALIFIED.match(name)
    for mod in [module] + module.required:
        for c in mod.classes + mod.externs:
            if m:
                if c.lua_type == name:
                    return c
            elif c.name == name:
                return c
    return None


def resolve_base(module, name):
    c = resolve_class(module, name)
    return c if isinstance(c, ModuleClass) else None


def object_kind(module, kind):
    """The class named by an object kind ("Node", "tv.Node", "[Node]"), and whether a vector."""
    if kind.startswith("[") and kind.endswith("]"):
        c = resolve_class(module, kind[1:-1])
        return c, True
    return resolve_class(module, kind), False


def validate(module, kinds, problems):
    positions = {}
    for i, c in enumerate(module.classes):
        if c.name in positions:
            problems.add(c.where, "class '%s' is registered twice" % c.name)
        else:
            positions[c.name] = i

    # Bases: registered, and before the class (a base of a required module is registered first).
    for i, c in enumerate(module.classes):
        if not c.base:
            continue
        base = resolve_base(module, c.base)
        if base is None:
            problems.add(c.where, "base '%s' of '%s' is never registered" % (c.base, c.name))
        elif base.module is module and positions.get(base.name, i) >= i:
            problems.add(c.where, "base '%s' of '%s' is registered after it" % (c.base, c.name))

    binding_names = {}
    for c in module.classes:
        if c.table is not None:
            validate_table(module, c, kinds, problems, binding_names)


def validate_table(module, c, kinds, problems, binding_names):
    table = c.table
    names, hand_names = {}, {}
    for row in table.rows:
        if row.hand is not None:
            validate_hand_row(module, c, row, hand_names, problems)
            continue
        if row.name in names:
            problems.add(row.where, "'%s' is registered twice in class '%s' (first at %s)"
                         % (row.name, c.name, names[row.name]))
        else:
            names[row.name] = row.where
        fn = binding_name(module, c, row)
        if fn in binding_names:
            problems.add(row.where, "binding '%s' is generated twice (first at %s); give one "
                         "row binding=<name>" % (fn, binding_names[fn]))
        else:
            binding_names[fn] = row.where
        validate_row(module, c, row, kinds, problems)
    generated = [row for row in table.rows if row.hand is None]
    if table.count is not None and table.count != len(generated):
        problems.add(table.where, "class '%s' declares %d names but its table has %d"
                     % (c.name, table.count, len(generated)))
    order = {"new": 0, "m": 1, "s": 2}
    last = 0
    for row in table.rows:
        rank = 3 if row.hand is not None else order[row.kind]
        if rank < last:
            problems.add(row.where, "'%s' is out of place: \"new\" first, then members, then "
                         "statics, then the hand-written rows" % row.name)
        last = max(last, rank)


def validate_hand_row(module, c, row, hand_names, problems):
    """A hand-written row: stored by the module's hand= function after the module registered,
    so it may replace a generated binding of its name; one row per name."""
    where = row.where
    if row.name in hand_names:
        problems.add(where, "'%s' has two hand-written rows in class '%s' (first at %s)"
                     % (row.name, c.name, hand_names[row.name]))
    else:
        hand_names[row.name] = where
    if not module.hand:
        problems.add(where, "hand-written rows need the module line's hand=<function>")
    for key in sorted(set(row.options) - HAND_OPTIONS):
        problems.add(where, "option '%s' does not apply to a hand-written row" % key)
    for key in HAND_OPTIONS & set(row.options):
        if not IDENT.match(row.options[key]):
            problems.add(where, "%s= needs a C++ function name" % key)
    if "set" in row.options and (row.kind != "m" or row.name == COLLECTOR_NAME):
        problems.add(where, "set= makes a member row a field; it applies to no other row")
    if row.name == COLLECTOR_NAME and row.kind != "m":
        problems.add(where, "the collector is a member row")


def validate_row(module, c, row, kinds, problems):
    where = row.where
    if "expect" in row.options and not re.match(r"-?\d+$", row.options["expect"]):
        problems.add(where, "expect= needs a number")
    if "form" in row.options:
        if row.options["form"] not in FORMS:
            problems.add(where, "form= is one of %s" % ", ".join(sorted(FORMS)))
        if row.kind != "s":
            problems.add(where, "form= applies to statics only")
    if "hold" in row.options:
        if row.options["hold"] != "none":
            problems.add(where, "hold= is none")
        if row.kind != "m":
            problems.add(where, "hold= applies to members only")
    for key in ("method", "binding"):
        if key in row.options and not IDENT.match(row.options[key]):
            problems.add(where, "%s= needs a C++ identifier" % key)
    overloaded = len(row.sigs) > 1
    for sig in row.sigs:
        seen_default = False
        for arg in sig.args:
            if arg.default is not None:
                seen_default = True
                if overloaded:
                    problems.add(where, "default arguments in a row with several signatures; "
                                 "list each count as its own signature")
                if arg.kind == ARG_NEVER:
                    problems.add(where, "'%s' cannot have a default" % ARG_NEVER)
            elif seen_default:
                problems.add(where, "a required argument follows a default one")
            check_kind(module, arg.kind, kinds, "arg", where, problems)
        if "ret" in sig.options:
            if row.kind == "new":
                problems.add(where, "a constructor has no result kind")
            else:
                check_kind(module, sig.options["ret"], kinds, "result", where, problems)
    if row.result is not None:
        check_kind(module, row.result, kinds, "result", where, problems)


def check_kind(module, kind, kinds, use, where, problems):
    if use == "arg" and kind == ARG_NEVER:
        return
    if use == "result" and kind in (RESULT_SELF, RESULT_NOPUSH):
        return
    if kind in kinds:
        _, can_read, can_push = kinds[kind]
        if use == "arg" and not can_read:
            problems.add(where, "kind '%s' cannot be an argument" % kind)
        if use == "result" and not can_push:
            problems.add(where, "kind '%s' cannot be a result" % kind)
        return
    target, vector = object_kind(module, kind)
    if target is None:
        problems.add(where, "unknown %s kind '%s'" % ("argument" if use == "arg" else "result",
                                                       kind))
    elif vector and isinstance(target, Extern):
        problems.add(where, "'%s': a vector of an unregistered type" % kind)


def binding_name(module, c, row):
    if "binding" in row.options:
        return module.prefix + c.name + "_" + row.options["binding"]
    if row.kind == "new":
        return module.prefix + c.name + "_constructor"
    return module.prefix + c.name + "_" + row.method


def lua_name(c, row):
    """The Lua name in count errors: "<table>.<Class>:<method>" ("<Class>" for constructors)."""
    return "%s:%s" % (c.lua_type, c.name if row.kind == "new" else row.method)


# ---------------------------------------------------------------------------------------------
# Function tables: the functions of a plain Lua table (the global gl table), not of a class

FUNCTION_ROW_KINDS = {"f"}
FUNCTION_TABLE_OPTIONS = {"word", "include", "namespace"}
FUNCTION_ROW_OPTIONS = {"call", "hand", "guard"}
FUNCTION_RESULTS = {"bool", "num"}


class FunctionRow:
    def __init__(self, name, args, result, options, where):
        self.name = name          # the registered Lua name
        self.args = args          # argument kinds; None for a hand-written function
        self.result = result      # None (nothing pushed), "bool" or "num"
        self.options = options
        self.where = where

    @property
    def hand(self):
        """The hand-written function behind the name, or None when it is generated."""
        return self.options.get("hand")


class FunctionTable:
    def __init__(self, path):
        self.path = path
        self.name = None          # the Lua table
        self.word = None
        self.count = None
        self.options = {}
        self.rows = []

    @property
    def prefix(self):
        return "lua_%s_" % self.word

    @property
    def register_function(self):
        return self.prefix + "register_functions"

    def function_name(self, row):
        """The C++ function of a row: a hand-written one by the name it gives, a generated one
        lua_<word>_<Lua name without a leading underscore>."""
        return row.hand or self.prefix + row.name.lstrip("_")


def parse_function_table(path, problems):
    table = FunctionTable(path)
    seen_header = False
    for where, tokens in tokenized_lines(path, problems):
        head, rest = tokens[0], tokens[1:]
        if head == "functions":
            if seen_header:
                problems.add(where, "a second functions line")
                continue
            seen_header = True
            if not rest or not IDENT.match(rest[0]):
                problems.add(where, "functions needs the Lua table's name")
                continue
            table.name, rest = rest[0], rest[1:]
            if rest and re.match(r"\((\d+)\)$", rest[0]):
                table.count = int(rest[0][1:-1])
                rest = rest[1:]
            table.options = parse_options(rest, FUNCTION_TABLE_OPTIONS, where, problems)
            table.word = table.options.get("word", table.name)
        elif head in FUNCTION_ROW_KINDS:
            if not seen_header:
                problems.add(where, "a row before the functions line")
                continue
            row = parse_function_row(rest, where, problems)
            if row:
                table.rows.append(row)
        else:
            problems.add(where, "unknown line '%s' (known: functions, %s)"
                         % (head, ", ".join(sorted(FUNCTION_ROW_KINDS))))
    if not seen_header:
        problems.add(path, "no functions line")
    return table


def parse_function_row(tokens, where, problems):
    if not tokens or not IDENT.match(tokens[0]):
        problems.add(where, "row needs a Lua name")
        return None
    name, rest = tokens[0], tokens[1:]
    args, result = None, None
    if rest and rest[0].startswith("("):
        args = [a for a in split_args(rest[0])]
        rest = rest[1:]
        if rest and rest[0] == "->":
            if len(rest) < 2:
                problems.add(where, "'->' needs a result kind")
                return None
            result, rest = rest[1], rest[2:]
    return FunctionRow(name, args, result, parse_options(rest, FUNCTION_ROW_OPTIONS, where,
                                                          problems), where)


def load_function_table(path, arg_kinds):
    """Parses and validates a function table; raises BindgenError. `arg_kinds` are the argument
    kinds the generated form converts."""
    problems = Problems()
    table = parse_function_table(path, problems)
    problems.raise_if_any()
    validate_function_table(table, arg_kinds, problems)
    problems.raise_if_any()
    return table


def validate_function_table(table, arg_kinds, problems):
    if not IDENT.match(table.word or ""):
        problems.add(table.path, "word= needs a C++ identifier")
    names, functions = {}, {}
    for row in table.rows:
        where = row.where
        if row.name in names:
            problems.add(where, "'%s' is registered twice (first at %s)" % (row.name, names[row.name]))
        else:
            names[row.name] = where
        fn = table.function_name(row)
        if fn in functions:
            problems.add(where, "function '%s' is named twice (first at %s)" % (fn, functions[fn]))
        else:
            functions[fn] = where
        if row.hand is not None:
            if not IDENT.match(row.hand):
                problems.add(where, "hand= needs a C++ identifier")
            if row.args is not None or "call" in row.options or "guard" in row.options:
                problems.add(where, "a hand-written row has no argument list, result, call= or guard=: "
                             "its function converts and guards its own arguments")
            continue
        if row.args is None:
            problems.add(where, "row '%s' needs an argument list, or hand=<function>" % row.name)
            continue
        for kind in row.args:
            if kind not in arg_kinds:
                problems.add(where, "unknown argument kind '%s' (known: %s)"
                             % (kind, ", ".join(sorted(arg_kinds))))
        if row.result is not None and row.result not in FUNCTION_RESULTS:
            problems.add(where, "unknown result kind '%s' (known: %s)"
                         % (row.result, ", ".join(sorted(FUNCTION_RESULTS))))
        if "call" in row.options and not IDENT.match(row.options["call"]):
            problems.add(where, "call= needs a C++ function name")
        if "guard" in row.options:
            if not IDENT.match(row.options["guard"]):
                problems.add(where, "guard= needs a C++ function name")
            if row.result is not None:
                problems.add(where, "a guarded row has no result: a refused call returns nothing")
    if table.count is not None and table.count != len(table.rows):
        problems.add(table.path, "table '%s' declares %d names but has %d rows"
                     % (table.name, table.count, len(table.rows)))
