"""Outside checks of the tool processes. One JSON job on standard input, the answer as JSON on
standard output; exits with 77 when a module is missing."""
import json
import sys

try:
    import numpy as np
    from scipy.spatial.transform import Rotation, Slerp
    import pandas as pd
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)

import csv


def slerp(job):
    # Quaternions as x y z w, the order scipy uses too.
    rots = Rotation.from_quat([job["q0"], job["q1"]])
    out = Slerp([0.0, 1.0], rots)(job["t"]).as_quat()
    return {"q": out.tolist()}


def transform(job):
    out = []
    for f1, f2 in job["pairs"]:
        f1 = np.array(f1, dtype=float).reshape(4, 4)
        f2 = np.array(f2, dtype=float).reshape(4, 4)
        out.append((np.linalg.inv(f1) @ f2).reshape(-1).tolist())
    return {"m": out}


def read_csv(job):
    with open(job["file"], newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    frame = pd.read_csv(job["file"], dtype=str, keep_default_na=False, encoding="utf-8")
    return {"csv": rows, "pandas_columns": list(frame.columns), "pandas": frame.values.tolist()}


def write_csv(job):
    with open(job["file"], "w", newline="", encoding="utf-8") as f:
        csv.writer(f, lineterminator="\n").writerows(job["rows"])
    return {}


jobs = {"slerp": slerp, "transform": transform, "read_csv": read_csv, "write_csv": write_csv}
job = json.load(sys.stdin)
json.dump(jobs[job["op"]](job), sys.stdout)
