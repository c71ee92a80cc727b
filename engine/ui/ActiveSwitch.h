#pragma once
// Lets a control's binding show or hide an object ("SetActive" with true or false): a close
// button hides its panel. The switch sits on the object it switches, so a hidden object can be
// shown again by its binding.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace bv {

class ActiveSwitch : public Component {
public:
    void setActive(bool on) { gameObject().setActive(on); }
};

} // namespace bv
