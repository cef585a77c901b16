#!/usr/bin/env python3
"""The binding generator: validates a module's binding tables and writes its C++ bindings.

    bindgen.py form OUTDIR
        writes OUTDIR/bindings/BindingForm.h, the common form every binding uses
    bindgen.py module MODULE_FILE --kinds HEADER --out OUTDIR [--chunks N] [--stamp FILE]
        validates the module and writes OUTDIR/bindings/<module>/: GeneratedBindings.h,
        Internal.h, bindings_1.cpp .. bindings_N.cpp and register.cpp (files whose text did not
        change are left untouched, so only changed parts recompile)
    bindgen.py check MODULE_FILE --kinds HEADER
        validates only
    bindgen.py functions TABLE_FILE --out OUTDIR [--stamp FILE]
        validates a function table (the functions of a plain Lua table such as gl) and writes
        OUTDIR/bindings/<table>/: GeneratedFunctions.h, functions.cpp and functions.lua

Problems are printed one per line as "file:line: message"; the exit code is then 1.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit  # noqa: E402
import tables  # noqa: E402


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv=None):
    parser = argparse.ArgumentParser(description="binding generator")
    sub = parser.add_subparsers(dest="command", required=True)
    form = sub.add_parser("form")
    form.add_argument("out")
    for name in ("module", "check"):
        p = sub.add_parser(name)
        p.add_argument("module_file")
        p.add_argument("--kinds", required=True)
        if name == "module":
            p.add_argument("--out", required=True)
            p.add_argument("--chunks", type=int, default=4)
            p.add_argument("--stamp")
    functions = sub.add_parser("functions")
    functions.add_argument("table_file")
    functions.add_argument("--out", required=True)
    functions.add_argument("--stamp")
    args = parser.parse_args(argv)

    if args.command == "form":
        write_if_changed(os.path.join(args.out, "bindings", "BindingForm.h"), emit.form_header())
        return 0
    if args.command == "functions":
        return write_functions(args)
    try:
        kinds = tables.read_kinds(args.kinds)
        module = tables.load(args.module_file, kinds)
    except tables.BindgenError as e:
        for problem in e.problems:
            print(problem, file=sys.stderr)
        return 1
    if args.command == "check":
        return 0
    folder = os.path.join(args.out, "bindings", module.name)
    for name, text in emit.module_outputs(module, kinds, max(1, args.chunks)).items():
        write_if_changed(os.path.join(folder, name), text)
    touch(args.stamp)
    return 0


def write_functions(args):
    try:
        table = tables.load_function_table(args.table_file, emit.FUNCTION_KINDS)
    except tables.BindgenError as e:
        for problem in e.problems:
            print(problem, file=sys.stderr)
        return 1
    folder = os.path.join(args.out, "bindings", table.name)
    for name, text in emit.function_outputs(table).items():
        write_if_changed(os.path.join(folder, name), text)
    touch(args.stamp)
    return 0


def touch(stamp):
    if stamp:
        with open(stamp, "w", encoding="utf-8") as f:
            f.write("")


if __name__ == "__main__":
    sys.exit(main())
