"""Outside check of the heat-map CSV files: reads the file named by argv[1] with Python's csv
module and with pandas and writes JSON on stdout:
{"rows": [[field, ...], ...] as csv reads them, "columns": [...] and "values": {column: [float or
null, ...]} as pandas reads them}. Exits with 77 when pandas is missing.
"""
import csv
import json
import math
import sys

try:
    import pandas as pd
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)

with open(sys.argv[1], newline="") as f:
    rows = list(csv.reader(f))
frame = pd.read_csv(sys.argv[1])
values = {}
for column in frame.columns[2:]:
    values[column] = [None if isinstance(v, float) and math.isnan(v) else float(v) for v in frame[column]]
print(json.dumps({"rows": rows, "columns": list(frame.columns), "values": values}))
