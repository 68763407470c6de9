/*
 * Hands the command line to vok::Main, whose result becomes the exit status.
 */
#include "vok/app.h"

int main(int argc, char** argv) { return vok::Main(argc, argv); }
