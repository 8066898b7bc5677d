/*
 * Program entry point; everything runs inside shell::run_shell, after which main returns 0.
 */
#include "shell/run_shell.h"

int main() {
  shell::run_shell();
}
