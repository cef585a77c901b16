// The socket library's Lua modules, embedded at build time from the installed library's files.
#pragma once

extern const char socket_lua_ltn12[];
extern const char socket_lua_mime[];
extern const char socket_lua_ftp[];
extern const char socket_lua_headers[];
extern const char socket_lua_http[];
extern const char socket_lua_mbox[];
extern const char socket_lua_smtp[];
extern const char socket_lua_tp[];
extern const char socket_lua_url[];
extern const char socket_lua_socket[];
