// The register access of a script panel through the bus gate's exports.
#pragma once

#include "tabrin/panel/panel_view.h"

namespace tabrin {

class PlinthPanelBus : public PanelBus {
public:
    int write(int id, int reg, int value, int mask) override;
    int read(int id, int reg, int mask) override;
    void sleep(int milliseconds) override;
};

}  // namespace tabrin
