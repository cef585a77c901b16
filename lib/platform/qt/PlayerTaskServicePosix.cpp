// Tasks as child processes: spawning, the shared output pipe, locale decoding and end events.
#include "lib/platform/qt/PlayerTaskServicePosix.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/events/EventDispatcher.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace player {

namespace {

const char kReplacementCharacter[] = "\xEF\xBF\xBD";
// Bytes read per poll at most; a child that writes faster waits for the next frame.
constexpr size_t kReadBudgetPerUpdate = 1 << 20;

void closeDescriptor(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Waits for the child; the result of waitpid.
pid_t reap(pid_t pid, int* status, int options) {
    pid_t done;
    do {
        done = waitpid(pid, status, options);
    } while (done < 0 && errno == EINTR);
    return done;
}

} // namespace

std::string localeOutputEncoding() {
    std::string encoding;
    if (locale_t environmentLocale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        if (const char* codeset = nl_langinfo_l(CODESET, environmentLocale)) encoding = codeset;
        freelocale(environmentLocale);
    }
    if (encoding.empty() || encoding == "ANSI_X3.4-1968" || encoding == "ASCII") return "UTF-8";
    return encoding;
}

// ---------------------------------------------------------------------------------------------
// Output decoding

// Turns a byte stream in one encoding into UTF-8 piece by piece. A sequence split between two
// pieces is held back until its rest arrives; a byte that cannot be converted becomes U+FFFD.
class LocaleTextDecoder {
public:
    explicit LocaleTextDecoder(const std::string& encoding) {
        _converter = iconv_open("UTF-8", encoding.c_str());
        if (_converter == reinterpret_cast<iconv_t>(-1)) {
            tavik2d::log("PlayerTaskWin - unknown output encoding %s, reading UTF-8", encoding.c_str());
            _converter = iconv_open("UTF-8", "UTF-8");
        }
    }
    ~LocaleTextDecoder() {
        if (_converter != reinterpret_cast<iconv_t>(-1)) iconv_close(_converter);
    }
    LocaleTextDecoder(const LocaleTextDecoder&) = delete;
    LocaleTextDecoder& operator=(const LocaleTextDecoder&) = delete;

    void decode(const char* bytes, size_t count, std::string& text) {
        _pending.append(bytes, count);
        char* in = _pending.data();
        size_t inLeft = _pending.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            size_t converted = iconv(_converter, &in, &inLeft, &out, &outLeft);
            text.append(buffer, static_cast<size_t>(out - buffer));
            if (converted != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            if (errno == EINVAL) break;  // the tail is the start of a sequence: keep it
            text += kReplacementCharacter;
            ++in;
            --inLeft;
            iconv(_converter, nullptr, nullptr, nullptr, nullptr);
        }
        _pending.erase(0, static_cast<size_t>(in - _pending.data()));
    }

    // The stream ended: a sequence still waiting for its rest is lost.
    void finish(std::string& text) {
        if (!_pending.empty()) text += kReplacementCharacter;
        _pending.clear();
    }

private:
    iconv_t _converter;
    std::string _pending;
};

// ---------------------------------------------------------------------------------------------
// Task

PlayerTaskPosix::PlayerTaskPosix(const std::string& name, const std::string& executePath,
                                 const std::vector<std::string>& commandLineArguments)
    : PlayerTask(name, executePath, commandLineArguments), _outputEncoding(localeOutputEncoding()) {}

PlayerTaskPosix* PlayerTaskPosix::create(const std::string& name, const std::string& executePath,
                                         const std::vector<std::string>& commandLineArguments) {
    return new PlayerTaskPosix(name, executePath, commandLineArguments);
}

PlayerTaskPosix::~PlayerTaskPosix() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        reap(_pid, nullptr, 0);
        _pid = 0;
        _resultCode = -1;
    }
    // Whether or not it had completed, the end of a task is told once more.
    releaseResources();
    _state = kStateCompleted;
    announceEnd(false);
}

