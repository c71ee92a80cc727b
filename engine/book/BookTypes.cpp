/*
 * Makes Book known to the type registry by name, pairing strings with pointers to its settings and
 * page-turning methods; this happens only when registerBookTypes is called.
 */
#include "engine/book/BookTypes.h"

#include "engine/book/Book.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture.h"

namespace bv {

void registerBookTypes() {
    // The strings are independent of the C++ names, so renaming a member leaves its registered
    // name unchanged.
    TypeRegistry::instance()
        .add<Book>("Book")
        .field("pageCount", &Book::pageCount)
        .field("pageWidth", &Book::pageWidth)
        .field("pageHeight", &Book::pageHeight)
        .field("turnDuration", &Book::turnDuration)
        .field("curl", &Book::curl)
        .field("pages", &Book::pages)
        .field("backTexture", &Book::backTexture)
        .field("paperColor", &Book::paperColor)
        .field("coverColor", &Book::coverColor)
        .field("shader", &Book::shader)
        .op("turnForward", &Book::turnForward)
        .op("turnBack", &Book::turnBack)
        .op("turnToPage", &Book::turnToPage);
}

} // namespace bv
