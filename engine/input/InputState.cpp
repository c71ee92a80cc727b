/*
 * Turns a queue of raw events into one frame's touches, keys, buttons, scroll and dropped files.
 * The event methods only queue; beginFrame() resets what lasts a single frame, applies the events
 * in order and then builds the touch list. Each finger and key, and the mouse buttons together,
 * form a channel named by a string. An event that would change a channel a second time in the
 * frame is put back for the next one, along with the later events of its own channel. Mouse
 * buttons and movement also drive up to two fingers kept in the same pointer list as real ones.
 */
#include "engine/input/InputState.h"

#include <algorithm>
#include <cassert>

namespace bv {

// The switch has no default, so compilers can warn when a new phase is not handled; "?" covers
// values outside the enum.
const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
    case TouchPhase::Began:
        return "Began";
    case TouchPhase::Moved:
        return "Moved";
    case TouchPhase::Stationary:
        return "Stationary";
    case TouchPhase::Ended:
        return "Ended";
    case TouchPhase::Canceled:
        return "Canceled";
    }
    return "?";
}

namespace {
constexpr PointerKey MouseKey{PointerSource::Mouse, 0};
constexpr PointerKey MirrorKey{PointerSource::MouseMirror, 0};
// One channel for all three buttons: left and right pressed together show up in two successive
// frames.
const std::string MouseChannel = "m";

// The source is part of the name, so equal ids from different sources stay apart: injected finger
// 5 is "p0/5", the mouse's finger "p2/0".
std::string pointerChannel(const PointerKey& k) {
    std::string c = "p";
    c += std::to_string(static_cast<int>(k.source));
    c += '/';
    c += std::to_string(k.id);
    return c;
}
std::string keyChannel(const std::string& normalized) {
    return "k" + normalized;
}
// Guards every index into the three-element button arrays.
bool validButton(int b) {
    return b >= 0 && b < 3;
}
} // namespace

// "Page Down" becomes "pagedown", and "AC Back" becomes "acback" and then "escape". Only ASCII
// letters are lowered; other bytes pass unchanged.
std::string InputState::normalizeKeyName(std::string_view name) {
    std::string n;
    n.reserve(name.size());
    for (char c : name) {
        if (c == ' ' || c == '_')
            continue;
        n += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (n == "acback" || n == "back" || n == "esc")
        return "escape";
    return n;
}

void InputState::pushPointer(Kind kind, PointerKey key, Vec2 position) {
    Event e = event(kind);
    e.pointer = key;
    e.position = position;
    e.hasPosition = true;
    push(std::move(e));
}

void InputState::pointerDown(PointerKey key, Vec2 position) {
    pushPointer(Kind::Down, key, position);
}

void InputState::pointerMove(PointerKey key, Vec2 position) {
    pushPointer(Kind::Move, key, position);
}

// Without a position the finger ends where it last was.
void InputState::pointerUp(PointerKey key) {
    Event e = event(Kind::Up);
    e.pointer = key;
    push(std::move(e));
}

void InputState::pointerUp(PointerKey key, Vec2 position) {
    pushPointer(Kind::Up, key, position);
}

// Queued like the rest, so that events before it apply first. What it must release is known only
// when beginFrame() reaches it.
void InputState::cancelAll() {
    push(event(Kind::Cancel));
}

void InputState::keyDown(std::string_view name) {
    Event e = event(Kind::KeyDown);
    e.text = normalizeKeyName(name);
    push(std::move(e));
}

void InputState::keyUp(std::string_view name) {
    Event e = event(Kind::KeyUp);
    e.text = normalizeKeyName(name);
    push(std::move(e));
}

void InputState::mouseMove(Vec2 position) {
    Event e = event(Kind::MouseMove);
    e.position = position;
    push(std::move(e));
}

void InputState::mouseButton(int button, bool down) {
    // Checked before queueing, because changesOf() and apply() index the arrays with the button
    // unchecked.
    if (!validButton(button))
        return;
    Event e = event(Kind::MouseButton);
    e.button = button;
    e.down = down;
    push(std::move(e));
}

void InputState::scroll(float amount) {
    Event e = event(Kind::Scroll);
    e.amount = amount;
    push(std::move(e));
}

void InputState::dropFile(std::string path) {
    Event e = event(Kind::Drop);
    e.text = std::move(path);
    push(std::move(e));
}

void InputState::setScreenSize(int width, int height) {
    // A zero or negative size is ignored and the last good one kept, as mirrored() depends on it.
    if (width > 0 && height > 0) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
}

// An ended finger stays in the list until the next beginFrame(), hence the test. The result points
// into pointers_, so startPointer() may invalidate it.
InputState::Pointer* InputState::findActive(const PointerKey& key) {
    for (Pointer& p : pointers_)
        if (p.key == key && !p.ended)
            return &p;
    return nullptr;
}

bool InputState::endedThisFrame(const PointerKey& key) const {
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [&](const Pointer& p) { return p.key == key && p.ended; });
}

