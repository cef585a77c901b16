// The renderer: collects the commands that nodes queue during a visit and runs them in order.
#pragma once

#include <cstddef>
#include <vector>

namespace tavik2d {

class RenderCommand;

class Renderer {
public:
    Renderer() = default;
    ~Renderer();

    // Queues a command for the next render (null is ignored). A command queued twice runs twice.
    void addCommand(RenderCommand* command);
    // Takes a command out of the queue (all its entries); what a command's destructor calls.
    void removeCommand(RenderCommand* command);
    // Runs the queued commands by ascending global order, those of equal order in the order they
    // were queued, and empties the queue. Commands queued while it runs wait for the next render;
    // a command destroyed while it runs (by an earlier command) is skipped.
    void render();
    // Empties the queue without running anything.
    void clean();

    size_t getQueuedCount() const;

private:
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void detachAll(std::vector<RenderCommand*>& queue);

    std::vector<RenderCommand*> _queue;
    std::vector<RenderCommand*> _running;  // the queue being rendered; removed entries are null
};

} // namespace tavik2d
