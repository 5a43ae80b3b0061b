"""Principal Cauchy stresses of an isotropic St. Venant-Kirchhoff solid under a deformation
gradient, for the stress display tests.

Input (standard input, JSON): {"F": 3x3 list, "E": Young modulus, "nu": Poisson ratio}.
Output (JSON): {"values": ascending principal stresses, "vectors": their unit directions}.
Exits with 77 when numpy is missing."""

import json
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

data = json.load(sys.stdin)
F = np.array(data["F"], dtype=float)
E, nu = float(data["E"]), float(data["nu"])
lam = E * nu / ((1 + nu) * (1 - 2 * nu))
mu = E / (2 * (1 + nu))
green = 0.5 * (F.T @ F - np.eye(3))
second = lam * np.trace(green) * np.eye(3) + 2 * mu * green
cauchy = F @ second @ F.T / np.linalg.det(F)
values, vectors = np.linalg.eigh(cauchy)
json.dump({"values": values.tolist(), "vectors": vectors.T.tolist()}, sys.stdout)
