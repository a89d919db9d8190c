// Tarnwick: a small IRC chat client. Without an argument the profile manager, with a profile's
// file name the chat client of that profile; --help, --version and --search answer on the console.
#include "app/startup.h"

int main(int argc, char** argv) { return program_run(argc, argv); }
