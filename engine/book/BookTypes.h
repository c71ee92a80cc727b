#pragma once
// Registers the book component "Book" and its scene-file fields and operations
// ("turnForward", "turnBack", "turnToPage").

namespace bv {
void registerBookTypes();
}
