// The debugging server of the desktop program: the GDB remote protocol (gdb_remote.h) on a
// TCP socket served on the GUI thread by Qt's own event loop, one client at a time, on
// the loopback address unless a host is named. A client stops the machine while it
// looks (the monitor shows where); its continue runs it until the debugger stops it.
#pragma once

#include <string>

// Where the menu's server listens unless --gdb named another place.
inline constexpr const char* kGdbDefaultPlace = "127.0.0.1:23946";

// Listens on [HOST:]PORT (PORT 0: a free one); false with the reason in `error`.
bool gdb_server_start(const std::string& where, std::string& error);
// Closes the client's connection and stops listening.
void gdb_server_stop();
bool gdb_server_listening();
int gdb_server_port();  // the port listened on; 0 when not listening
bool gdb_server_has_client();
// The place the menu's server uses: --gdb's, or the default.
void gdb_server_set_place(const std::string& where);

// The desktop's loop: the debugger stopped the machine; a client's continue ends with
// the stop reply.
void gdb_server_machine_stopped();
// The Gép menu's item: starts the server on its place, or stops it.
void gdb_server_toggle();
