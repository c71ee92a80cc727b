// The page generator the content build runs; the same command as `brimvale pages`.
#include "content/pages/PagesCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return bv::pages::runPagesCommand(args);
}
