/*
 * Routes icon clicks through one static event, so a subscriber needs no particular icon.
 */
#include "app/stage/BtnEventUi.h"

namespace brimvale {

bv::Event<int>::Id BtnEventUi::Subscribe(ClickAction action) {
    return OnClickedUi.subscribe(std::move(action));
}

void BtnEventUi::Unsubscribe(bv::Event<int>::Id id) {
    OnClickedUi.unsubscribe(id);
}

} // namespace brimvale
