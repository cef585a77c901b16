// The task service on POSIX processes: one pipe for standard output and error, polled per frame.
#pragma once

#include "engine/base/Map.h"
#include "lib/PlayerTaskServiceProtocol.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace player {

class LocaleTextDecoder;

// A child process started with posix_spawnp: the program is looked up on PATH when its path has
// no "/", and gets the arguments as a list. Its standard input is a pipe that stays open, without
// data, until the task ends.
class PlayerTaskPosix : public PlayerTask {
public:
    // A new idle task with one reference for the caller.
    static PlayerTaskPosix* create(const std::string& name, const std::string& executePath,
                                   const std::vector<std::string>& commandLineArguments);
    // A task that has not completed completes here: its process is killed and its end event
    // dispatched.
    ~PlayerTaskPosix() override;

    bool run() override;
    void stop() override;
    void runInConsoleWindow() override;

    // The per-frame poll while running: collects output, and on the child's exit takes its exit
    // code and completes. seconds is added to the lifetime.
    void update(float seconds);

    // The encoding of the child's output; by default the encoding of the environment's locale
    // (UTF-8 when that is plain ASCII). Takes effect at run.
    void setOutputEncoding(const std::string& encoding) { _outputEncoding = encoding; }

private:
    PlayerTaskPosix(const std::string& name, const std::string& executePath,
                    const std::vector<std::string>& commandLineArguments);

    // Reads what waits in the pipe, at most a bounded amount per call so that a child that
    // writes without pause cannot hold the frame.
    void readOutput();
    void appendOutput(const char* bytes, size_t count);
    // Closes the pipes, marks the task completed, logs its output and dispatches its end event
    // (once per task). holdSelf keeps the task alive while listeners run; the destructor, whose
    // object may no longer be retained, passes false.
    void complete(bool holdSelf);
    void closePipes();

    pid_t _pid = 0;
    int _outputRead = -1;
    int _inputWrite = -1;
    std::string _outputEncoding;
    std::unique_ptr<LocaleTextDecoder> _decoder;
};

class PlayerTaskServicePosix : public PlayerTaskServiceProtocol {
public:
    PlayerTaskServicePosix() = default;
    // Stops every task, then lets them go.
    ~PlayerTaskServicePosix() override;

    PlayerTask* addTask(const std::string& name, const std::string& executePath,
                        const std::vector<std::string>& commandLineArguments) override;
    PlayerTask* findTask(const std::string& name) override;
    void deleteTask(const std::string& name) override;

    // Polls every running task; the frame loop calls it once a frame. End events are dispatched
    // from inside this call.
    void update(float seconds);

private:
    tavik2d::Map<std::string, PlayerTaskPosix*> _tasks;
};

// The name of the environment locale's character encoding, as iconv knows it; UTF-8 when the
// locale is plain ASCII or unknown (bytes above 127 are then most likely UTF-8).
std::string localeOutputEncoding();

} // namespace player
