/*
 * Hands the command line to RunMain and returns its exit code.
 */
#include "app/app.h"

int main(int argc, char** argv) { return game::RunMain(argc, argv); }