// Mouse moves, scrolling and drops have no channel and change none, so they are never deferred.
std::string InputState::channelOf(const Event& e) const {
    switch (e.kind) {
    case Kind::Down:
    case Kind::Move:
    case Kind::Up:
        return pointerChannel(e.pointer);
    case Kind::KeyDown:
    case Kind::KeyUp:
        return keyChannel(e.text);
    case Kind::MouseButton:
        return MouseChannel;
    default:
        return {};
    }
}

// The channels whose state the event would change if applied now.
std::vector<std::string> InputState::changesOf(const Event& e) {
    std::vector<std::string> out;
    switch (e.kind) {
    case Kind::Down:
        // A second Down for an active finger merely moves it, so it counts as no change.
        if (!findActive(e.pointer))
            out.push_back(pointerChannel(e.pointer));
        break;
    case Kind::Up:
        if (findActive(e.pointer))
            out.push_back(pointerChannel(e.pointer));
        break;
    case Kind::KeyDown:
        if (!keysHeld_.contains(e.text))
            out.push_back(keyChannel(e.text));
        break;
    case Kind::KeyUp:
        if (keysHeld_.contains(e.text))
            out.push_back(keyChannel(e.text));
        break;
    case Kind::MouseButton: {
        if (buttons_[e.button] == e.down)
            break;
        out.push_back(MouseChannel);
        // Works out the buttons as they would be after the event, to foresee which mouse fingers
        // syncMousePointers() would start or end. With left held, pressing right keeps the first
        // finger and adds the mirror, giving "m" and "p3/0". These conditions must match the ones
        // there.
        bool b[3] = {buttons_[0], buttons_[1], buttons_[2]};
        b[e.button] = e.down;
        bool wantPrimary = mouseAsTouch_ && (b[0] || b[1]);
        bool wantMirror = mouseAsTouch_ && b[1];
        if (wantPrimary != (findActive(MouseKey) != nullptr))
            out.push_back(pointerChannel(MouseKey));
        if (wantMirror != (findActive(MirrorKey) != nullptr))
            out.push_back(pointerChannel(MirrorKey));
        break;
    }
    default:
        break;
    }
    return out;
}

// Lowest number not in the list: with 0 and 2 taken it is 1. Fingers that ended this frame still
// hold theirs, so no two touches of a frame share a number given out here.
int InputState::freeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = std::any_of(pointers_.begin(), pointers_.end(),
                                [id](const Pointer& p) { return p.fingerId == id; });
        if (!used)
            return id;
    }
}

void InputState::startPointer(const PointerKey& key, Vec2 position) {
    Pointer p;
    p.key = key;
    p.fingerId = key.source == PointerSource::Injected ? static_cast<int>(key.id) : freeFingerId();
    p.position = p.previous = position;
    p.began = true;
    pointers_.push_back(p);
}

// Only marks the finger, so that buildTouches() can still report its last phase; the next
// beginFrame() removes it.
void InputState::endPointer(Pointer& p, bool canceled) {
    p.ended = true;
    p.canceled = canceled;
}

