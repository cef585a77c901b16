// Tasks with real child processes: output, exit codes, failures, stop, end events and the cap.
#include "lib/platform/qt/PlayerTaskServicePosix.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using player::PlayerTask;
using player::PlayerTaskPosix;
using player::PlayerTaskServicePosix;
using testing::ElementsAre;

namespace {

// Frames come from the director (its scheduler polls the tasks); end events are heard through
// its event dispatcher.
class TaskServiceTest : public testing::Test {
protected:
    ~TaskServiceTest() override {
        service.reset();
        tavik2d::Director::destroyInstance();
    }

    void frame(float dt = 1.0f / 60) { tavik2d::Director::getInstance()->stepFrame(dt); }

    // Records the end events of these task names, in order.
    void listen(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            tavik2d::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
                name, [this](tavik2d::EventCustom* event) {
                    events.push_back(event->getEventName());
                    if (onEvent) onEvent(event->getEventName());
                });
        }
    }

    // A shell script run as a task; the script is an argument, never parsed by the player.
    PlayerTask* script(const std::string& name, const std::string& code) {
        return service->addTask(name, "/bin/sh", {"-c", code, "sh"});
    }

    // Polls frame by frame until the task completes; false when it does not within the timeout.
    bool runToEnd(PlayerTask* task, std::chrono::seconds timeout = std::chrono::seconds(60)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!task->isCompleted()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    size_t countLines(const std::string& fragment) const {
        size_t count = 0;
        for (const std::string& line : log.lines()) count += line.find(fragment) != std::string::npos;
        return count;
    }

    tavik2d::LogCapture log;
    std::unique_ptr<PlayerTaskServicePosix> service = std::make_unique<PlayerTaskServicePosix>();
    std::vector<std::string> events;
    std::function<void(const std::string&)> onEvent;
};

TEST_F(TaskServiceTest, ExitCodeAndNonAsciiOutputOfBothStreamsArriveWhole) {
    listen({"build"});
    PlayerTask* task = script("build", "printf 'héllo wörld ✓\\n'; printf 'ошибка\\n' >&2; exit 3");
    ASSERT_TRUE(task->run());
    EXPECT_TRUE(task->isRunning());
    ASSERT_TRUE(runToEnd(task));

    EXPECT_EQ(task->getOutput(), "héllo wörld ✓\nошибка\n");
    EXPECT_EQ(task->getResultCode(), 3);
    EXPECT_EQ(task->getState(), PlayerTask::kStateCompleted);
    EXPECT_GT(task->getLifetime(), 0);
    EXPECT_THAT(events, ElementsAre("build"));
    EXPECT_EQ(countLines("CMD: héllo wörld ✓\nошибка\n"), 1u);

    // Later frames do not announce it again; its end as an object does, once.
    frame();
    EXPECT_THAT(events, ElementsAre("build"));
    service->deleteTask("build");
    EXPECT_EQ(service->findTask("build"), nullptr);
    EXPECT_THAT(events, ElementsAre("build", "build"));
    EXPECT_EQ(countLines("CMD: héllo wörld ✓\nошибка\n"), 2u);
}

TEST_F(TaskServiceTest, ArgumentsReachTheProgramAsTheyStand) {
    PlayerTask* task = service->addTask("args", "printf", {"[%s]", "a b", "$HOME;`id`", "*", ""});
    ASSERT_TRUE(task->run());
    ASSERT_TRUE(runToEnd(task));
    EXPECT_EQ(task->getOutput(), "[a b][$HOME;`id`][*][]");
    EXPECT_EQ(task->getResultCode(), 0);
}

TEST_F(TaskServiceTest, AMultibyteCharacterSplitBetweenReadsIsKept) {
    char folder[] = "/tmp/player-task-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string fifo = std::string(folder) + "/go";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // The first byte of "é" comes with "A"; its second byte only after the test says so.
    PlayerTask* task = service->addTask(
        "split", "/bin/sh", {"-c", "printf 'A\\303'; read line < \"$1\"; printf '\\251B'; exit 3", "sh", fifo});
    ASSERT_TRUE(task->run());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (task->getOutput() != "A" && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(task->getOutput(), "A");

    int writer = -1;
    while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO until the child listens
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "\n", 1), 1);
    close(writer);

    ASSERT_TRUE(runToEnd(task));
    EXPECT_EQ(task->getOutput(), "AéB");
    EXPECT_EQ(task->getResultCode(), 3);
    unlink(fifo.c_str());
    rmdir(folder);
}

