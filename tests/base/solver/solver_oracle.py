#!/usr/bin/python3
# Outside answers for the solver tests. Reads one JSON object from standard input and writes one
# JSON object to standard output; exit code 77 when numpy or scipy is missing.
#   dense:   {"A": [[...], ...], "x": [...]}                      -> {"y": A @ x}
#   spsolve: {"n": n, "rows": [...], "cols": [...], "vals": [...], "b": [...]}
#                                                                 -> {"x": spsolve(A, b)}
#   chain:   {"D": D, "x0": [...], "T": T, "fixed": [...]}        -> {"x": x(T)} of the diffusion
#            chain x_i' = D sum over chain neighbours (x_n - x_i), fixed entries held.
import json
import sys

command = sys.argv[1]
try:
    import numpy as np
    if command != "dense":
        import scipy.integrate
        import scipy.sparse
        import scipy.sparse.linalg
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)

data = json.load(sys.stdin)

if command == "dense":
    y = np.array(data["A"], dtype=float) @ np.array(data["x"], dtype=float)
    print(json.dumps({"y": y.tolist()}))
elif command == "spsolve":
    n = data["n"]
    a = scipy.sparse.csr_matrix((data["vals"], (data["rows"], data["cols"])), shape=(n, n))
    x = scipy.sparse.linalg.spsolve(a, np.array(data["b"], dtype=float))
    print(json.dumps({"x": np.atleast_1d(x).tolist()}))
elif command == "chain":
    d, x0, fixed = data["D"], np.array(data["x0"], dtype=float), set(data["fixed"])
    n = len(x0)

    def rate(_, x):
        dx = np.zeros(n)
        for i in range(n):
            if i in fixed:
                continue
            for j in (i - 1, i + 1):
                if 0 <= j < n:
                    dx[i] += d * (x[j] - x[i])
        return dx

    sol = scipy.integrate.solve_ivp(rate, (0.0, data["T"]), x0, method="DOP853", rtol=1e-12, atol=1e-14)
    print(json.dumps({"x": sol.y[:, -1].tolist()}))
else:
    print("unknown command " + command, file=sys.stderr)
    sys.exit(2)
