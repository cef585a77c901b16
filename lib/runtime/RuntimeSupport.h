// Helpers the runtime's parts share: whole-buffer socket transfers, text replace, version and
// local address.
#pragma once

#include <cstddef>
#include <string>

// Receives exactly `length` bytes into the buffer, joining partial receives in order. False when
// the peer closes the connection or a receive fails before all bytes arrived (the buffer then
// holds what came).
bool recvAll(int socket, void* buffer, size_t length);

// Sends exactly `length` bytes, joining partial sends. False when the connection fails.
bool sendAll(int socket, const void* buffer, size_t length);

// Replaces every occurrence of `from` by `to`, left to right, resuming the search after each
// inserted text; an empty `from` changes nothing. Changes the text in place and returns it.
std::string& replaceEachOccurrence(std::string& text, const std::string& from, const std::string& to);

// The runtime version the console reports and the waiting screen shows.
const char* getRuntimeVersion();

// The address the console and upload ports bind: the configured listen address when there is
// one, otherwise the loopback address, so that only this machine reaches them until the user
// names another (whoever reaches them runs code as the user).
std::string runtimeBindAddress();
inline constexpr char kLoopbackAddress[] = "127.0.0.1";

// The address the ports are reached at: the bound address; for one bound to every interface
// (0.0.0.0), the first IPv4 address of this machine that is not a loopback address ("" when
// there is none).
std::string getLocalIPAddress();

// The engine's version text (tavik2dVersion).
std::string engineVersionText();
