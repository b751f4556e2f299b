// Docked windows: a top-level window that lies against its dialog and is part of it for the user.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/export.h"
#include "platform/qt/window_manager_frame.h"

class QWidget;

namespace platform {

// A top-level window of the screen as the window system stacks them.
struct StackedWindow {
    std::uint32_t id = 0;
    bool mapped = false;
};

// What keeps a docked window with its dialog: where it goes in the stacking order and whether it shows.
struct DockChange {
    // The window the docked window goes right above; none when it lies there already.
    std::optional<std::uint32_t> restackAbove;
    // Shown (true) or hidden (false); none when it is as it should be.
    std::optional<bool> map;
};

// From the screen's top-level windows, bottom up: the docked window lies right above the dialog's
// outermost window (the window manager's frame around it, else the dialog itself) and shows while the
// program shows it and the dialog is on the screen: its frame shown (not while the dialog is minimised
// or on another desktop) and, by `dialogState`, neither rolled up to its title bar nor hidden. Nothing
// changes while either window is not among them.
PLATFORM_API DockChange planDock(const std::vector<StackedWindow>& bottomUp, std::uint32_t docked,
    std::uint32_t dialogFrame, const ManagedState& dialogState, bool wanted);

// Docks the top-level `window` to `dialog`. No window manager handles it, so none offers it as a window
// of its own (task switching), frames it or moves it back onto the screen. It is kept right above the
// dialog in the stacking order however another window is raised, and hidden while the dialog is not on
// the screen or is rolled up. A click into it gives it the keyboard, as a window manager would; when it
// hides while it has the keyboard, the dialog gets the keyboard back. Where it goes on the screen stays
// the caller's: `stateChanged`, when given, runs whenever the window manager has changed the dialog's
// state (managedState: maximised, restored, rolled up), which a place may depend on.
// To be called before the window is first shown (a change of kind makes a new native window).
PLATFORM_API void dockWindow(QWidget& window, QWidget& dialog, std::function<void()> stateChanged = {});

// Brings a docked window up with its dialog: right above it; a window not docked, or on a window system
// with no stacking to read, is raised.
PLATFORM_API void raiseDocked(QWidget& window);

} // namespace platform
