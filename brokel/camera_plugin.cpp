// Camera plug-in modules.
#include "brokel/camera_plugin.h"

#include <algorithm>

#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/settings.h"

namespace brokel {

CameraPlugin::CameraPlugin() = default;

CameraPlugin::~CameraPlugin()
{
    unload();
}

// Resolves the entry points by name, then asks the module for its type. Only GetCamType is
// required here; the calls below check the other pointers before using them.
bool CameraPlugin::load(const std::filesystem::path& path)
{
    unload();
    path_ = path;
    module_ = platform::Module::load(path);
    if (!module_)
        return false;
    getCamType_ = module_->function<GetCamTypeFn>("GetCamType");
    connect_ = module_->function<ConnectFn>("RBUSConnect");
    write_ = module_->function<WriteFn>("RBUSWrite");
    read_ = module_->function<ReadFn>("RBUSRead");
    disconnect_ = module_->function<DisconnectFn>("RBUSDisConnect");
    const int type = getCamType_ ? getCamType_() : 0;
    // The upper half must equal the family tag: 0x5A540003 passes and leaves subtype 3. A missing
    // GetCamType counts as type 0 and is refused.
    if (!getCamType_ || ((unsigned(type) >> 16) & 0xFFFF) != unsigned(CameraPluginFamilyTag)) {
        // Not one of ours: unloaded without being asked to disconnect.
        disconnect_ = nullptr;
        unload();
        return false;
    }
    subtype_ = type & 0xFFFF;
    return true;
}

// Tests from left to right, so neither a missing module nor a missing entry point is called. An
// answer of 0 or below also clears an earlier connection.
bool CameraPlugin::connect(int code)
{
    connected_ = module_ && connect_ && connect_(code) > 0;
    return connected_;
}

int CameraPlugin::called(int result)
{
    if (result < 0)
        connected_ = false;
    return 1;
}

// A missing module clears the connected flag, while a missing entry point returns -1 and leaves
// the flag alone.
int CameraPlugin::write(int busId, int addr, int data)
{
    if (!module_) {
        connected_ = false;
        return -1;
    }
    return write_ ? called(write_(busId, addr, data)) : -1;
}

int CameraPlugin::read(int busId, int addr, int* data)
{
    if (!module_) {
        connected_ = false;
        return -1;
    }
    return read_ ? called(read_(busId, addr, data)) : -1;
}

int CameraPlugin::disconnect()
{
    if (!module_) {
        connected_ = false;
        return -1;
    }
    return disconnect_ ? called(disconnect_()) : -1;
}

int CameraPlugin::unload()
{
    if (!module_) {
        path_.clear();
        return 0;
    }
    // Disconnecting needs the module's code, so it comes before the module is released. The
    // pointers lead into that module and are cleared with it, so that later calls find null
    // instead of a stale address.
    if (disconnect_)
        disconnect_();
    module_.reset();
    getCamType_ = nullptr;
    connect_ = nullptr;
    write_ = nullptr;
    read_ = nullptr;
    disconnect_ = nullptr;
    connected_ = false;
    path_.clear();
    return 1;
}

std::string CameraPluginTable::pluginFolder()
{
    const platform::RegistryKey key("Software\\Velkaro App\\ZTDB");
    const auto folder = key.getString("Dorn Dir");
    return folder ? platform::toNativePath(*folder) : "NULL";
}

int CameraPluginTable::loadFolder(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string extension = entry.path().extension().string();
        // Lower-casing lets ".RBPI" match as well. The unsigned char parameter matters because
        // tolower is undefined for negative values other than EOF.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (extension == ".rbpi" && entry.is_regular_file(ec))
            candidates.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting keeps a plug-in's index the same from run
    // to run while the folder is unchanged.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& path : candidates) {
        // The limit counts plug-ins from earlier calls too, and a file that fails to load uses up
        // no place.
        if (count() >= MaxPlugins)
            break;
        auto plugin = std::make_unique<CameraPlugin>();
        if (plugin->load(path))
            plugins_.push_back(std::move(plugin));
    }
    return count();
}

// The table keeps ownership; the pointer is good until unloadAll().
CameraPlugin* CameraPluginTable::at(int index)
{
    return index >= 0 && index < count() ? plugins_[std::size_t(index)].get() : nullptr;
}

void CameraPluginTable::unloadAll()
{
    for (auto& plugin : plugins_)
        plugin->unload();
    plugins_.clear();
}

}  // namespace brokel
