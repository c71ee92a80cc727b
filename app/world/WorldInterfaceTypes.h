#pragma once

namespace brimvale {

// Registers the world interface's components (action panel, exits, captions, helpers).
void registerWorldInterfaceTypes();

} // namespace brimvale
