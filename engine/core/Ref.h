#pragma once
// Checked references to scene objects and components. A component that keeps a raw pointer to
// an object of another lifetime (a screen that is removed, an object another component destroys)
// reads freed memory once that object is gone; a Ref reads as null instead.
//
//   bv::Ref<bv::GameObject> rootObj;   // scene files set it like a GameObject* field
//   bv::Ref<bv::Label> loading;
//   if (bv::Label* l = loading) l->setText(...);   // null once the label was destroyed
//
// A Ref turns null when its target is freed (the end of the frame of its destroy()); until then
// it still reaches the object, as a raw pointer would. Main thread only.

#include <cassert>
#include <memory>

namespace bv {

// Base of GameObject and Component: hands out the token that its Refs watch.
class RefTarget {
public:
    RefTarget() = default;
    RefTarget(const RefTarget&) = delete;
    RefTarget& operator=(const RefTarget&) = delete;
    ~RefTarget() {
        if (alive_)
            *alive_ = false;
    }
    const std::shared_ptr<bool>& refToken() const {
        if (!alive_)
            alive_ = std::make_shared<bool>(true);
        return alive_;
    }

private:
    mutable std::shared_ptr<bool> alive_;
};

template <class T> class Ref {
public:
    Ref() = default;
    Ref(T* target) : target_(target) { // NOLINT: converts like the pointer it replaces
        if (target)
            alive_ = target->refToken();
    }
    Ref& operator=(T* target) { return *this = Ref(target); }

    T* get() const { return alive_ && *alive_ ? target_ : nullptr; }
    operator T*() const { return get(); } // NOLINT
    T* operator->() const {
        T* t = get();
        assert(t && "Ref to an object that is gone");
        return t;
    }
    // The target was set and has been freed since.
    bool expired() const { return alive_ && !*alive_; }

private:
    T* target_ = nullptr;
    std::shared_ptr<bool> alive_;
};

} // namespace bv