TEST_F(TaskServiceTest, OutputIsConvertedFromItsEncodingAndBadBytesAreMarked) {
    auto* latin = static_cast<PlayerTaskPosix*>(script("latin", "printf '\\351t\\351'"));
    latin->setOutputEncoding("ISO-8859-1");
    auto* broken = script("broken", "printf 'ok\\377\\303'");
    ASSERT_TRUE(latin->run());
    ASSERT_TRUE(broken->run());
    ASSERT_TRUE(runToEnd(latin));
    ASSERT_TRUE(runToEnd(broken));
    EXPECT_EQ(latin->getOutput(), "été");
    // A byte that is no UTF-8 and a sequence cut off by the end of the output.
    EXPECT_EQ(broken->getOutput(), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(TaskServiceTest, AMissingProgramFailsAndCompletesWithResultZero) {
    listen({"missing"});
    PlayerTask* task = service->addTask("missing", "/nonexistent/tool", {"x"});
    EXPECT_FALSE(task->run());
    EXPECT_EQ(task->getState(), PlayerTask::kStateCompleted);
    EXPECT_EQ(task->getResultCode(), 0);
    EXPECT_THAT(events, ElementsAre("missing"));
    EXPECT_EQ(countLines("CMD:"), 1u);
    EXPECT_EQ(countLines("PlayerTaskWin::run() - create process failed, for execute /nonexistent/tool"), 1u);

    EXPECT_FALSE(task->run());
    EXPECT_EQ(countLines("PlayerTaskWin::run() - task is not idle"), 1u);
    service.reset();
    EXPECT_THAT(events, ElementsAre("missing", "missing"));
    EXPECT_EQ(countLines("CMD:"), 2u);
}

TEST_F(TaskServiceTest, RunOnlyStartsAnIdleTask) {
    PlayerTask* task = service->addTask("cat", "cat", {});
    ASSERT_TRUE(task->run());
    EXPECT_FALSE(task->run());
    EXPECT_EQ(countLines("PlayerTaskWin::run() - task is not idle"), 1u);
    task->stop();
    EXPECT_FALSE(task->run());
    EXPECT_EQ(countLines("PlayerTaskWin::run() - task is not idle"), 2u);
}

TEST_F(TaskServiceTest, StopEndsTheTaskWithMinusOneAndNoLaterFramePollsIt) {
    listen({"cat"});
    // cat waits on its standard input, which stays open while the task runs.
    PlayerTask* task = service->addTask("cat", "cat", {});
    ASSERT_TRUE(task->run());
    frame(0.5f);
    task->stop();
    EXPECT_EQ(task->getResultCode(), -1);
    EXPECT_EQ(task->getState(), PlayerTask::kStateCompleted);
    EXPECT_THAT(events, ElementsAre("cat"));

    frame(0.5f);
    EXPECT_FLOAT_EQ(task->getLifetime(), 0.5f);
    task->stop();
    EXPECT_THAT(events, ElementsAre("cat"));
    EXPECT_EQ(countLines("CMD:"), 1u);
    // The service's end stops it again (nothing more to tell) and lets it go (told once more).
    service.reset();
    EXPECT_THAT(events, ElementsAre("cat", "cat"));
    EXPECT_EQ(countLines("CMD:"), 2u);
}

TEST_F(TaskServiceTest, StopOnAnIdleTaskCompletesIt) {
    listen({"idle"});
    PlayerTask* task = service->addTask("idle", "true", {});
    task->stop();
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(task->getResultCode(), 0);
    EXPECT_THAT(events, ElementsAre("idle"));
}

TEST_F(TaskServiceTest, DeleteStopsARunningTaskAndIgnoresUnknownNames) {
    listen({"cat", "nothing"});
    PlayerTask* task = service->addTask("cat", "cat", {});
    ASSERT_TRUE(task->run());
    task->retain();
    service->deleteTask("cat");
    EXPECT_EQ(task->getResultCode(), -1);
    EXPECT_EQ(service->findTask("cat"), nullptr);
    EXPECT_THAT(events, ElementsAre("cat"));
    task->release();
    EXPECT_THAT(events, ElementsAre("cat", "cat"));

    service->deleteTask("nothing");
    EXPECT_THAT(events, ElementsAre("cat", "cat"));
}

TEST_F(TaskServiceTest, AListenerMayDeleteTheTaskThatEnded) {
    listen({"quick", "cat"});
    onEvent = [this](const std::string& name) { service->deleteTask(name); };
    PlayerTask* quick = script("quick", "exit 0");
    PlayerTask* cat = service->addTask("cat", "cat", {});
    ASSERT_TRUE(quick->run());
    ASSERT_TRUE(cat->run());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (service->findTask("quick") && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(service->findTask("quick"), nullptr);
    service->deleteTask("cat");
    EXPECT_EQ(service->findTask("cat"), nullptr);
    // Each end is told by its completion and again by the task's destruction, which the
    // listener's own deletion brings about.
    EXPECT_THAT(events, ElementsAre("quick", "quick", "cat", "cat"));
}

TEST_F(TaskServiceTest, OutputBeyondTheCapIsDrainedSoTheChildEnds) {
    listen({"flood"});
    // A megabyte is far more than the pipe holds: a reader that stopped would block the child.
    PlayerTask* task = script("flood", "yes 0123456789abcdef | head -c 1048576; echo done >&2; exit 4");
    ASSERT_TRUE(task->run());
    ASSERT_TRUE(runToEnd(task));
    EXPECT_EQ(task->getResultCode(), 4);
    EXPECT_GT(task->getOutput().size(), PlayerTask::kOutputCap);
    EXPECT_LT(task->getOutput().size(), PlayerTask::kOutputCap + 4096);
    EXPECT_EQ(task->getOutput().compare(0, 17, "0123456789abcdef\n"), 0);
    EXPECT_THAT(events, ElementsAre("flood"));
}

TEST_F(TaskServiceTest, ServiceEndStopsTasksThenLetsThemGo) {
    listen({"cat", "idle"});
    PlayerTask* cat = service->addTask("cat", "cat", {});
    service->addTask("idle", "true", {});
    ASSERT_TRUE(cat->run());
    service.reset();
    EXPECT_THAT(events, testing::UnorderedElementsAre("cat", "idle", "cat", "idle"));
}

} // namespace
