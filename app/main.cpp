#if VELMORA_HAVE_SHELL
#include "shell/run_shell.h"

int main() { shell::run_shell(); }
#else
#include <cstdio>

int main() {
  std::fputs("Velmora Workspace: the shell is not built yet.\n", stderr);
  return 1;
}
#endif
