// The files a function's samples and control configuration become, and the image-control launch.
#pragma once

#include <filesystem>
#include <string>

#include "tessel/regcontrol/reg_db_format.h"

namespace platform {
class Module;
}

namespace tessel {

class RegCtrlModel;

// appFolder/ZTWorking/FuncEx/<database title><sample title>, each title one safe file-name component.
std::filesystem::path SampleFilePath(const std::filesystem::path& appFolder, const std::string& dbPath,
                                     const std::string& sampleName);
// appFolder/ZTWorking/CFG/ with its trailing separator: the folder the image-control dialogs get.
std::string ControlCfgFolder(const std::filesystem::path& appFolder);
std::filesystem::path ControlCfgFilePath(const std::filesystem::path& appFolder, const std::string& dbPath,
                                         const std::string& sampleName);

// "Help -" / "Sample -" and the title of the stored name: the function popup's item texts.
std::string HelpItemText(const std::string& name);
std::string SampleItemText(const std::string& name);

// Sample j of the function as a file: an existing file is used as it stands (user edits stay),
// else the blob is written. 1 with path set; 0 when the function has no such sample; -1 when the
// file cannot be written (reported, so no stale file is opened).
int PrepareSampleFile(const RegCtrlModel& model, const RegDBFunctionRecord& function, int j,
                      std::filesystem::path& path);
// The fourth sample written byte for byte as the control configuration file. 1 written; 0 when
// the function holds none (an earlier file of that name is used); -1 when writing failed (reported).
int WriteControlCfgFile(const RegCtrlModel& model, const RegDBFunctionRecord& function,
                        std::filesystem::path& path);

// Opens the image-control dialogs from the image-control library, found at run time (it is built
// after this one and links it).
class ImageControlLauncher {
public:
    // The library beside this module.
    ImageControlLauncher();
    explicit ImageControlLauncher(std::filesystem::path library);
    ~ImageControlLauncher();

    // The dialog of the type (type 6 broadcasts "ZT Display" 18/6). false, after a message that
    // names what is missing, when the library or its export cannot be had; types outside 1 to 6
    // do nothing.
    bool Open(int type, const std::string& cfgPath, const std::string& folder);

private:
    const platform::Module* library();

    std::filesystem::path path_;
};

}  // namespace tessel
