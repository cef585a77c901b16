// What the runtime needs of the application shell: the executable's folder and closing the main
// window.
#pragma once

#include <functional>
#include <string>

// The folder of the running executable, absolute, without a trailing "/"; "" when it cannot be
// read.
std::string getExecutableDirFullPath();

// Asks the main window to close, which ends the engine's main loop. The shell installs what
// closing its window means; without one the director's loop is ended.
void closeMainWindow();
void setCloseMainWindowHandler(std::function<void()> handler);
