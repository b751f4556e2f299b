// The files a function's samples and control configuration become, and the image-control launch.
#include "tessel/regctl/function_help.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/file_replace.h"
#include "platform/core/instance.h"
#include "platform/core/messages.h"
#include "platform/core/process.h"
#include "platform/core/ui_hooks.h"
#include "tessel/regcontrol/file_name_rules.h"
#include "tessel/regcontrol/sensor_id_script.h"
#include "tessel/regcontrol/text_file.h"
#include "tessel/regctl/reg_ctrl_model.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Turns a function's stored samples into files below the ZTWorking folder and opens dialogs from a
// library loaded at run time. The path helpers build the file name from the selected database and
// the sample name; PrepareSampleFile and WriteControlCfgFile then have writeBlobTo fetch the blob
// through the model and save it. ImageControlLauncher works apart from them: it takes the
// configuration path and folder as plain strings and writes no file itself.
constexpr const char* kImageControlLibrary = "libpictal.so";

fs::path workFile(const fs::path& appFolder, const char* folder, const std::string& dbPath,
                  const std::string& name)
{
    // The two parts are joined with nothing between them: titles "AB" and "C" give "ABC".
    return appFolder / "ZTWorking" / folder / (SafeFileComponent(dbPath) + SafeFileComponent(name));
}

bool writeBlobTo(const RegCtrlModel& model, const BlobRef& ref, const fs::path& path)
{
    // This text stands alone when the blob cannot be read; a failed save adds its error to it.
    // Either way the box is shown here, so callers only pass the result on.
    std::string text = "Can't write '" + path.string() + "' file";
    std::vector<std::uint8_t> data;
    if (model.ReadBlob(ref, data)) {
        const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
        const int error = platform::replaceFile(path, bytes);
        if (error == 0)
            return true;
        text = platform::withFileErrorText(text, error);
    }
    platform::messageBox(text, "Register Control", platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

}  // namespace

fs::path SampleFilePath(const fs::path& appFolder, const std::string& dbPath, const std::string& sampleName)
{
    return workFile(appFolder, "FuncEx", dbPath, sampleName);
}

std::string ControlCfgFolder(const fs::path& appFolder)
{
    return (appFolder / "ZTWorking" / "CFG").string() + "/";
}

fs::path ControlCfgFilePath(const fs::path& appFolder, const std::string& dbPath, const std::string& sampleName)
{
    return workFile(appFolder, "CFG", dbPath, sampleName);
}

std::string HelpItemText(const std::string& name)
{
    return "Help -" + LastComponentTitle(name);
}

std::string SampleItemText(const std::string& name)
{
    return "Sample -" + LastComponentTitle(name);
}

int PrepareSampleFile(const RegCtrlModel& model, const RegDBFunctionRecord& function, int j, fs::path& path)
{
    // The range test must come first, since j indexes the four samples. On this return path is
    // left unset.
    if (j < 0 || j > 3 || function.samples[std::size_t(j)].length <= 0)
        return 0;
    path = SampleFilePath(model.appFolder(), model.selectedDatabase(), function.sampleNames[std::size_t(j)]);
    // Opened only to learn whether the file is there; if it is, the blob is not read at all.
    if (openFile(path, "rb"))
        return 1;
    return writeBlobTo(model, function.samples[std::size_t(j)], path) ? 1 : -1;
}

int WriteControlCfgFile(const RegCtrlModel& model, const RegDBFunctionRecord& function, fs::path& path)
{
    // Set before the length test, so a caller that gets 0 still has the name under which an
    // earlier file may lie. Unlike PrepareSampleFile, an existing file is replaced when the
    // function holds a fourth sample.
    path = ControlCfgFilePath(model.appFolder(), model.selectedDatabase(), function.sampleNames[3]);
    if (function.samples[3].length <= 0)
        return 0;
    return writeBlobTo(model, function.samples[3], path) ? 1 : -1;
}

ImageControlLauncher::ImageControlLauncher()
    : ImageControlLauncher(platform::moduleDirOf(reinterpret_cast<const void*>(&HelpItemText)) / kImageControlLibrary)
{
}

ImageControlLauncher::ImageControlLauncher(fs::path library) : path_(std::move(library)) {}

ImageControlLauncher::~ImageControlLauncher() = default;

const platform::Module* ImageControlLauncher::library()
{
    // Loaded once per process and never unloaded: the dialogs it opened outlive every launcher.
    static auto* loaded = new std::map<fs::path, std::unique_ptr<platform::Module>>;
    // The reference points into the map, so a loaded module is shared by launchers with the same
    // path. A failed load leaves the entry null, and the next call loads again.
    std::unique_ptr<platform::Module>& module = (*loaded)[path_];
    if (!module)
        module = platform::Module::load(path_);
    return module.get();
}

bool ImageControlLauncher::Open(int type, const std::string& cfgPath, const std::string& folder)
{
    using Handle = platform::WindowHandle;
    // Handled before the library is looked up, so the broadcast works without it.
    if (type == 6) {
        platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), 18, 6);
        return true;
    }
    static const char* const names[] = {"ZT4120GamCtl", "ZT4120WndCtl", "ZT4120MTXCtl", "ZT4120AWBCtl",
                                        "ZT4120LENSCtl"};
    // Keeps the index below within the table: type 1 takes names[0] and type 5 names[4]. Returning
    // here also avoids loading the library for nothing.
    if (type < 1 || type > 5)
        return true;
    const char* name = names[type - 1];
    // Tried again on every use while missing.
    const platform::Module* module = library();
    void* address = module ? module->symbol(name) : nullptr;
    if (!address) {
        const std::string what = module ? std::string(name) + " is missing in " + path_.string()
                                         : path_.string() + " cannot be loaded: " + platform::lastModuleError();
        platform::messageBox("The image-control dialog cannot be opened: " + what, "Function Ctrl",
                             platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    // Each cast must match the parameters of the export named for that type, as the compiler
    // cannot check a looked-up address. Types 3 and 5 fall to the default, which also passes the
    // folder. Strings go by value, so the library needs the same std::string layout as this
    // module.
    switch (type) {
    case 1:
    case 4:
        reinterpret_cast<Handle (*)(Handle, std::string)>(address)(0, cfgPath);
        break;
    case 2:
        reinterpret_cast<Handle (*)(Handle, int)>(address)(0, 1280);
        break;
    default:
        reinterpret_cast<Handle (*)(Handle, std::string, std::string)>(address)(0, cfgPath, folder);
        break;
    }
    return true;
}

}  // namespace tessel
