// Named shared blocks as the system's libraries open them: views that live until unmapped.
#pragma once

#include <cstddef>
#include <string>

namespace plinth {

// Maps an existing block whole; nullptr when it does not exist or cannot be mapped.
void* OpenSharedBlock(const std::string& name);
// OpenSharedBlock, else creates the block with `size` bytes. A failure shows
// "Can not Create DDE[name]", or "Can not Open DDE[name]" for an existing block that is refused
// (smaller than `size`, or not this user's alone), and gives nullptr.
void* CreateOrOpenSharedBlock(const std::string& name, std::size_t size);
// The settings block of a camera index ("xxxx_VCam_Register" advanced by the index), 16384 bytes.
void* OpenVCamBlock(int index);
// Unmaps a view given by the functions above; nothing for nullptr or an unknown pointer.
void UnmapSharedBlock(void* view);

}  // namespace plinth
