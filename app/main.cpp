/*
 * Prepares signal handling and the vision library, parses the command line and hands over to
 * runProgram, whose result becomes the exit code.
 */
#include <iostream>

#include "app/Options.h"
#include "app/Runtime.h"
#include "engine/ar/ArCommands.h"
#include "engine/core/ExitSignals.h"

int main(int argc, char** argv) {
    bv::ExitSignals::install();
    bv::quietVisionLibrary();
    std::string error;
    auto options = brimvale::parseOptions(argc, argv, error);
    // Bad arguments exit with 2 and print to the error stream, while requested help goes to
    // standard output and exits with 0.
    if (!options) {
        std::cerr << "brimvale: " << error << "\n" << brimvale::usageText();
        return 2;
    }
    if (options->help) {
        std::cout << brimvale::usageText();
        return 0;
    }
    return brimvale::runProgram(*options, argv[0]);
}
