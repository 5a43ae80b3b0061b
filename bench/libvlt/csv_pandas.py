"""pandas' CSV reader and writer on the benchmark's file; prints the seconds of the work alone."""
import sys
import time

try:
    import pandas as pd
except ImportError:
    sys.exit(77)

path, op = sys.argv[1], sys.argv[2]
# Every value as text, as the table holds them.
frame = pd.read_csv(path, dtype=str, keep_default_na=False)
start = time.perf_counter()
if op == "read":
    pd.read_csv(path, dtype=str, keep_default_na=False)
else:
    frame.to_csv(path + ".out.csv", index=False)
print(time.perf_counter() - start)
