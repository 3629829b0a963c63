#!/usr/bin/env python3
"""Prints what a WebAssembly module is made of: its sections, the size of its code grouped by
library or namespace, and its biggest functions.

The function names come from the module's "name" section, which the web build keeps when it is
configured with -DBROVIK_WEB_NAMES=ON (the link flag --profiling-funcs; the code is otherwise the
same). Each group's gzip figure is its functions' bodies compressed together, so it shows how
much a group adds to the download, though not exactly (gzip also matches across groups).

Usage: tools/web/wasm_size.py BROVIK.wasm [--top N] [--functions N] [--group NAME]
  e.g. cmake --preset web -B build/web-names -DBROVIK_WEB_NAMES=ON \\
         -DBROVIK_WEB_CONTENT_DIR=$PWD/build/dev/content
       cmake --build build/web-names --target brovik_web -j 4
       tools/web/wasm_size.py build/web-names/app/web/brovik.wasm
"""

import argparse
import gzip
import re
import shutil
import subprocess
import sys

SECTION_NAMES = {0: "custom", 1: "type", 2: "import", 3: "function", 4: "table", 5: "memory",
                 6: "global", 7: "export", 8: "start", 9: "element", 10: "code", 11: "data",
                 12: "data count", 13: "tag"}


def leb(data, at):
    """An unsigned LEB128 number at `at`: (value, position after it)."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def read_name(data, at):
    length, at = leb(data, at)
    return data[at:at + length].decode("utf-8", "replace"), at + length


def sections(data):
    if data[:4] != b"\0asm":
        sys.exit("wasm_size.py: not a WebAssembly module")
    at = 8
    while at < len(data):
        kind = data[at]
        size, body = leb(data, at + 1)
        name = SECTION_NAMES.get(kind, f"unknown {kind}")
        if kind == 0:
            name = "custom " + read_name(data, body)[0]
        yield kind, name, body, body + size
        at = body + size


def imported_function_count(data, start):
    count, at = leb(data, start)
    functions = 0
    for _ in range(count):
        _, at = read_name(data, at)
        _, at = read_name(data, at)
        kind = data[at]
        at += 1
        if kind == 0:  # function: type index
            _, at = leb(data, at)
            functions += 1
        elif kind == 1:  # table: element type, limits
            at += 1
            flags, at = leb(data, at)
            _, at = leb(data, at)
            if flags & 1:
                _, at = leb(data, at)
        elif kind == 2:  # memory: limits
            flags, at = leb(data, at)
            _, at = leb(data, at)
            if flags & 1:
                _, at = leb(data, at)
        elif kind == 3:  # global: value type, mutability
            at += 2
        else:
            sys.exit(f"wasm_size.py: import of unknown kind {kind}")
    return functions


def function_bodies(data, start):
    count, at = leb(data, start)
    for _ in range(count):
        size, body = leb(data, at)
        yield data[body:body + size]
        at = body + size


def function_names(data, start, end):
    _, at = read_name(data, start)
    names = {}
    while at < end:
        kind = data[at]
        size, body = leb(data, at + 1)
        if kind == 1:
            count, p = leb(data, body)
            for _ in range(count):
                index, p = leb(data, p)
                names[index], p = read_name(data, p)
        at = body + size
    return names


def demangle(names):
    tool = shutil.which("llvm-cxxfilt") or shutil.which("c++filt")
    if not tool or not names:
        return names
    out = subprocess.run([tool], input="\n".join(names), capture_output=True, text=True,
                         check=True).stdout.split("\n")
    return out[:len(names)]


# Groups by what a function's own name (with its template arguments, without its parameters)
# contains, first match wins: a std container of JSON values belongs to the JSON library, a
# stream's locale facet to the streams.
GROUPS = [
    ("nlohmann::json", re.compile(r"nlohmann")),
    ("std::filesystem", re.compile(r"__fs::filesystem|std::__2::filesystem")),
    ("iostreams and locales", re.compile(
        r"basic_(i|o|io)stream|basic_(file|string)buf|basic_streambuf|basic_(i|o)?stringstream|"
        r"basic_(i|o)?fstream|std::__2::ios_base|basic_ios|locale|ctype|codecvt|num_(get|put)|"
        r"numpunct|moneypunct|money_(get|put)|time_(get|put)|messages<|collate<|__num_(get|put)|"
        r"__stdinbuf|__stdoutbuf|ostreambuf_iterator|istreambuf_iterator|__do_strtod|"
        r"__cloc|__libcpp_.*_l\b|_l\(")),
    ("std::function", re.compile(r"std::__2::__function|std::__2::function<")),
    ("std::regex", re.compile(r"regex|__match|__state<|__node<")),
    ("exceptions and RTTI", re.compile(
        r"__cxa_|__cxxabiv1|_Unwind|__gxx_personality|typeinfo|type_info|__dynamic_cast")),
]
C_LIBRARY = re.compile(r"^[a-z_][a-z0-9_]*$")


def qualified_name(name):
    """The function's name with its template arguments, without its parameters: a function of
    ours that takes a path or a JSON value belongs to us, a std::map of JSON values does not."""
    name = name.replace("(anonymous namespace)", "{anonymous}")
    depth = 0
    start = 0  # after the return type, where there is one ("void std::__2::__sort<...>(...)")
    for i, c in enumerate(name):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == " " and depth == 0 and not name[:i].endswith("operator"):
            start = i + 1
        elif c == "(" and depth == 0 and i > 0:
            return name[start:i]
    return name[start:]


def group_of(name):
    own = qualified_name(name)
    for group, pattern in GROUPS:
        if pattern.search(own):
            return group
    if own.startswith("std::"):
        return "std (containers, strings, algorithms)"
    if own.startswith(("emscripten_", "_emscripten", "dlmalloc", "emmalloc")) or C_LIBRARY.match(own):
        return "C library and runtime"
    if own.startswith(("glm::", "stbtt", "stbi", "stb_")):
        return "third party (glm, stb)"
    plain = own.replace("{anonymous}::", "")
    top = re.split(r"::|<", plain, maxsplit=2)
    if top[0] == "engine" and len(top) > 1:
        return f"engine::{top[1]}"
    if top[0] in ("Kestavo", "app", "bot", "brovik"):
        return top[0]
    if len(top) > 1 and re.match(r"^[A-Z]\w*$", top[0]):
        return "game classes (no namespace)"
    return "other (lambdas, merged functions, C++ without a namespace)"


def kib(n):
    return f"{n / 1024:8.1f} KiB"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("wasm")
    parser.add_argument("--top", type=int, default=30, help="groups shown")
    parser.add_argument("--functions", type=int, default=25, help="largest functions shown")
    parser.add_argument("--group", help="list the largest functions of this group only")
    args = parser.parse_args()
    data = open(args.wasm, "rb").read()

    imports = 0
    bodies = []
    names = {}
    print(f"{args.wasm}: {kib(len(data))}, gzipped {kib(len(gzip.compress(data, 9)))}")
    print("sections:")
    for kind, name, start, end in sections(data):
        print(f"  {name:24} {kib(end - start)}")
        if kind == 2:
            imports = imported_function_count(data, start)
        elif kind == 10:
            bodies = list(function_bodies(data, start))
        elif name == "custom name":
            names = function_names(data, start, end)
    if not names:
        print("no name section: build with -DBROVIK_WEB_NAMES=ON (--profiling-funcs) to see names")
        return

    raw = [names.get(imports + i, f"function {imports + i}") for i in range(len(bodies))]
    shown = demangle(raw)
    groups = {}
    for body, name in zip(bodies, shown):
        groups.setdefault(group_of(name), []).append((len(body), name, body))

    code_total = sum(len(b) for b in bodies)
    print(f"\ncode by group ({len(bodies)} functions, {kib(code_total)}):")
    print(f"  {'group':58} {'bytes':>12} {'share':>6} {'gzipped':>12} {'functions':>9}")
    ranked = sorted(groups.items(), key=lambda g: -sum(s for s, _, _ in g[1]))
    for group, members in ranked[:args.top]:
        size = sum(s for s, _, _ in members)
        packed = len(gzip.compress(b"".join(b for _, _, b in members), 9))
        print(f"  {group[:58]:58} {kib(size)} {100 * size / code_total:5.1f}% {kib(packed)} "
              f"{len(members):9}")

    chosen = groups.get(args.group, []) if args.group else [m for ms in groups.values() for m in ms]
    title = f"of group {args.group!r}" if args.group else "overall"
    print(f"\nlargest functions {title}:")
    for size, name, _ in sorted(chosen, key=lambda m: -m[0])[:args.functions]:
        print(f"  {size:8} {name[:140]}")


if __name__ == "__main__":
    main()
