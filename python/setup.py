"""Builds the extension module bwt from its own sources in src/ and the C library's in ../src/lib.

The library is compiled into the module, so the module needs no installed libbwt; pip builds in
the source tree, where ../src/lib is at hand. The version is the library's, from ../include/bwt.h.
"""

import os
import re
import shutil
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = Path(__file__).resolve().parent
top = here.parent


def relative(path):
    """The path as setuptools wants it: relative to this folder."""
    return os.path.relpath(path, here)


def library_version():
    """The version in ../include/bwt.h, such as "1.0.0"."""
    header = (top / "include" / "bwt.h").read_text()
    numbers = [re.search(rf"#define BWT_VERSION_{part} (\d+)", header).group(1)
               for part in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(numbers)


class build_ext_with_stub(build_ext):
    """Builds the module, then puts the stub bwt.pyi beside it, where type checkers look."""

    def run(self):
        super().run()
        target = Path(self.get_ext_fullpath("bwt")).parent
        target.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(here / "bwt.pyi", target / "bwt.pyi")


# BWT_BUILD_JOBS compiles that many sources at once; 0, the default, as many as there are CPUs.
ParallelCompile("BWT_BUILD_JOBS", default=0).install()

library = top / "src" / "lib"
sources = [
    *(here / "src").glob("*.cpp"),
    *library.glob("*.cpp"),
    *library.glob("suffix_sort/*.cpp"),
]
headers = [*(here / "src").glob("*.h"), *library.rglob("*.h"), top / "include" / "bwt.h"]

setup(
    version=library_version(),
    py_modules=[],
    packages=[],
    ext_modules=[
        Pybind11Extension(
            "bwt",
            sources=sorted(map(relative, sources)),
            # A change to any header rebuilds the module.
            depends=sorted(map(relative, headers)),
            include_dirs=[relative(top / "include"), relative(library)],
            cxx_std=20,
            # The library's own build is CMake's Release: -O3 and no assertions.
            extra_compile_args=["-O3", "-DNDEBUG"],
            extra_link_args=["-pthread"],
        )
    ],
    cmdclass={"build_ext": build_ext_with_stub},
)
