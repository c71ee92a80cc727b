#pragma once
// The world's ways out and its arrival notices. The exits go through the loading scene: to the
// main menu, the AR mode or the hologram viewer. BackButton slides the camera panel back and the
// side buttons in again. On arrival from the AR mode the notices show, and the book of the new
// dinosaur's kind opens at its page.
//
// The meat-eaters' book holds dinosaurs 10..19 on its pages 1..10, so a meat-eater's page is
// DinoNumber - 9 (DinoNumber + 1 would run past the book's last page); the plant-eaters' book
// holds dinosaur k on page k + 1.

#include "engine/core/Component.h"

namespace bv {
class Book;
class PositionTween;
} // namespace bv

namespace brimvale {

class ButtonsManagerInWorld : public bv::Component {
public:
    bv::GameObject* cameraTween = nullptr;
    bv::GameObject* buttonL = nullptr;
    bv::GameObject* buttonR = nullptr;
    bv::PositionTween* _camera = nullptr;
    bv::PositionTween* btnL = nullptr;
    bv::PositionTween* btnR = nullptr;
    bv::Book* gBook = nullptr;        // plant-eaters
    bv::Book* mBook = nullptr;        // meat-eaters
    bv::GameObject* alart1 = nullptr; // the new plant-eater's page is in its book
    bv::GameObject* alart2 = nullptr; // a dinosaur has arrived
    bv::GameObject* alart3 = nullptr; // the new meat-eater's page is in its book

    void start() override;

    void BackButton();
    void ReserveCamTween();
    void ForwardButtonsTween();
    void EndBackTween();
    void GoBackButton();
    void GoARScene();
    void GoHologram();

    // The page of each book that shows dinosaur k (0 for a dinosaur of the other book).
    static int plantBookPage(int k) { return k >= 0 && k <= 9 ? k + 1 : 0; }
    static int meatBookPage(int k) { return k >= 10 && k <= 19 ? k - 9 : 0; }
};

} // namespace brimvale
