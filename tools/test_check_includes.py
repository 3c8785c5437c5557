#!/usr/bin/env python3
"""Runs check_includes.py on a small CMake project and compares what it reports with what it should.

The project has one include of each kind the check must tell apart: through a direct link, through
a PUBLIC link of a linked library, through an INTERFACE library without sources, through a PRIVATE
link of a linked library (refused), into a library nothing links (refused), and into a header only
its folder's .cpp files place in a target.
"""

import subprocess
import sys
import tempfile
from pathlib import Path

FILES = {
    "CMakeLists.txt": """cmake_minimum_required(VERSION 3.25)
project(fixture LANGUAGES CXX)
add_library(base STATIC src/base/base.cpp)
add_library(mid STATIC src/mid/mid.cpp)
target_link_libraries(mid PUBLIC base)
add_library(hidden STATIC src/hidden/hidden.cpp)
add_library(wrapper STATIC src/wrapper/wrapper.cpp)
target_link_libraries(wrapper PRIVATE hidden)
add_library(loner STATIC src/loner/loner.cpp)
add_library(far STATIC src/far/far.cpp)
add_library(bridge INTERFACE)
target_link_libraries(bridge INTERFACE far)
add_executable(app src/app/main.cpp)
target_link_libraries(app PRIVATE mid wrapper bridge)
foreach(t base mid hidden wrapper loner far app)
  target_include_directories(${t} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endforeach()
""",
    "src/base/base.h": "#pragma once\n",
    "src/base/base.cpp": '#include "base/base.h"\n',
    "src/base/base_extra.h": "#pragma once\n",
    "src/mid/mid.h": '#pragma once\n#include "base/base.h"\n',
    "src/mid/mid.cpp": '#include "mid/mid.h"\n',
    "src/hidden/hidden.h": "#pragma once\n",
    "src/hidden/hidden.cpp": '#include "hidden/hidden.h"\n',
    "src/wrapper/wrapper.h": "#pragma once\n",
    "src/wrapper/wrapper.cpp": '#include "wrapper/wrapper.h"\n#include "hidden/hidden.h"\n',
    "src/loner/loner.h": "#pragma once\n",
    "src/far/far.h": "#pragma once\n",
    "src/far/far.cpp": '#include "far/far.h"\n',
    "src/loner/loner.cpp": '#include "loner/loner.h"\n',
    # Line by line: direct link, PUBLIC link of mid, folder-owned header of base, direct link,
    # PRIVATE link of wrapper, unlinked library, through an INTERFACE library without sources.
    "src/app/main.cpp": """#include "mid/mid.h"
#include "base/base.h"
#include "base/base_extra.h"
#include "wrapper/wrapper.h"
#include "hidden/hidden.h"
#include "loner/loner.h"
#include "far/far.h"
int main() {}
""",
}

EXPECTED = [
    "src/app/main.cpp:5: includes hidden/hidden.h (target hidden), which target app does not link",
    "src/app/main.cpp:6: includes loner/loner.h (target loner), which target app does not link",
]


def main():
    checker = Path(__file__).resolve().parent / "check_includes.py"
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for name, text in FILES.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        subprocess.run(["git", "init", "-q"], cwd=root, check=True)
        subprocess.run(["git", "add", "."], cwd=root, check=True)
        query = root / "build/.cmake/api/v1/query/client-sl-checks"
        query.mkdir(parents=True)
        (query / "codemodel-v2").touch()
        subprocess.run(["cmake", "-S", ".", "-B", "build"], cwd=root, check=True, capture_output=True)
        run = subprocess.run([sys.executable, str(checker), "build"], cwd=root, capture_output=True, text=True)
        got = run.stdout.splitlines()
        if got != EXPECTED or run.returncode != 1:
            print("test_check_includes: the include check reported (exit code %d):" % run.returncode)
            print("\n".join(got) or "(nothing)")
            print(run.stderr)
            print("test_check_includes: expected:")
            print("\n".join(EXPECTED))
            return 1
    print("test_check_includes: passed", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
