"""pandas: read_csv, describe and nunique. Usage: python3 pandas_resumen.py FILE."""
import sys
import time

import pandas as pd

inicio = time.perf_counter()
df = pd.read_csv(sys.argv[1])
d = df.describe(include="all")
u = df.nunique()
s = time.perf_counter() - inicio
assert len(d) > 0 and len(u) == df.shape[1]
print(f"SEGUNDOS {s}")
