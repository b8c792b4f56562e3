#include "AppStart.h"

int main(int argc, char** argv) { return glx::RunDesigner(argc, argv); }
