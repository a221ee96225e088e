#include "main/run_desktop_shell.h"

int main(int argc, char** argv) {
    app::run_desktop_shell(argc, argv);
}
