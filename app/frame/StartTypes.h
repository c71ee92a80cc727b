#pragma once
// The start scenes' components: the bundle loader and the two dataset copiers.

namespace brimvale {

void registerStartTypes();

} // namespace brimvale
