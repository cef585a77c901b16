// Opening a web or file address in the desktop's own handler for it.
#pragma once

#include <string>

namespace tavik2d {

// The program that opens addresses: SIM_URL_OPENER when it names one, else "xdg-open".
std::string urlOpenerProgram();

// Whether the address is one the desktop may be asked to open: an http, https or file URL.
bool isOpenableUrl(const std::string& url);

// Hands an openable address to the opener program, as its one argument (never through a shell),
// and returns at once: true when the opener could be started. It runs on its own; refused
// addresses, an opener that cannot start and one that ends with a failure are logged.
bool openUrlWithDesktop(const std::string& url);

} // namespace tavik2d