bool PlayerTaskPosix::run() {
    if (_state != kStateIdle) {
        tavik2d::log("PlayerTaskWin::run() - task is not idle");
        return false;
    }

    int output[2] = {-1, -1};
    int input[2] = {-1, -1};
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(input, O_CLOEXEC) != 0) {
        tavik2d::log("PlayerTaskWin::run() - create stdout handle failed, for execute %s",
                     _executePath.c_str());
        closeDescriptor(output[0]);
        closeDescriptor(output[1]);
        complete();
        return false;
    }
    // The frame loop must never wait for the child.
    fcntl(output[0], F_SETFL, fcntl(output[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);

    // The child starts with default signal handling, whatever the player ignores or blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigfillset(&signalSet);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(_executePath.c_str()));
    for (const std::string& argument : _commandLineArguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int error = posix_spawnp(&pid, _executePath.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // The child holds its own copies; with the parent's write end closed, the end of the
    // child's output shows as the end of the pipe.
    closeDescriptor(output[1]);
    closeDescriptor(input[0]);
    _outputRead = output[0];
    _inputWrite = input[1];

    if (error != 0) {
        tavik2d::log("PlayerTaskWin::run() - create process failed, for execute %s", _executePath.c_str());
        complete();
        return false;
    }

    _pid = pid;
    _decoder = std::make_unique<LocaleTextDecoder>(_outputEncoding);
    _state = kStateRunning;
    _scheduler = tavik2d::Director::getInstance()->getScheduler();
    _scheduler->retain();
    _scheduler->scheduleUpdate(this, 0, false);
    return true;
}

void PlayerTaskPosix::update(float seconds) {
    if (_state != kStateRunning) return;
    _lifetime += seconds;
    readOutput();

    int status = 0;
    pid_t done = reap(_pid, &status, WNOHANG);
    if (done == 0) return;
    if (done == _pid)
        _resultCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    else
        _resultCode = errno;
    _pid = 0;
    // What the child wrote between the read above and its end.
    readOutput();
    complete();
}

void PlayerTaskPosix::stop() {
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        reap(_pid, nullptr, 0);
        _pid = 0;
        _resultCode = -1;
        readOutput();
    }
    complete();
}

void PlayerTaskPosix::runInConsoleWindow() {
    // The desktop's terminal runs the program with its arguments as a list, as run does.
    QStringList arguments{QStringLiteral("-e"), QString::fromStdString(_executePath)};
    for (const std::string& argument : _commandLineArguments) arguments << QString::fromStdString(argument);
    if (!QProcess::startDetached(QStringLiteral("x-terminal-emulator"), arguments))
        tavik2d::log("PlayerTaskWin::runInConsoleWindow() - open console window failed, for execute %s",
                     _executePath.c_str());
}

void PlayerTaskPosix::readOutput() {
    if (_outputRead < 0) return;
    char buffer[4096];
    size_t budget = kReadBudgetPerUpdate;
    while (budget > 0) {
        ssize_t count = read(_outputRead, buffer, sizeof buffer - 1);
        if (count > 0) {
            appendOutput(buffer, static_cast<size_t>(count));
            budget -= std::min(budget, static_cast<size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // drained for now, ended, or failed
        }
    }
}

void PlayerTaskPosix::appendOutput(const char* bytes, size_t count) {
    // Beyond the cap the pipe is still drained, so the child never blocks on it.
    if (_output.size() > kOutputCap || !_decoder) return;
    _decoder->decode(bytes, count, _output);
}

void PlayerTaskPosix::closePipes() {
    closeDescriptor(_outputRead);
    closeDescriptor(_inputWrite);
}

namespace {

// Through the director there is: one that has already ended has no listeners left to tell.
void dispatchEndEvent(const std::string& name) {
    if (tavik2d::Director* director = tavik2d::Director::getInstanceIfAny())
        director->getEventDispatcher()->dispatchCustomEvent(name);
}

} // namespace

void PlayerTaskPosix::complete() {
    releaseResources();
    if (_state == kStateCompleted) return;
    _state = kStateCompleted;
    announceEnd(true);
}

void PlayerTaskPosix::releaseResources() {
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    closePipes();
    if (_decoder) {
        if (_output.size() <= kOutputCap) _decoder->finish(_output);
        _decoder.reset();
    }
}

void PlayerTaskPosix::announceEnd(bool holdSelf) {
    tavik2d::log("CMD: %s", _output.c_str());
    if (!holdSelf) {
        // Called from the destructor: nothing may retain a dying object.
        dispatchEndEvent(std::string(_name));
        return;
    }
    // A listener may delete the task.
    retain();
    dispatchEndEvent(_name);
    release();
}

// ---------------------------------------------------------------------------------------------
// Service

PlayerTaskServicePosix::~PlayerTaskServicePosix() {
    // End events run listeners; they must not see the map while it is being emptied.
    tavik2d::Map<std::string, PlayerTaskPosix*> tasks = std::move(_tasks);
    for (auto& entry : tasks) entry.second->stop();
}

PlayerTask* PlayerTaskServicePosix::addTask(const std::string& name, const std::string& executePath,
                                            const std::vector<std::string>& commandLineArguments) {
    if (_tasks.contains(name)) {
        reportContractFailure("Task already exists.");
        return nullptr;
    }
    PlayerTaskPosix* task = PlayerTaskPosix::create(name, executePath, commandLineArguments);
    _tasks.insert(name, task);
    task->release();
    return task;
}

PlayerTask* PlayerTaskServicePosix::findTask(const std::string& name) { return _tasks.at(name); }

void PlayerTaskServicePosix::deleteTask(const std::string& name) {
    PlayerTaskPosix* task = _tasks.at(name);
    if (!task) return;
    task->retain();
    if (!task->isCompleted()) task->stop();
    // The end event's listeners may have replaced the entry already.
    if (_tasks.at(name) == task) _tasks.erase(name);
    task->release();
}

} // namespace player
