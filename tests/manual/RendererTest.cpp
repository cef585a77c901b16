// The renderer and its custom commands, and how a GL node queues into it.
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/Renderer.h"
#include "manual/tavik2d/GLNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using tavik2d::CustomCommand;
using tavik2d::Renderer;

namespace {

// A command that appends its name to a shared log when it runs.
std::unique_ptr<CustomCommand> logging(std::vector<std::string>& log, const std::string& name, float order) {
    auto command = std::make_unique<CustomCommand>();
    command->init(order);
    // The log is held by reference and must outlive the command; the name is copied, because the
    // parameter is gone once this function returns. The caller owns the command, and the renderer
    // is handed a plain pointer.
    command->func = [&log, name]() { log.push_back(name); };
    return command;
}

} // namespace

TEST(Renderer, RunsCommandsByGlobalOrderKeepingQueueOrderForEqualOnes) {
    std::vector<std::string> log;
    Renderer renderer;
    auto a = logging(log, "a", 0), b = logging(log, "b", -1), c = logging(log, "c", 0),
         d = logging(log, "d", 2), e = logging(log, "e", -1);
    for (CustomCommand* command : {a.get(), b.get(), c.get(), d.get(), e.get()}) renderer.addCommand(command);
    renderer.render();
    // Queued as a, b, c, d, e with orders 0, -1, 0, 2, -1: the two at -1 come first, b before e as
    // queued, then a and c, then d.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "e", "a", "c", "d"}));
    EXPECT_EQ(renderer.getQueuedCount(), 0u);
    renderer.render();
    EXPECT_EQ(log.size(), 5u) << "a render empties the queue";
}

TEST(Renderer, ACommandDestroyedWhileQueuedIsNotRun) {
    std::vector<std::string> log;
    Renderer renderer;
    auto kept = logging(log, "kept", 0), dropped = logging(log, "dropped", 0);
    renderer.addCommand(dropped.get());
    renderer.addCommand(kept.get());
    // Queued a second time, so destroying it has to take out both entries: the count goes from 3
    // to 1.
    renderer.addCommand(dropped.get());
    dropped.reset();
    EXPECT_EQ(renderer.getQueuedCount(), 1u);
    renderer.render();
    EXPECT_EQ(log, std::vector<std::string>{"kept"});
}

TEST(Renderer, CommandsMayDestroyOthersAndQueueAgainWhileRendering) {
    std::vector<std::string> log;
    Renderer renderer;
    auto later = logging(log, "later", 1);
    auto again = logging(log, "again", 0);
    CustomCommand first;
    first.init(0);
    // Shows what a running command may do to the queue: an entry not yet reached can vanish, while
    // one added now is kept for later even though its order, 0, equals that of the running
    // command.
    first.func = [&]() {
        log.push_back("first");
        later.reset();                    // destroyed before its turn
        renderer.addCommand(again.get());  // waits for the next render
        renderer.render();                 // ignored: a render is running
    };
    renderer.addCommand(&first);
    renderer.addCommand(later.get());
    renderer.render();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    renderer.render();
    // "first" is not repeated, since the earlier render used up its entry; only the command queued
    // during that render is left.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "again"}));
}

TEST(Renderer, ACommandMayDestroyItselfWhileItRuns) {
    Renderer renderer;
    auto* self = new CustomCommand();
    bool ran = false;
    // The captures live in func, a member of the command being deleted, so the delete comes last
    // and nothing captured is used after it. For the same reason render must not touch the command
    // once its function has returned.
    self->func = [&]() {
        ran = true;
        delete self;
    };
    renderer.addCommand(self);
    renderer.render();
    EXPECT_TRUE(ran);
}

TEST(Renderer, CommandsOutliveTheRendererTheyWereQueuedIn) {
    std::vector<std::string> log;
    auto command = logging(log, "c", 0);
    {
        Renderer first;
        // The renderer ends with the command still queued. The command must forget it then, or
        // queuing it elsewhere or destroying it would reach into a dead renderer.
        first.addCommand(command.get());
    }
    Renderer second;
    second.addCommand(command.get());
    second.render();
    EXPECT_EQ(log, std::vector<std::string>{"c"});
    command.reset();  // its renderer is long gone: nothing to leave
}

TEST(GLNodeDrawing, EachDrawQueuesTheNodesCommandAtItsGlobalOrder) {
    std::vector<std::string> log;
    Renderer renderer;
    auto before = logging(log, "before", 0), after = logging(log, "after", 1);
    auto* node = new tavik2d::GLNode();
    // Lies between the orders of the two logging commands, 0 and 1.
    node->setGlobalZOrder(0.5f);
    renderer.addCommand(after.get());
    node->draw(&renderer, tavik2d::Mat4::IDENTITY, 0);
    renderer.addCommand(before.get());
    EXPECT_EQ(renderer.getQueuedCount(), 3u);
    node->draw(nullptr, tavik2d::Mat4::IDENTITY, 0);  // no renderer: nothing to queue into
    EXPECT_EQ(renderer.getQueuedCount(), 3u);
    // Gives up the one reference that new started with, which destroys the node and the command it
    // owns. The count drops from 3 to 2 before any render, so the node's own drawing is never run
    // and the test needs no GL context.
    node->release();  // its command leaves the queue with it
    EXPECT_EQ(renderer.getQueuedCount(), 2u);
    renderer.render();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
}