// On a 1280 by 720 screen, (300, 200) maps to (980, 520).
Vec2 InputState::mirrored(Vec2 p) const {
    return {static_cast<float>(screenWidth_) - p.x, static_cast<float>(screenHeight_) - p.y};
}

void InputState::syncMousePointers() {
    bool wantPrimary = mouseAsTouch_ && (buttons_[0] || buttons_[1]);
    bool wantMirror = mouseAsTouch_ && buttons_[1];
    auto sync = [this](const PointerKey& key, bool want, Vec2 at) {
        Pointer* p = findActive(key);
        if (p && !want) {
            // Moved before it ends, so the release is reported at the mouse's latest position.
            p->position = at;
            endPointer(*p, false);
        } else if (p) {
            // A finger that ended this frame is not started again within it, which would put two
            // touches for one key in the list.
            p->position = at;
        } else if (want && !endedThisFrame(key)) {
            startPointer(key, at);
        }
    };
    sync(MouseKey, wantPrimary, mousePosition_);
    sync(MirrorKey, wantMirror, mirrored(mousePosition_));
}

// Returns releases instead of applying them, so that each still passes the once-per-frame check.
// Fingers come before buttons: a button released first would finish the mouse's finger as Ended,
// not Canceled.
std::vector<InputState::Event> InputState::expandCancel() {
    std::vector<Event> out;
    for (const Pointer& p : pointers_) {
        if (p.ended)
            continue;
        Event e = event(Kind::Up);
        e.pointer = p.key;
        e.canceled = true;
        out.push_back(e);
    }
    for (const std::string& k : keysHeld_) {
        Event e = event(Kind::KeyUp);
        e.text = k;
        out.push_back(e);
    }
    for (int b = 0; b < 3; ++b) {
        if (!buttons_[b])
            continue;
        Event e = event(Kind::MouseButton);
        e.button = b;
        e.down = false;
        out.push_back(e);
    }
    return out;
}

void InputState::apply(const Event& e) {
    switch (e.kind) {
    case Kind::Down:
        if (Pointer* p = findActive(e.pointer))
            p->position = e.position;
        else
            startPointer(e.pointer, e.position);
        break;
    case Kind::Move:
        if (Pointer* p = findActive(e.pointer))
            p->position = e.position;
        break;
    case Kind::Up:
        if (Pointer* p = findActive(e.pointer)) {
            if (e.hasPosition)
                p->position = e.position;
            endPointer(*p, e.canceled);
        }
        break;
    case Kind::KeyDown:
        // insert() reports true only for a key not yet held, so repeated KeyDown events do not
        // count as new presses.
        if (keysHeld_.insert(e.text).second)
            keysDown_.insert(e.text);
        break;
    case Kind::KeyUp:
        if (keysHeld_.erase(e.text))
            keysUp_.insert(e.text);
        break;
    case Kind::MouseMove:
        mousePosition_ = e.position;
        syncMousePointers();
        break;
    case Kind::MouseButton:
        if (buttons_[e.button] != e.down) {
            // Set before the sync, which reads the buttons to decide which fingers should exist.
            buttons_[e.button] = e.down;
            (e.down ? buttonsDown_ : buttonsUp_)[e.button] = true;
            syncMousePointers();
        }
        break;
    case Kind::Scroll:
        // Adds up within the frame: two notches of 0.1 read as 0.2.
        scroll_ += e.amount;
        break;
    case Kind::Drop:
        dropped_.push_back(e.text);
        break;
    case Kind::Cancel:
        assert(false && "cancel is expanded before it is applied");
        break;
    }
}

