/*
 * Hands the command line to RunDesigner and returns its exit code.
 */
#include "AppStart_ui.h"

int main(int argc, char** argv) {
    return glx::RunDesigner(argc, argv);
}
