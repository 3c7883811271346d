// Ravoline: the desktop window. `--automation` lets WebKitWebDriver drive the page (tests).
#include <cstring>
#include <iostream>

#include "shell.h"

int main(int argc, char** argv) {
  ravoline::ShellOptions options;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;

  std::string error;
  if (!ravoline::run_shell(options, error)) {
    std::cerr << "error while running Ravoline: " << error << "\n";
    return 1;
  }
  return 0;
}
