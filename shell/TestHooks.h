// How the test suite drives a running simulator: environment variables that only tests set.
//
//   SIM_TEST_ACTIONS  "<frames>:<action>[=<argument>];..." -- actions run one after another, each
//                     the given number of frames after the previous one:
//                       report      appends one JSON line about the player to SIM_TEST_REPORT
//                       exit        what File > Exit does
//                       close       what the window's close button does
//                       restart     what F5 does
//                       menu=<id>   a click on the menu item with that id
//                       task=<name>|<program>|<argument>|...
//                                   adds a task to the player's task service and runs it
//                       deltask=<name>
//                                   deletes the task, once it no longer runs (the actions
//                                   after it wait until then)
//                       capture=<file>
//                                   writes the frame being made, once drawn, to that PNG file
//                       runtime     hosts the remote-debug runtime as an IDE's player does: the
//                                   Lua runtime registered, then the runtime started (with a
//                                   debugger configured: the console and file ports and the
//                                   waiting screen)
//                       runtime=<seconds>[,<bytes>]
//                                   the same with the console's line limit and the upload
//                                   port's packet limit of that many seconds, and the pushed
//                                   folder's bound of that many bytes
//                       framed      waits until a window manager has framed the window and
//                                   the window is shown in its frame (the actions after it
//                                   wait until then); a report before it may catch the window
//                                   where it stood before the window manager placed it
//                       await       waits for something outside to relaunch the player (F5
//                                   from the window system, say); when its frames run out
//                                   the player ends instead
//   SIM_TEST_REPORT   the file the reports go to
//   SIM_TEST_SCRIPT_ERRORS
//                     "all": a script error raised in a call from the engine is logged as
//                     "[LUA ERROR] ..." even when the scripts' __G__TRACKBACK__ took it (a game's
//                     main.lua installs one that may say nothing), so a test counts them all
//
// A player started by this one gets the actions that are left (an await being waited for
// counts as done), so a test can follow a relaunch.
#pragma once

#include <QProcessEnvironment>

class SimulatorWin;

// Schedules the actions with the director, when there are any.
void installTestHooks(SimulatorWin* shell);

// The environment of a player process started by this one.
QProcessEnvironment playerChildEnvironment();
