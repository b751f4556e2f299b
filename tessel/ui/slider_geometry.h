// Thumb centre and slider position of the image slider, both ways.
#pragma once

namespace tessel {

struct SliderGeometry {
    int channelWidth = 0;
    int marginLeft = 0;
    int marginRight = 0;
    int thumbWidth = 0;
    int minimum = 0;
    int maximum = 100;

    // Pixels the thumb centre can travel.
    int travel() const;
    // An empty range or a thumb with no room to travel has no thumb place: nothing is drawn or dragged.
    bool usable() const { return maximum > minimum && travel() > 0; }

    // Both need usable(); they return the lowest centre or the minimum otherwise.
    int centreForPos(int pos) const;
    int posForCentre(int centre) const;

    int lowestCentre() const { return marginLeft + thumbWidth / 2; }
    int highestCentre() const { return channelWidth - marginRight - thumbWidth / 2; }
};

}  // namespace tessel
