"""The module's face: its version, docstrings, signatures and the stub bwt.pyi."""

import ast
import inspect
import re
from pathlib import Path

import pytest

import bwt

SOURCE = Path(__file__).resolve().parents[2]
STUB = SOURCE / "python" / "bwt.pyi"
FUNCTIONS = [
    name for name in dir(bwt) if not name.startswith("_") and inspect.isroutine(getattr(bwt, name))
]


def test_version_is_the_librarys():
    header = (SOURCE / "include" / "bwt.h").read_text()
    numbers = [
        re.search(rf"#define BWT_VERSION_{part} (\d+)", header)[1]
        for part in ("MAJOR", "MINOR", "PATCH")
    ]
    assert bwt.__version__ == ".".join(numbers)


def stub_functions():
    tree = ast.parse(STUB.read_text())
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def stub_parameters(node):
    """(name, kind, default) of each parameter of a function in the stub."""
    arguments = node.args
    positional = arguments.posonlyargs + arguments.args
    defaults = [None] * (len(positional) - len(arguments.defaults)) + arguments.defaults
    parameters = []
    for argument, default in zip(positional, defaults):
        kind = "POSITIONAL_ONLY" if argument in arguments.posonlyargs else "POSITIONAL_OR_KEYWORD"
        parameters.append((argument.arg, kind, default))
    for argument, default in zip(arguments.kwonlyargs, arguments.kw_defaults):
        parameters.append((argument.arg, "KEYWORD_ONLY", default))
    return [
        (name, kind, None if default is None else ast.literal_eval(default))
        for name, kind, default in parameters
    ]


def module_parameters(function):
    """(name, kind, default) of each parameter of a function of the module, from its docstring."""
    parameters = inspect.signature(function).parameters.values()
    return [
        (
            parameter.name,
            parameter.kind.name,
            None if parameter.default is parameter.empty else parameter.default,
        )
        for parameter in parameters
    ]


def test_stub_names_what_the_module_has():
    stub = ast.parse(STUB.read_text())
    classes = {node.name for node in stub.body if isinstance(node, ast.ClassDef)}
    assert set(stub_functions()) == set(FUNCTIONS)
    assert classes == {"NotATransformError"}
    assert "__version__" in STUB.read_text()


@pytest.mark.parametrize("name", FUNCTIONS)
def test_signature_and_docstring(name):
    function = getattr(bwt, name)
    # The docstring begins with the signature, which inspect reads, and goes on to say more.
    assert module_parameters(function) == stub_parameters(stub_functions()[name])
    assert len(inspect.getdoc(function)) > 100


def test_stub_lies_beside_the_module():
    assert (Path(bwt.__file__).parent / "bwt.pyi").read_text() == STUB.read_text()


def test_module_and_error_have_docstrings():
    assert "Burrows-Wheeler" in bwt.__doc__
    assert bwt.NotATransformError.__doc__ and bwt.NotATransformError.__module__ == "bwt"
