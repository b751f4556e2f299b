// The output window dialog's model: its field set, reading and writing the window, size and steps.
#pragma once

#include <array>
#include <string>

#include "pictal/model/register_role.h"

namespace pictal {

class WindowControl {
public:
    static constexpr int kDefaultRange = 1520;
    enum Field { HStartLow, HStartHigh, HEndLow, HEndHigh, VStartLow, VStartHigh, VEndLow, VEndHigh, FieldCount };
    // The scroll bars that step the values.
    enum Spin { HStartSpin = 2007, HEndSpin = 2008, HShiftSpin = 2010, VStartSpin = 2011, VEndSpin = 2013,
                VShiftSpin = 2015 };

    WindowControl(int busId, const std::string& cfgPath);

    // Restores the defaults, then reads the configuration; 0 after "Can not find CFG file".
    int readConfig();

    // Each dialog holds its own field set.
    std::array<RegisterRole, FieldCount> fields;
    int range = kDefaultRange;
    int hStartShift = 3, vStartShift = 3, hEndShift = 3, vEndShift = 3;
    int hScale = 1, vScale = 1;
    int sizeMode = 0;

    int hStart = 0, hEnd = 0, vStart = 0, vEnd = 0;
    int width() const;
    int height() const;

    // "Real All": chapter 2, then the eight fields.
    void readAll();
    // The four values held (holdValues), then every field written, so the registers read back the
    // values. When changeDisplay is set, the size (at least 1 by 1) goes to the display block (when
    // there is one) and "ZT Display" 1 is posted.
    void writeAll(bool changeDisplay);
    // A scroll step (code 0 up, 1 down) of one spin; false for other scroll bars. The four values are
    // then held as holdValues holds them.
    bool step(int spin, int scrollCode);
    // The four values held where a step stops them: a horizontal end below 0 wrapped to the range, the
    // others at 0; then each at the largest number up to it that its two fields hold (the high field's
    // bits from its shift up over the low field's), the wrapped range too. Numbers typed go out held
    // the same way as stepped ones.
    void holdValues();

    const std::string& cfgPath() const { return cfgPath_; }

private:
    int busId_;
    std::string cfgPath_;
};

}  // namespace pictal
