// The program's connection to the X server, for what Qt's window system does not tell.
#pragma once

#include <QtGui/qtguiglobal.h>

// Built with the X11 client library where it is there and Qt runs on X11 too.
#if defined(ZT_HAVE_XCB) && QT_CONFIG(xcb)
#define ZT_X11 1

#include <xcb/xcb.h>

namespace platform {

// The connection Qt talks to the X server through; none while Qt runs on another platform.
xcb_connection_t* x11Connection();

// The atom of `name` on the connection; none when the server has none to give.
xcb_atom_t x11Atom(xcb_connection_t* connection, const char* name);

} // namespace platform
#endif
