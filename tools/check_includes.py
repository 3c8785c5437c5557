#!/usr/bin/env python3
"""Checks that every project file includes only headers its target may see.

A file of target B may include a header of target A when A is B itself, a library B links (PUBLIC or
PRIVATE), or a library reachable from those through PUBLIC/INTERFACE links: what CMake puts on B's
compile line. A PRIVATE link of a library does not reach that library's users.

The graph is CMake's own, read from a configured build folder:
  - targets and their sources from the file API (codemodel-v2 reply; ./dev check asks for it);
  - the visibility of each link from `cmake --graphviz` (the file API lists a target's dependencies
    as a closure, without saying which links are PUBLIC).

A header belongs to the target that lists it, else to the target of its sibling .cpp (same name), else
to the target of the .cpp files in its folder. Usage: check_includes.py BUILD_DIR
"""

import json
import os
import re
import subprocess
import sys
import tempfile
from collections import defaultdict
from pathlib import Path

SOURCE_ROOTS = ("src", "tests", "bench")
EXTENSIONS = {".h", ".hpp", ".cpp", ".cc"}
HEADERS = {".h", ".hpp"}
# tests/fuzz is its own CMake project (built by ./dev fuzz with clang), so the main build's graph does
# not know its targets.
SKIPPED_DIRS = ("tests/fuzz/",)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
CLIENT = "client-sl-checks"


def fail(message):
    print(f"check_includes: {message}", file=sys.stderr)
    sys.exit(2)


def read_codemodel(build):
    """Returns (source dir, {target: {"type", "sources": [rel paths], "includes": [abs dirs]}})."""
    reply = build / ".cmake/api/v1/reply"
    indexes = sorted(reply.glob("index-*.json"))
    if not indexes:
        fail(f"no file API reply in {reply}; configure with {build}/.cmake/api/v1/query/{CLIENT}/codemodel-v2")
    index = json.loads(indexes[-1].read_text())
    codemodel = [o for o in index["objects"] if o["kind"] == "codemodel"]
    if not codemodel:
        fail("the file API reply has no codemodel")
    model = json.loads((reply / codemodel[0]["jsonFile"]).read_text())
    source = Path(model["paths"]["source"]).resolve()
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        t = json.loads((reply / entry["jsonFile"]).read_text())
        if t["type"] == "UTILITY":
            continue
        includes = []
        for group in t.get("compileGroups", []):
            includes += [i["path"] for i in group.get("includes", [])]
        targets[t["name"]] = {
            "type": t["type"],
            "sources": [s["path"] for s in t.get("sources", []) if not s.get("isGenerated")],
            "includes": list(dict.fromkeys(includes)),
            "closure": {d["id"].split("::@")[0] for d in t.get("dependencies", [])},
        }
    return source, targets


