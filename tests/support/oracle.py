"""What the python scripts of the tests share: modules that may be missing, and raw volumes.

A script imports it after putting this folder on its path:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
"""
import importlib
import sys

# Exit code of a script whose module is missing: the test then skips.
SKIP = 77


def need(module):
    try:
        return importlib.import_module(module)
    except ImportError:
        print(f"python module {module} is missing", file=sys.stderr)
        sys.exit(SKIP)


def load(path, size):
    """A raw unsigned 16-bit volume, x fastest, as a numpy array of shape (Z, Y, X)."""
    np = need("numpy")
    return np.fromfile(path, dtype="<u2").reshape(size[2], size[1], size[0])