void InputState::beginFrame() {
    // Fingers that ended last frame have been reported once and go now, before new events can
    // reuse their keys.
    std::erase_if(pointers_, [](const Pointer& p) { return p.ended; });
    for (Pointer& p : pointers_) {
        p.previous = p.position;
        p.began = false;
    }
    // Presses and releases last one frame; the held keys and buttons carry over.
    keysDown_.clear();
    keysUp_.clear();
    for (int b = 0; b < 3; ++b)
        buttonsDown_[b] = buttonsUp_[b] = false;
    scroll_ = 0;
    dropped_.clear();

    std::deque<Event> queue;
    queue.swap(queue_);
    // changed holds the channels that already changed this frame, blocked those with an event put
    // back. For one finger's down, up, down, up, the first down applies and the other three wait,
    // so the four take effect over four frames.
    std::set<std::string> changed, blocked;
    std::deque<Event> deferred;
    while (!queue.empty()) {
        Event e = std::move(queue.front());
        queue.pop_front();
        if (e.kind == Kind::Cancel) {
            std::vector<Event> parts = expandCancel();
            // Pushed to the front in reverse, so the releases run in their listed order and ahead
            // of anything queued after the cancel.
            for (auto it = parts.rbegin(); it != parts.rend(); ++it)
                queue.push_front(*it);
            continue;
        }
        std::string channel = channelOf(e);
        // Even an event that changes nothing, such as a move, must wait behind a deferred one of
        // its channel, or it would overtake it.
        if (!channel.empty() && blocked.contains(channel)) {
            deferred.push_back(std::move(e));
            continue;
        }
        // Must be asked before apply(), since it compares the event with the current state.
        std::vector<std::string> changes = changesOf(e);
        bool clash = std::any_of(changes.begin(), changes.end(),
                                 [&](const std::string& c) { return changed.contains(c); });
        if (clash) {
            if (!channel.empty())
                blocked.insert(channel);
            deferred.push_back(std::move(e));
            continue;
        }
        apply(e);
        changed.insert(changes.begin(), changes.end());
    }
    // Deferred events become the head of the queue, and input arriving later lines up behind them.
    queue_ = std::move(deferred);
    buildTouches();
}

void InputState::buildTouches() {
    touches_.clear();
    touches_.reserve(pointers_.size());
    for (const Pointer& p : pointers_) {
        Touch t;
        t.fingerId = p.fingerId;
        t.position = p.position;
        // A new finger has no earlier position to compare with. One going from (100, 50) to (110,
        // 50) gets (10, 0), and keeps that delta even if it ends in this frame.
        t.deltaPosition = p.began ? Vec2{} : p.position - p.previous;
        // Tested first because a canceled finger is also marked ended.
        if (p.canceled)
            t.phase = TouchPhase::Canceled;
        else if (p.ended)
            t.phase = TouchPhase::Ended;
        else if (p.began)
            t.phase = TouchPhase::Began;
        else
            t.phase = p.position == p.previous ? TouchPhase::Stationary : TouchPhase::Moved;
        touches_.push_back(t);
    }
}

bool InputState::primaryPointerHeld() const {
    // Asked separately so that the left button counts even with the mouse not acting as a touch;
    // the right one counts only through its finger.
    if (buttons_[0])
        return true;
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [](const Pointer& p) { return !p.ended; });
}

bool InputState::mouseButton(int button) const {
    return validButton(button) && buttons_[button];
}
bool InputState::mouseButtonDown(int button) const {
    return validButton(button) && buttonsDown_[button];
}
bool InputState::mouseButtonUp(int button) const {
    return validButton(button) && buttonsUp_[button];
}

// Normalized just as when the event was queued, so any accepted spelling finds the key.
bool InputState::key(std::string_view name) const {
    return keysHeld_.contains(normalizeKeyName(name));
}
bool InputState::keyDown(std::string_view name) const {
    return keysDown_.contains(normalizeKeyName(name));
}
bool InputState::keyUp(std::string_view name) const {
    return keysUp_.contains(normalizeKeyName(name));
}

Vec3 InputState::acceleration() const {
    if (accelerationOverride_)
        return *accelerationOverride_;
    // Spelled in normalized form, as the set holds only such names.
    if (keysHeld_.contains("pagedown"))
        return {0, 0, 1};
    if (deviceAcceleration_)
        return *deviceAcceleration_;
    return FaceUp;
}

} // namespace bv
