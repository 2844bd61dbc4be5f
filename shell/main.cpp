// The program's entry (shell/program_entry.h): the program takes no arguments.
#include "shell/program_entry.h"

int main(int argc, char** argv) {
    return run_brimview(argc, argv);
}
