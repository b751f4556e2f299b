// Whether the viewer's engine is done with every frame it took, the state a test waits for before
// it checks that no more frames come.
#pragma once

#include "lumera/viewer_state.h"

namespace lumera::test {

// No frame in the intake or the pipeline, and the dialog has handled the last frame's notice.
inline bool framesSettled(const ViewerState& s)
{
    return s.get(vs::kIntakeBusy) == 0 && s.get(vs::kPipelineBusy) == 0 && s.get(vs::kPendingNotices) == 0;
}

} // namespace lumera::test
