// The task service: external programs run as named tasks whose end is announced by an event.
#pragma once

#include "engine/base/Ref.h"
#include "lib/PlayerProtocol.h"

#include <string>
#include <vector>

namespace player {

// One external program. Its standard output and standard error are collected together as UTF-8
// while it runs; when it ends, an engine custom event named after the task is dispatched, and
// again when the task is destroyed (each time after a "CMD:" line with the output).
class PlayerTask : public tavik2d::Ref {
public:
    static constexpr int kStateIdle = 0;
    static constexpr int kStateRunning = 1;
    static constexpr int kStateCompleted = 2;
    // Output kept per task; whatever the program writes beyond it is read and dropped.
    static constexpr size_t kOutputCap = 16384;

    ~PlayerTask() override = default;

    const std::string& getName() const { return _name; }
    const std::string& getExecutePath() const { return _executePath; }
    // Passed to the program as they stand, one argument each (no shell parses them).
    const std::vector<std::string>& getCommandLineArguments() const { return _commandLineArguments; }
    const std::string& getOutput() const { return _output; }
    // Seconds the task has been polled while running.
    float getLifetime() const { return _lifetime; }
    int getState() const { return _state; }
    // The exit code; -1 after stop; 0 when the program could not be started; an error number
    // when it could not be waited for.
    int getResultCode() const { return _resultCode; }
    bool isIdle() const { return _state == kStateIdle; }
    bool isRunning() const { return _state == kStateRunning; }
    bool isCompleted() const { return _state == kStateCompleted; }

    // Starts the program; true when it runs. Only an idle task runs.
    virtual bool run() = 0;
    // Ends the task at once.
    virtual void stop() = 0;
    // Opens the program in a visible terminal window; the task's state does not change.
    virtual void runInConsoleWindow() = 0;

protected:
    PlayerTask(const std::string& name, const std::string& executePath,
               const std::vector<std::string>& commandLineArguments)
        : _name(name), _executePath(executePath), _commandLineArguments(commandLineArguments) {}

    std::string _name;
    std::string _executePath;
    std::vector<std::string> _commandLineArguments;
    std::string _output;
    float _lifetime = 0;
    int _state = kStateIdle;
    int _resultCode = 0;
};

class PlayerTaskServiceProtocol : public PlayerServiceProtocol {
public:
    ~PlayerTaskServiceProtocol() override = default;

    // A new idle task, or null when the name is taken (a contract failure, reported).
    virtual PlayerTask* addTask(const std::string& name, const std::string& executePath,
                                const std::vector<std::string>& commandLineArguments) = 0;
    // The task, or null.
    virtual PlayerTask* findTask(const std::string& name) = 0;
    // Stops the task unless it has completed and forgets it; an unknown name does nothing.
    virtual void deleteTask(const std::string& name) = 0;
};

} // namespace player
