// The "ZT" object of a script block: registers, panel variables, arrays and controls for VBScript.
#pragma once

#include <memory>

#include "tabrin/vbscript/host_object.h"

namespace tabrin {

struct PanelLink;

namespace vbscript {
class Engine;
}

// Longest single sleep a script may ask for; the script's time-out bounds it as well.
constexpr int MaxScriptSleepMs = 3000;

class CZTFuncCmd : public vbscript::HostObject {
public:
    CZTFuncCmd(std::shared_ptr<PanelLink> link, const vbscript::Engine* engine);

    int findMember(std::string_view lowerName) const override;
    vbscript::Value invoke(int member, std::span<const vbscript::Value> args) override;

    // a / (b / c) in double precision, as a float.
    static float Divider(int a, int b, int c);

private:
    void sleep(int milliseconds) const;

    std::shared_ptr<PanelLink> link_;
    const vbscript::Engine* engine_;
};

}  // namespace tabrin
