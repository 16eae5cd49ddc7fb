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


def nombre_y_estado(pid):
    """(name, state letter) from /proc/<pid>/stat, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            texto = f.read()
    except OSError:
        return None
    return texto[texto.index("(") + 1:texto.rindex(")")], texto.rsplit(")", 1)[1].split()[0]


def hijos(padre):
    """{pid: (name, state)} of the children of `padre`."""
    salida = {}
    for p, suyo in padres().items():
        if suyo == padre and (leido := nombre_y_estado(p)) is not None:
            salida[p] = leido
    return salida


def vivo(pid):
    """True while the process exists and has not ended (a zombie has ended)."""
    leido = nombre_y_estado(pid)
    return leido is not None and leido[1] != "Z"
