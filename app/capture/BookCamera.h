#pragma once
// Turns the world's two books when a touch that has just begun lands on one of their edge
// colliders: the front edge turns a page back, the back edge a page forward. Every touch of the
// frame is tried, so two fingers can turn two pages in one frame.

#include "engine/core/Component.h"

namespace bv {
class Book;
}

namespace brimvale {

class BookCamera : public bv::Component {
public:
    bv::Book* book1 = nullptr; // plant-eaters
    bv::Book* book2 = nullptr; // meat-eaters

    void update() override;
};

} // namespace brimvale
