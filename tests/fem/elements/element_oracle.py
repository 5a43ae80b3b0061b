"""Principal Cauchy stresses of homogeneous deformations of an isotropic St. Venant-Kirchhoff
solid, for the element read-out tests. Reads a JSON list of {"F": 9 row-major, "E", "nu"} on
standard input and prints {"values": [[largest, middle, smallest], ...]}."""
import json
import sys

try:
    import numpy as np
except ImportError:
    sys.stderr.write("numpy is missing\n")
    sys.exit(77)


def main():
    cases = json.load(sys.stdin)
    out = []
    for c in cases:
        F = np.array(c["F"], dtype=float).reshape(3, 3)
        E, nu = c["E"], c["nu"]
        lam = E * nu / ((1 + nu) * (1 - 2 * nu))
        mu = E / (2 * (1 + nu))
        G = 0.5 * (F.T @ F - np.eye(3))
        S = lam * np.trace(G) * np.eye(3) + 2 * mu * G
        sigma = F @ S @ F.T / np.linalg.det(F)
        w = np.linalg.eigh(sigma)[0]
        out.append(sorted(w.tolist(), reverse=True))
    json.dump({"values": out}, sys.stdout)


main()
