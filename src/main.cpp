/*
 * Passes the command line to vesk::runApplication and returns its result as the exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) {
    return vesk::runApplication(argc, argv);
}