def read_links(build):
    """Returns {target: [(dependency, scope)]}, scope PUBLIC, PRIVATE or INTERFACE, for every link CMake knows."""
    with tempfile.TemporaryDirectory() as tmp:
        dot = Path(tmp) / "targets.dot"
        # Only the whole graph: no per-target files.
        (Path(tmp) / "CMakeGraphVizOptions.cmake").write_text(
            "set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
        run = subprocess.run(["cmake", f"--graphviz={dot}", "."], cwd=build, capture_output=True, text=True)
        if run.returncode != 0 or not dot.exists():
            fail(f"cmake --graphviz failed:\n{run.stdout}{run.stderr}")
        text = dot.read_text()
    links = defaultdict(list)
    # An edge reads: "node1" -> "node2" [ style = dotted ] // a -> b  (no style: PUBLIC)
    edge = re.compile(r'->\s*"[^"]+"\s*(\[[^\]]*\])?\s*;?\s*//\s*(\S+)\s*->\s*(\S+)')
    for line in text.splitlines():
        m = edge.search(line)
        if not m:
            continue
        style, a, b = m.group(1) or "", m.group(2), m.group(3)
        scope = "PRIVATE" if "dotted" in style else "INTERFACE" if "dashed" in style else "PUBLIC"
        # Kept even where a side is no project target: an INTERFACE library without sources (which
        # the file API leaves out) still passes its links on.
        links[a].append((b, scope))
    return links


def visible_targets(links, target):
    """Targets whose headers `target`'s own files may include."""
    seen = {target}
    stack = [b for b, scope in links.get(target, []) if scope != "INTERFACE"]
    while stack:
        t = stack.pop()
        if t in seen:
            continue
        seen.add(t)
        stack += [b for b, scope in links.get(t, []) if scope != "PRIVATE"]
    return seen


def tracked_files(source):
    out = subprocess.run(["git", "ls-files", *SOURCE_ROOTS], cwd=source, capture_output=True, text=True, check=True)
    return [f for f in out.stdout.split()
            if Path(f).suffix in EXTENSIONS and not f.startswith(SKIPPED_DIRS)]


def owners_by_file(source, targets):
    listed = defaultdict(set)
    for name, t in targets.items():
        for s in t["sources"]:
            path = Path(s) if Path(s).is_absolute() else source / s
            listed[os.path.relpath(path.resolve(), source)].add(name)
    by_folder = defaultdict(lambda: defaultdict(int))
    for rel, names in listed.items():
        if Path(rel).suffix not in HEADERS:
            for n in names:
                by_folder[str(Path(rel).parent)][n] += 1

    def owners(rel):
        if rel in listed:
            return listed[rel]
        p = Path(rel)
        for ext in (".cpp", ".cc"):
            sibling = str(p.with_suffix(ext))
            if sibling in listed:
                return listed[sibling]
        counts = by_folder.get(str(p.parent))
        if counts:
            top = max(counts.values())
            return {n for n, c in counts.items() if c == top}
        return set()

    return owners


def resolve(source, including, quoted, name, include_dirs):
    """The project file an include names (relative to the source dir), or None when outside the project."""
    candidates = ([source / including.parent] if quoted else []) + [Path(d) for d in include_dirs]
    for base in candidates:
        path = (base / name).resolve()
        if path.is_file():
            try:
                return os.path.relpath(path, source) if path.is_relative_to(source) else None
            except ValueError:
                return None
    return None


def main():
    if len(sys.argv) != 2:
        fail("usage: check_includes.py BUILD_DIR")
    build = Path(sys.argv[1]).resolve()
    source, targets = read_codemodel(build)
    links = read_links(build)
    owners = owners_by_file(source, targets)
    visible = {t: visible_targets(links, t) for t in targets}
    for t, seen in visible.items():
        extra = (seen & set(targets)) - targets[t]["closure"] - {t}
        if extra:
            fail(f"graph mismatch: {t} sees {sorted(extra)} that the file API does not list as dependencies")

    problems = []
    checked = 0
    for rel in tracked_files(source):
        mine = owners(rel)
        if not mine:
            problems.append(f"{rel}:1: belongs to no target (not listed, no sibling .cpp, no built .cpp in its folder)")
            continue
        include_dirs = []
        for t in sorted(mine):
            include_dirs += [d for d in targets[t]["includes"] if d not in include_dirs]
        for number, line in enumerate((source / rel).read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = resolve(source, Path(rel), m.group(1) == '"', m.group(2), include_dirs)
            if header is None or header == rel:
                continue
            checked += 1
            theirs = owners(header)
            if not theirs:
                problems.append(f"{rel}:{number}: includes {m.group(2)}, which belongs to no target")
                continue
            for t in sorted(mine):
                if not theirs & visible[t]:
                    problems.append(f"{rel}:{number}: includes {m.group(2)} (target {', '.join(sorted(theirs))}),"
                                    f" which target {t} does not link")
    for p in problems:
        print(p)
    print(f"check_includes: {checked} includes checked, {len(problems)} problems", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
