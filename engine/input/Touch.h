#pragma once
// One finger on the screen as a frame sees it.

#include "engine/core/Math.h"

namespace bv {

// Began in the frame of the press, Moved or Stationary while held, Ended (or Canceled, when the
// window loses focus) in the frame of the release; the touch is gone in the frame after that.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;   // small number, stable while the finger is down, reused afterwards
    Vec2 position;      // pixels, origin bottom-left
    Vec2 deltaPosition; // movement since the previous frame; zero in the Began frame
    TouchPhase phase = TouchPhase::Began;
};

const char* touchPhaseName(TouchPhase phase);

} // namespace bv
