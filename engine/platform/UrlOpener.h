// Opening a web or file address in the desktop's own handler for it.
#pragma once

#include <string>

namespace tavik2d {

// The program that opens addresses: SIM_URL_OPENER when it names one, else "xdg-open".
std::string urlOpenerProgram();

// Whether the address is one the desktop may be asked to open: an http, https or file URL.
bool isOpenableUrl(const std::string& url);

// Hands an openable address to the opener program, as its one argument (never through a shell).
// True when the opener took it: it exited with 0, or is still busy showing it after a few
// seconds. Refused addresses and failures are logged.
bool openUrlWithDesktop(const std::string& url);

} // namespace tavik2d
