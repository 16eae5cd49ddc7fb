#!/usr/bin/python3
# Another program's view of the keyring, over the Secret Service D-Bus API directly.
#   secreto_ajeno.py escribir TARGET HEX   stores raw bytes under the store's schema and a
#                                          target name only, in the default collection
#   secreto_ajeno.py listar TARGET         prints the label and attributes of each item
import sys

import dbus

ESQUEMA = "app.zavel.Credencial"
bus = dbus.SessionBus()
servicio = dbus.Interface(
    bus.get_object("org.freedesktop.secrets", "/org/freedesktop/secrets"),
    "org.freedesktop.Secret.Service")
orden, objetivo = sys.argv[1], sys.argv[2]

if orden == "escribir":
    _, sesion = servicio.OpenSession("plain", dbus.String("", variant_level=1))
    coleccion = dbus.Interface(
        bus.get_object("org.freedesktop.secrets", servicio.ReadAlias("default")),
        "org.freedesktop.Secret.Collection")
    propiedades = {
        "org.freedesktop.Secret.Item.Label": "ajeno",
        "org.freedesktop.Secret.Item.Attributes": dbus.Dictionary(
            {"xdg:schema": ESQUEMA, "objetivo": objetivo}, signature="ss"),
    }
    secreto = dbus.Struct(
        (sesion, dbus.ByteArray(b""), dbus.ByteArray(bytes.fromhex(sys.argv[3])), "text/plain"),
        signature="oayays")
    coleccion.CreateItem(propiedades, secreto, True)
elif orden == "listar":
    abiertos, cerrados = servicio.SearchItems(
        dbus.Dictionary({"xdg:schema": ESQUEMA, "objetivo": objetivo}, signature="ss"))
    for ruta in list(abiertos) + list(cerrados):
        p = dbus.Interface(bus.get_object("org.freedesktop.secrets", ruta),
                           "org.freedesktop.DBus.Properties")
        atributos = p.Get("org.freedesktop.Secret.Item", "Attributes")
        print("label=" + p.Get("org.freedesktop.Secret.Item", "Label"))
        for clave in sorted(atributos):
            print(clave + "=" + atributos[clave])
        print("--")
else:
    sys.exit("unknown order " + orden)
