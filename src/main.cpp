/*
 * Passes the command line to zuvo::run, whose result becomes the exit status.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) { return zuvo::run(argc, argv); }
