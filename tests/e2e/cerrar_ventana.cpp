// Asks the top-level window with this exact title to close, as a window manager's close
// button does (WM_DELETE_WINDOW), and exits 0 when the request was sent. Xvfb has no window
// manager to do it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {

Window buscar(Display* d, Window w, const char* titulo) {
  // GTK also gives its hidden leader window the title: only a shown window counts.
  XWindowAttributes atributos;
  bool visible = XGetWindowAttributes(d, w, &atributos) && atributos.map_state == IsViewable;
  char* nombre = nullptr;
  if (visible && XFetchName(d, w, &nombre) && nombre) {
    bool igual = std::strcmp(nombre, titulo) == 0;
    XFree(nombre);
    if (igual) return w;
  }
  Window raiz, padre, *hijos = nullptr;
  unsigned int n = 0;
  Window hallada = 0;
  if (XQueryTree(d, w, &raiz, &padre, &hijos, &n)) {
    for (unsigned int i = 0; i < n && !hallada; ++i) hallada = buscar(d, hijos[i], titulo);
    if (hijos) XFree(hijos);
  }
  return hallada;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: cerrar_ventana TITULO\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  Window w = buscar(d, DefaultRootWindow(d), argv[1]);
  if (!w) {
    std::fprintf(stderr, "no window titled %s\n", argv[1]);
    XCloseDisplay(d);
    return 1;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
  return 0;
}
