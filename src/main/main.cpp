// Ravoline: the desktop window. `--automation` lets WebKitWebDriver drive the page (tests);
// `--version` prints the version. A second launch brings the running window to the front.
#include <cstring>
#include <iostream>

#include "shell.h"

int main(int argc, char** argv) {
  ravoline::ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << "Ravoline " RAVOLINE_VERSION "\n";
      return 0;
    }
  }

  std::string error;
  if (!ravoline::run_shell(options, error)) {
    std::cerr << "error while running Ravoline: " << error << "\n";
    return 1;
  }
  return 0;
}
