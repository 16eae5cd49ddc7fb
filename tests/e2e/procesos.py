"""What /proc says of the running processes."""
import os


def padres():
    """{pid: parent's pid} of every process that could be read."""
    salida = {}
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            with open(f"/proc/{p}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
            salida[int(p)] = int(campos[1])
        except OSError:
            continue
    return salida
