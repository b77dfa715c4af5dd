#!/usr/bin/env python3
"""Splits the sources of one test program into unity batches whose sources
cannot clash when compiled as one translation unit.

Usage: UnityGroups.py ROOT BATCH FOLDER...
FOLDER is a test folder below ROOT/tests (one test program: its *.cpp).
Prints one line "FOLDER GROUP SOURCE" for every source that joins a batch; a
source not printed is compiled on its own.

A test source's file-local helpers (an anonymous namespace's N(), S(),
Fixture, kAtlas ...) are written at the start of a line, as the code format
lays out everything at namespace scope. Two sources clash when they define
the same such name, or when one defines a name that a test header the other
includes defines (a header's names are seen by every source after it in the
batch, its using-directives included). Names are compared without regard to
namespaces or signatures, which keeps apart some sources that could share a
batch and never puts together two that cannot on this account.
"""

import os
import re
import sys

# A definition or declaration at namespace scope: the name before "(",
# "=", "[", "{" or ";" on a line that starts at the first column.
DECLARED = re.compile(r"([A-Za-z_]\w*)\s*(?:\(|=|\[|\{|;)")
MORE = re.compile(r",\s*([A-Za-z_]\w*)\s*=")
TYPE = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+([A-Za-z_]\w*)")
ALIAS = re.compile(r"^using\s+([A-Za-z_]\w*)\s*=\s*(.*?);")
# A using-declaration: the same one may stand in several sources of a batch.
USING = re.compile(r"^using\s+(?:typename\s+)?([\w:]*)::([A-Za-z_]\w*)\s*;")
NAMESPACE = re.compile(r"^(?:inline\s+)?namespace\s*([\w:]*)\s*\{\s*(?://.*)?$")
CLOSE = re.compile(r"^\}\s*//\s*namespace")
DIRECTIVE = re.compile(r"^using\s+namespace\s+([\w:]+)\s*;")
MACRO = re.compile(r"^#\s*define\s+([A-Za-z_]\w*)")
INCLUDE = re.compile(r'^#\s*include\s+"([^"]+)"')
# Lines at the first column that define no name of their own.
SKIP = re.compile(
    r"^(?:#|//|/\*|\*|\}|\{|namespace\b|using\s+namespace\b|extern\s+\"|"
    r"(?:TYPED_)?TEST(?:_F|_P)?\s*\(|INSTANTIATE_|TYPED_TEST_SUITE|MATCHER|ACTION|return\b|template\s*<[^>]*>\s*$)"
)
KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "static_assert", "operator",
    "const", "constexpr", "static", "inline", "void", "int", "bool", "char", "double", "float", "auto",
}


def names_of(path):
    """Names a file defines at namespace scope, the names it brings in with a
    using-declaration or alias (name -> what it stands for; the same one may
    stand in several sources), and its quoted includes."""
    names, shared, includes, qualified = set(), {}, [], set()
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return names, shared, includes, qualified
    space = []
    for line in lines:
        if line[:1].isspace():
            # A using-directive inside a function reaches names the same way.
            m = DIRECTIVE.match(line.strip())
            if m:
                shared.setdefault(" namespaces", set()).add(m.group(1))
            continue
        if not line:
            continue
        m = NAMESPACE.match(line)
        if m:
            space.append(m.group(1) or "")
            continue
        if CLOSE.match(line) and space:
            space.pop()
            continue
        before = set(names)
        m = INCLUDE.match(line)
        if m:
            includes.append(m.group(1))
            continue
        m = MACRO.match(line)
        if m:
            names.add(m.group(1))
            continue
        m = USING.match(line)
        if m:
            shared[m.group(2)] = m.group(1)
            qualified.add(("::".join(x for x in space if x), m.group(2), m.group(1).lstrip(":")))
            continue
        m = DIRECTIVE.match(line)
        if m:
            shared.setdefault(" namespaces", set()).add(m.group(1))
            # A header's namespace that takes in another: who takes in the
            # first takes in both.
            qualified.add(("::".join(x for x in space if x), " namespace", m.group(1).lstrip(":")))
            continue
        m = ALIAS.match(line)
        if m:
            shared[m.group(1)] = m.group(2).replace(" ", "")
            continue
        if SKIP.match(line):
            continue
        m = TYPE.match(line)
        if m:
            names.add(m.group(1))
            continue
        m = DECLARED.search(line)
        if m and m.group(1) not in KEYWORDS:
            names.add(m.group(1))
            # More declarators on the line: "constexpr int kA = 1, kB = 2;".
            names.update(MORE.findall(line[m.end():]))
        here = "::".join(x for x in space if x)
        qualified |= {(here, n, here) for n in names - before}
    return names, shared, includes, qualified


def header_names(root, source, includes, cache):
    """Names of the test headers a source includes (those under tests/), and
    of the test headers they include in turn: the names alone, and each with
    its namespace."""
    seen, result, qualified = set(), set(), set()
    todo = [(os.path.dirname(source), inc) for inc in includes]
    while todo:
        here, inc = todo.pop()
        for candidate in (os.path.join(root, inc), os.path.join(here, inc)):
            candidate = os.path.normpath(candidate)
            if candidate.startswith(os.path.join(root, "tests") + os.sep) and os.path.isfile(candidate):
                break
        else:
            continue
        if candidate in seen:
            continue
        seen.add(candidate)
        if candidate not in cache:
            cache[candidate] = names_of(candidate)
        own, shared, more, named = cache[candidate]
        result |= own | (set(shared) - {" namespaces"})
        qualified |= named
        todo.extend((os.path.dirname(candidate), m) for m in more)
    return result, qualified


def brought_in(shared, qualified):
    """Names a source can use unqualified from other namespaces: name -> the
    namespaces they come from (using-declarations, and the headers' names in
    the namespaces of its using-directives)."""
    result = {}
    directives = {d.lstrip(":") for d in shared.get(" namespaces", set())}

    def directed(space):
        return any(space == d or space.endswith("::" + d) for d in directives)

    grown = True
    while grown:
        more = {meaning for space, name, meaning in qualified if name == " namespace" and directed(space)}
        grown = not more <= directives
        directives |= more
    for name, space in shared.items():
        if name != " namespaces":
            result.setdefault(name, set()).add(space.lstrip(":"))
    for space, name, meaning in qualified:
        if name != " namespace" and directed(space):
            result.setdefault(name, set()).add(meaning)
    return result


def groups_of(root, batch, sources, cache):
    own, seen, brought = {}, {}, {}
    for s in sources:
        own[s], shared, includes, _ = names_of(s)
        seen[s], qualified = header_names(root, s, includes, cache)
        brought[s] = brought_in(shared, qualified)

    def clash(a, b):
        # A file-local name of one that the other defines, sees in a header
        # or brings in; or a name both bring in from different namespaces.
        if own[a] & (own[b] | seen[b] | set(brought[b])) or own[b] & (seen[a] | set(brought[a])):
            return True
        return any(brought[b].get(name, spaces) != spaces for name, spaces in brought[a].items())

    groups = []
    for s in sorted(sources):
        for g in groups:
            if len(g) < batch and not any(clash(s, o) for o in g):
                g.append(s)
                break
        else:
            groups.append([s])
    return [g for g in groups if len(g) > 1]


def main():
    root, batch, folders = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    cache = {}
    for folder in folders:
        here = os.path.join(root, "tests", folder)
        sources = [os.path.join(here, f) for f in os.listdir(here) if f.endswith(".cpp")]
        for i, g in enumerate(groups_of(root, batch, sources, cache)):
            for s in g:
                print(f"{folder} {i} {s}")


if __name__ == "__main__":
    main()
