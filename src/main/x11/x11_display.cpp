#include "x11_display.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform.h"

namespace ravoline {

void DisplayCloser::operator()(Display* display) const { XCloseDisplay(display); }

DisplayHandle open_display() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) throw CommandFailure("Aucun affichage X11 : la variable DISPLAY n'est pas définie");
  DisplayHandle display(XOpenDisplay(name));
  if (!display) throw CommandFailure(std::string("Impossible d'ouvrir l'affichage X11 « ") + name + " »");
  return display;
}

void require_extension(Display* display, bool present, const std::string& extension) {
  if (!present)
    throw CommandFailure(std::string("L'affichage X11 « ") + DisplayString(display) + " » n'offre pas l'extension " +
                         extension);
}

}  // namespace ravoline
