// The task service on POSIX processes: one pipe for standard output and error, polled per frame.
#pragma once

#include "engine/base/Map.h"
#include "lib/PlayerTaskServiceProtocol.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace tavik2d {
class Scheduler;
}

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
    // A running task's process is killed. Completed or not, the task logs its output and
    // dispatches its end event here once more.
    ~PlayerTaskPosix() override;

    bool run() override;
    void stop() override;
    void runInConsoleWindow() override;

    // The per-frame poll while running, called by the director's scheduler from run on:
    // collects output, and on the child's exit takes its exit code and completes. seconds is
    // added to the lifetime.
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
    // Releases what the run holds and, on the task's first arrival at completed, announces its
    // end.
    void complete();
    // Leaves the scheduler, closes the pipes and ends the output's decoding.
    void releaseResources();
    // Logs the output ("CMD: ...") and dispatches the end event through the director's event
    // dispatcher. holdSelf keeps the task alive while listeners run; the destructor, whose
    // object may no longer be retained, passes false.
    void announceEnd(bool holdSelf);
    void closePipes();

    pid_t _pid = 0;
    // The scheduler that polls the task while it runs (retained: it may outlive the director).
    tavik2d::Scheduler* _scheduler = nullptr;
    int _outputRead = -1;
    int _inputWrite = -1;
    std::string _outputEncoding;
    std::unique_ptr<LocaleTextDecoder> _decoder;
};

// Running tasks are polled by the director's scheduler, once a frame; their end events are
// dispatched from inside that frame.
class PlayerTaskServicePosix : public PlayerTaskServiceProtocol {
public:
    PlayerTaskServicePosix() = default;
    // Stops every task, then lets them go.
    ~PlayerTaskServicePosix() override;

    PlayerTask* addTask(const std::string& name, const std::string& executePath,
                        const std::vector<std::string>& commandLineArguments) override;
    PlayerTask* findTask(const std::string& name) override;
    void deleteTask(const std::string& name) override;

private:
    tavik2d::Map<std::string, PlayerTaskPosix*> _tasks;
};

// The name of the environment locale's character encoding, as iconv knows it; UTF-8 when the
// locale is plain ASCII or unknown (bytes above 127 are then most likely UTF-8).
std::string localeOutputEncoding();

} // namespace player
