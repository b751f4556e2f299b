// Camera plug-in modules ("*.rbpi") that reach register buses other than the virtual one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Module;
}

namespace brokel {

// High 16 bits of GetCamType() that every camera plug-in of this system answers.
inline constexpr int CameraPluginFamilyTag = 0x5A54;

// One plug-in slot: a loaded module with its five entry points.
class CameraPlugin {
public:
    CameraPlugin();
    ~CameraPlugin();
    CameraPlugin(const CameraPlugin&) = delete;
    CameraPlugin& operator=(const CameraPlugin&) = delete;

    // Loads the module and keeps it when its type carries the family tag; false otherwise.
    bool load(const std::filesystem::path& path);
    // Connected when a module is loaded and RBUSConnect(code) answers above 0.
    bool connect(int code);
    // -1 without a module or entry point; else 1 (a negative answer of the plug-in clears the
    // connected flag).
    int write(int busId, int addr, int data);
    int read(int busId, int addr, int* data);
    int disconnect();
    // 0 when nothing was loaded; else disconnects, unloads and returns 1.
    int unload();

    bool loaded() const { return module_ != nullptr; }
    bool connected() const { return connected_; }
    int subtype() const { return subtype_; }
    const std::filesystem::path& path() const { return path_; }

private:
    using GetCamTypeFn = int (*)();
    using ConnectFn = int (*)(int);
    using WriteFn = int (*)(int, int, int);
    using ReadFn = int (*)(int, int, int*);
    using DisconnectFn = int (*)();

    int called(int result);

    std::unique_ptr<platform::Module> module_;
    std::filesystem::path path_;
    GetCamTypeFn getCamType_ = nullptr;
    ConnectFn connect_ = nullptr;
    WriteFn write_ = nullptr;
    ReadFn read_ = nullptr;
    DisconnectFn disconnect_ = nullptr;
    bool connected_ = false;
    int subtype_ = 0;
};

// The loaded plug-ins, at most 16.
class CameraPluginTable {
public:
    static constexpr int MaxPlugins = 16;

    // The folder named by the "Dorn Dir" value of "Software\Velkaro App\ZTDB"; "NULL" when missing.
    static std::string pluginFolder();

    // Loads the "*.rbpi" modules of the folder in name order, at most 16 in all; returns the count.
    int loadFolder(const std::filesystem::path& folder);
    // The plug-in at index 0..count-1, else nullptr.
    CameraPlugin* at(int index);
    int count() const { return int(plugins_.size()); }
    void unloadAll();

private:
    std::vector<std::unique_ptr<CameraPlugin>> plugins_;
};

}  // namespace brokel
