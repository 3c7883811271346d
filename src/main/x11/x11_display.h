#pragma once
// One connection to the X server named by DISPLAY, closed when its handle goes.
// Xlib itself stays out of this header (its macros, None and Status among them, clash
// with other libraries); only its display type is named, as Xlib declares it.
#include <memory>
#include <string>

typedef struct _XDisplay Display;

namespace ravoline {

struct DisplayCloser {
  void operator()(Display* display) const;
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Throws CommandFailure with a text the player can act on when there is no display to open.
DisplayHandle open_display();

// Throws CommandFailure unless the display offers the extension.
void require_extension(Display* display, bool present, const std::string& extension);

}  // namespace ravoline
