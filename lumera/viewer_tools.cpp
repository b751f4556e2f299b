// The registry of tool windows and capture commands of the viewer.
#include "lumera/viewer_tools.h"

#include <map>
#include <mutex>
#include <vector>

namespace lumera {

namespace {

// Keeps what other code registers for the viewer: window factories by tool, commands by id, and a
// list of attachments run on a viewer. All of it sits in one process-wide object, created on first
// use and guarded by one mutex. Registering a tool or command again replaces the former one, while
// attachments add up and run in the order they were registered.
struct Registry {
    std::mutex mutex;
    std::map<ViewerTool, ViewerToolFactory> tools;
    std::map<int, ViewerCommand> commands;
    std::vector<ViewerCommand> attachments;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerViewerTool(ViewerTool tool, ViewerToolFactory factory)
{
    std::lock_guard lock(registry().mutex);
    registry().tools[tool] = std::move(factory);
}

const ViewerToolFactory* findViewerTool(ViewerTool tool)
{
    std::lock_guard lock(registry().mutex);
    const auto it = registry().tools.find(tool);
    // An empty function counts as not registered. The pointer is used after the lock is gone:
    // later additions do not move map entries, but clearViewerRegistry makes it dangle.
    return it == registry().tools.end() || !it->second ? nullptr : &it->second;
}

void registerViewerCommand(int id, ViewerCommand command)
{
    std::lock_guard lock(registry().mutex);
    registry().commands[id] = std::move(command);
}

const ViewerCommand* findViewerCommand(int id)
{
    std::lock_guard lock(registry().mutex);
    const auto it = registry().commands.find(id);
    return it == registry().commands.end() || !it->second ? nullptr : &it->second;
}

void registerViewerAttachment(ViewerCommand attach)
{
    std::lock_guard lock(registry().mutex);
    registry().attachments.push_back(std::move(attach));
}

void attachViewerTools(AllFormatViewerDlg& viewer)
{
    std::vector<ViewerCommand> attachments;
    {
        // The list is copied so that the attachments run without the lock; one that registers or
        // looks something up would otherwise block on the mutex its own thread holds.
        std::lock_guard lock(registry().mutex);
        attachments = registry().attachments;
    }
    for (const ViewerCommand& attach : attachments)
        attach(viewer);
}

void clearViewerRegistry()
{
    std::lock_guard lock(registry().mutex);
    registry().tools.clear();
    registry().commands.clear();
    registry().attachments.clear();
}

} // namespace lumera
