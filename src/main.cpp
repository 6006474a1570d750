/*
 * Passes the command line to main_startup, whose result becomes the exit status.
 */
#include "startup.h"

int main(int argc, char** argv) { return main_startup(argc, argv); }
