// The player: the one object through which the shell reaches menus, dialogs, edit boxes and tasks.
#pragma once

namespace player {

class PlayerFileDialogServiceProtocol;
class PlayerMessageBoxServiceProtocol;
class PlayerMenuServiceProtocol;
class PlayerEditBoxServiceProtocol;
class PlayerTaskServiceProtocol;

// Base of the five services; a service lives as long as the player that made it.
class PlayerServiceProtocol {
public:
    virtual ~PlayerServiceProtocol() = default;
};

// Exactly one player exists per process. A platform player derives from this class, creates its
// services once and hands them out through the getters.
class PlayerProtocol {
public:
    virtual ~PlayerProtocol();

    // The player, or null when none exists.
    static PlayerProtocol* getInstance();
    // Deletes the player when there is one.
    static void destroyInstance();

    virtual PlayerFileDialogServiceProtocol* getFileDialogServiceProtocol() = 0;
    virtual PlayerMessageBoxServiceProtocol* getMessageBoxServiceProtocol() = 0;
    virtual PlayerMenuServiceProtocol* getMenuServiceProtocol() = 0;
    virtual PlayerEditBoxServiceProtocol* getEditBoxServiceProtocol() = 0;
    virtual PlayerTaskServiceProtocol* getTaskServiceProtocol() = 0;

protected:
    // A second player is a contract failure: it is reported and the first stays the instance.
    PlayerProtocol();

private:
    PlayerProtocol(const PlayerProtocol&) = delete;
    PlayerProtocol& operator=(const PlayerProtocol&) = delete;
};

// Reports a broken contract of the player services: first to the engine's script assertion hook
// (inside a script call it becomes a script error), else to the log as "Assert failed: <message>".
// The caller then refuses the operation; nothing aborts.
void reportContractFailure(const char* message);

} // namespace player
