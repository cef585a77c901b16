// The application delegate: the launch hook that turns the process into a Lua player.
#pragma once

#include "engine/platform/Application.h"

#include <vector>

class AppDelegate : public tavik2d::Application {
public:
    AppDelegate() = default;
    // Ends both audio engines and shuts the runtime engine down.
    ~AppDelegate() override;

    // Makes the Lua engine the script engine, runs the module set-ups, sets the chunk cipher
    // from its settings and runs "src/main.luac"; false when that script returns a value that
    // converts to a non-zero int. A project whose entry is a scene file (".tsd", ".tsb") shows
    // that file through the runtime engine's scene-file runtime instead, and runs no script.
    bool onLaunchFinished() override;
    // Going to the background stops the frames and pauses the background music and the sounds
    // of both audio engines that play; coming back starts the frames and resumes just those.
    void onEnterBackground() override;
    void onEnterForeground() override;
    void setupGLContextAttributes() override;

private:
    // Starts the scene-file runtime when the entry names a scene file; false otherwise.
    bool startSceneFileEntry();

    bool _musicPausedForBackground = false;
    std::vector<unsigned int> _effectsPausedForBackground;
    std::vector<int> _soundsPausedForBackground;
};

// A hook for packages of a game's own, run after the module set-ups; registers nothing and
// returns 0.
int register_extra_packages();

// The context attributes of the game window: RGBA 8 bits each, depth 24, stencil 8.
void setSimulatorGLContextAttributes();
