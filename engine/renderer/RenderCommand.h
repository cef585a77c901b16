// Render commands: what nodes queue while the scene is visited, run later by the renderer.
#pragma once

#include <cstdint>
#include <functional>

namespace tavik2d {

class Renderer;

// A command belongs to whoever made it (usually a node member); the renderer only points at it.
// A command destroyed while it waits in a renderer's queue leaves the queue, so the renderer
// never runs a command that is gone.
class RenderCommand {
public:
    enum class Type { UNKNOWN_COMMAND, CUSTOM_COMMAND };

    virtual ~RenderCommand();

    Type getType() const { return _type; }
    // Commands run in ascending global order; equal orders keep the order they were queued in.
    float getGlobalOrder() const { return _globalOrder; }
    virtual void execute() = 0;

protected:
    RenderCommand() = default;
    void init(float globalOrder) { _globalOrder = globalOrder; }

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0;

private:
    friend class Renderer;
    RenderCommand(const RenderCommand&) = delete;
    RenderCommand& operator=(const RenderCommand&) = delete;

    Renderer* _queuedIn = nullptr;  // the renderer whose queue holds this command, if any
};

// A command that runs a function: how a node draws with its own GL calls.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM_COMMAND; }

    void init(float globalOrder) { RenderCommand::init(globalOrder); }
    // Runs func when it is set.
    void execute() override;

    std::function<void()> func;
};

} // namespace tavik2d
