// The capture commands of the viewer, registered with its tool registry.
#pragma once

namespace lumera {

// Registers every capture command and the per-viewer capture state (liblumera.so at load, tests).
void registerCaptureTools();

} // namespace lumera
