/*
 * Casts a ray from the camera on its own object through each touch point and chooses the book and
 * the direction by the name of the object hit. The scene's colliders must carry exactly the four
 * names compared here; a hit on another object does nothing.
 */
#include "app/capture/BookCamera.h"

#include "engine/book/Book.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace brimvale {

void BookCamera::update() {
    auto* camera = getComponent<bv::Camera>();
    if (!camera)
        return;
    // With no touches the loop is skipped, so touch 0 is asked for only when it exists.
    int count = bv::Input::touchCount();
    for (int i = 0; i < count; ++i) {
        bv::RaycastHit hit;
        bv::Ray ray = camera->screenPointToRay(bv::Input::getTouch(i).position);
        if (!bv::Physics::raycast(ray, hit, bv::Physics::Infinity))
            continue;
        // the phase that counts is the first touch's, whichever touch hit
        if (bv::Input::getTouch(0).phase != bv::TouchPhase::Began)
            continue;
        bv::GameObject* obj = hit.gameObject();
        if (!obj)
            continue;
        const std::string& name = obj->name();
        if (name == "FrontCollider_Grass") {
            if (book1)
                book1->turnBack();
        } else if (name == "BackCollider_Grass") {
            if (book1)
                book1->turnForward();
        } else if (name == "FrontCollider_Meat") {
            if (book2)
                book2->turnBack();
        } else if (name == "BackCollider_Meat") {
            if (book2)
                book2->turnForward();
        }
    }
}

} // namespace brimvale
