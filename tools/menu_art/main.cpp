// brimvale_menu_art OUT: draws the menu's and the guided help's pictures under OUT.
#include <cstdio>

#include "tools/menu_art/Pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brimvale_menu_art RESOURCES_DIR\n");
        return 2;
    }
    const bool ok = menuart::drawMenuPictures(argv[1]) && menuart::drawHelpPictures(argv[1]) &&
                    menuart::drawWorldPictures(argv[1]);
    return ok ? 0 : 1;
}
