#!/usr/bin/env python3
"""Splits the sources of one test program into unity batches whose sources
cannot clash when compiled as one translation unit.

Usage: UnityGroups.py ROOT BATCH FOLDER...
       UnityGroups.py ROOT BATCH --sources NAME SOURCE...
FOLDER is a test folder below ROOT/tests (one test program: its *.cpp); with
--sources, the sources of one library (NAME), whose headers anywhere in ROOT
count (a test's only under ROOT/tests).
Prints one line "FOLDER GROUP SOURCE" (or "NAME GROUP SOURCE") for every
source that joins a batch; a source not printed is compiled on its own.

A test source's file-local helpers (an anonymous namespace's N(), S(),
Fixture, kAtlas ...) are written at the start of a line, as the code format
lays out everything at namespace scope. Two sources clash when they define
the same such name, or when one defines a name that a test header the other
includes defines (a header's names are seen by every source after it in the
batch, its using-directives included). Names are compared without regard to
namespaces or signatures, which keeps apart some sources that could share a
batch and never puts together two that cannot on this account.

A test source whose anonymous namespace holds a named one of its own
(`namespace {` then `namespace CourseFilesTestLocal {`) keeps the names it
declares there to itself: a batchmate cannot see them, so they clash with
nothing. Its macros and using-directives still count.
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
CONTINUED = re.compile(r"([A-Za-z_]\w*)\s*=")
ENUMERATOR = re.compile(r"^\s+([A-Za-z_]\w*)\s*(?:=|,|$)")
# Set for a library's sources (--sources), whose batches are checked more
# closely than a test program's.
STRICT = False
# A library header's names given a value (constants, enumerators), with their
# namespaces: two headers may declare one function or type, but not give one
# name a value twice.
VALUED = {}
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
    # A library's declaration that goes on over more lines ("constexpr int
    # kA = 1,\n    kB = 2;") or an unscoped enum's enumerators: names at
    # namespace scope on indented lines.
    going_on = enumerating = False
    here = ""
    for line in lines:
        if STRICT and line[:1].isspace():
            if going_on:
                names.update(n for n in CONTINUED.findall(line) if n not in KEYWORDS)
                VALUED.setdefault(path, set()).update((here, n) for n in CONTINUED.findall(line))
                qualified.update((here, n, here) for n in CONTINUED.findall(line) if n not in KEYWORDS)
                going_on = ";" not in line
            elif enumerating:
                m = ENUMERATOR.match(line)
                if m:
                    names.add(m.group(1))
                    qualified.add((here, m.group(1), here))
                    VALUED.setdefault(path, set()).add((here, m.group(1)))
        if line[:1] != " " and line[:1] != "\t":
            going_on = False
            if enumerating and line.startswith("}"):
                enumerating = False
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
        if not STRICT and hidden(space):
            # Declarations in the source's own namespace inside its anonymous
            # one; a using-directive there still opens names to it alone, but
            # is kept, as before, so that a batchmate's own names are still
            # kept away from what it brings in.
            m = DIRECTIVE.match(line)
            if m:
                shared.setdefault(" namespaces", set()).add(m.group(1))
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
            here = "::".join(x for x in space if x)
            qualified.add((here, m.group(1), here))
            enumerating = line.startswith("enum") and not line.startswith("enum class") and ";" not in line
            continue
        if line.startswith("enum") and "{" in line and ";" not in line:
            enumerating = True
            here = "::".join(x for x in space if x)
            continue
        m = DECLARED.search(line)
        if m and m.group(1) not in KEYWORDS:
            names.add(m.group(1))
            if STRICT and line[m.end() - 1] == "=":
                here = "::".join(x for x in space if x)
                VALUED.setdefault(path, set()).update((here, n) for n in [m.group(1)] + MORE.findall(line[m.end():]))
            # More declarators on the line: "constexpr int kA = 1, kB = 2;".
            names.update(MORE.findall(line[m.end():]))
        here = "::".join(x for x in space if x)
        qualified |= {(here, n, here) for n in names - before}
        going_on = ";" not in line and line.rstrip().endswith(",")
    return names, shared, includes, qualified


def hidden(space):
    """Whether a declaration in namespaces `space` (outermost first, "" for an
    anonymous one) is in a named namespace inside an anonymous one: a name
    no other source of the batch can see."""
    return "" in space and any(space[space.index("") + 1 :])


def header_names(root, source, includes, cache, within):
    """Names of the project's headers a source includes (those under
    `within`), and of those they include in turn: the names alone, and each
    with its namespace."""
    seen, result, qualified = set(), set(), set()
    todo = [(os.path.dirname(source), inc) for inc in includes]
    while todo:
        here, inc = todo.pop()
        for candidate in (os.path.join(root, inc), os.path.join(here, inc)):
            candidate = os.path.normpath(candidate)
            if candidate.startswith(within + os.sep) and os.path.isfile(candidate):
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
    return result, qualified, seen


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


def strict_facts(source, shared, qualified, headers, cache):
    """What a library's source adds to the batch beyond its names: the
    namespaces its using-directives open (they stay open for every source
    after it), the names its headers define with their namespaces and which
    header defines each, its macros and its headers' (they reach every
    source after it), and every identifier it uses."""
    directives = {d.lstrip(":") for d in shared.get(" namespaces", set())}
    defined = {}
    macros = set()
    for header in headers:
        for key in VALUED.get(header, ()):
            defined.setdefault(key, set()).add(header)
        macros |= macro_names(header)
    macros |= macro_names(source)
    try:
        with open(source, encoding="utf-8", errors="replace") as f:
            tokens = set(IDENTIFIER.findall(f.read()))
    except OSError:
        tokens = set()
    return directives, defined, macros, tokens


IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def macro_names(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return {m.group(1) for m in map(MACRO.match, f) if m}
    except OSError:
        return set()


def opened(space, directives):
    return any(space == d or space.endswith("::" + d) for d in directives)


def strict_clash(a, b, own, seen, facts):
    """Clashes only a batch of a library's sources has: a namespace one opens
    that puts a name beside one the other uses; one name in one namespace
    defined by two different headers; a macro one brings that the other
    uses as a name."""
    dirs_a, defined_a, macros_a, tokens_a = facts[a]
    dirs_b, defined_b, macros_b, tokens_b = facts[b]
    # A using-directive stays open for every source after it in the batch:
    # only sources that open the same namespaces share one.
    if dirs_a != dirs_b:
        return True
    if (macros_a - macros_b) & tokens_b or (macros_b - macros_a) & tokens_a:
        return True
    for key in defined_a.keys() & defined_b.keys():
        if defined_a[key] != defined_b[key]:
            return True
    everything = defined_a.keys() | defined_b.keys()
    for dirs, other, other_dirs, other_defined in ((dirs_a, b, dirs_b, defined_b), (dirs_b, a, dirs_a, defined_a)):
        if not dirs:
            continue
        names = own[other] | seen[other] | {name for _, name in other_defined}
        for space, name in everything:
            if name in names and opened(space, dirs) and not (
                opened(space, other_dirs) and (space, name) in other_defined
            ):
                return True
    return False


def groups_of(root, batch, sources, cache, within, strict=False):
    own, seen, brought, facts = {}, {}, {}, {}
    for s in sources:
        own[s], shared, includes, _ = names_of(s)
        seen[s], qualified, headers = header_names(root, s, includes, cache, within)
        brought[s] = brought_in(shared, qualified)
        if strict:
            facts[s] = strict_facts(s, shared, qualified, headers, cache)

    def clash(a, b):
        # A file-local name of one that the other defines, sees in a header
        # or brings in; or a name both bring in from different namespaces.
        if own[a] & (own[b] | seen[b] | set(brought[b])) or own[b] & (seen[a] | set(brought[a])):
            return True
        if strict and strict_clash(a, b, own, seen, facts):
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
    if folders[:1] == ["--sources"]:
        global STRICT
        STRICT = True
        # A library's sources include the runtime's and the application's
        # headers, whose names clash with a source's file-local ones as a
        # test header's do.
        name, sources = folders[1], [s for s in folders[2:] if s.endswith(".cpp")]
        for i, g in enumerate(groups_of(root, batch, sources, {}, os.path.normpath(root), strict=True)):
            for s in g:
                print(f"{name} {i} {s}")
        return
    for folder in folders:
        here = os.path.join(root, "tests", folder)
        sources = [os.path.join(here, f) for f in os.listdir(here) if f.endswith(".cpp")]
        for i, g in enumerate(groups_of(root, batch, sources, cache, os.path.join(root, "tests"))):
            for s in g:
                print(f"{folder} {i} {s}")


if __name__ == "__main__":
    main()
