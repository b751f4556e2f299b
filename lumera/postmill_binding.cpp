// Binding of the image plug-in Postmill.
#include "lumera/postmill_binding.h"

#include "platform/core/process.h"

namespace lumera {

// Loads the plug-in library and looks up its entry points, reporting the first gap as a number;
// clearing the binding first keeps old pointers from outliving a failed load.
int LoadPostmill(const std::filesystem::path& path, PostmillBinding& binding)
{
    binding = {};
    binding.module = platform::Module::load(path);
    if (!binding.module)
        return 1;
    const platform::Module& m = *binding.module;
    binding.entry.init = m.function<PostmillInitFn>("PostmillInit");
    binding.entry.pre = m.function<PlugInPreProcessingFn>("PlugInPreProcessing");
    binding.entry.mid = m.function<PlugInMidProcessingFn>("PlugInMidProcessing");
    binding.entry.post = m.function<PlugInPostProcessingFn>("PlugInPostProcessing");
    binding.entry.close = m.function<PostmillCloseFn>("PostmillClose");
    // Checked only after all lookups, so a partly bound library still leaves its found entry
    // points in place and the others null.
    if (!binding.entry.init)
        return 2;
    if (!binding.entry.pre)
        return 3;
    if (!binding.entry.mid)
        return 4;
    if (!binding.entry.post)
        return 5;
    if (!binding.entry.close)
        return 6;
    return 0;
}

} // namespace lumera
