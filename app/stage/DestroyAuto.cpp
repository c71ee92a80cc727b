/*
 * Waits in a routine, then destroys the whole object, not just this component.
 */
#include "app/stage/DestroyAuto.h"

namespace brimvale {

bv::Routine DestroyAuto::DestroyStart() {
    co_await bv::WaitSeconds{time};
    bv::GameObject::destroy(&gameObject());
}

} // namespace brimvale
