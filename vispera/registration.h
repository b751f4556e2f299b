// Recording the virtual camera's two classes and its video-input entry in the settings store.
#pragma once

#include <string>

#include "vispera/com_types.h"

namespace vispera {

// The settings-store key of the filter's entry in the video input device category.
std::string videoInputEntryKey();

// `libraryPath`: the library that serves the classes. An empty path fails with E_FAIL.
HRESULT registerServer(const std::string& libraryPath);
HRESULT unregisterServer();

}  // namespace vispera
