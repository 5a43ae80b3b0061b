"""What the python scripts of the tests share: modules that may be missing, raw volumes, the placement
of a frame, a runner of job lists and the timing of a peer's work.

A script imports it after putting this folder on its path:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
"""
import importlib
import json
import sys
import time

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


def frame_matrix(frame):
    """Frame to world of a position and a unit quaternion (x, y, z, w)."""
    np = need("numpy")
    x, y, z, w = frame["quat"]
    m = np.identity(4)
    m[:3, :3] = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                 [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                 [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    m[:3, 3] = frame["pos"]
    return m


def print_jobs(ops, path):
    """Runs the jobs of the JSON file {"jobs": [...]} by their "op" and prints their results as one
    JSON list."""
    with open(path) as f:
        jobs = json.load(f)["jobs"]
    print(json.dumps([ops[job["op"]](job) for job in jobs]))


def best_time(work, repeat):
    """The shortest time in seconds of `repeat` calls of work(), and the result of the last."""
    best, result = None, None
    for _ in range(repeat):
        start = time.perf_counter()
        result = work()
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    return best, result
