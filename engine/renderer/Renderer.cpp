// The renderer.
#include "engine/renderer/Renderer.h"

#include "engine/renderer/RenderCommand.h"

#include <algorithm>

namespace tavik2d {

Renderer::~Renderer() {
    detachAll(_queue);
    detachAll(_running);
}

void Renderer::addCommand(RenderCommand* command) {
    if (!command) return;
    // A command waits in one renderer at a time; queueing it elsewhere moves it.
    if (command->_queuedIn && command->_queuedIn != this) command->_queuedIn->removeCommand(command);
    command->_queuedIn = this;
    _queue.push_back(command);
}

void Renderer::removeCommand(RenderCommand* command) {
    if (!command || command->_queuedIn != this) return;
    _queue.erase(std::remove(_queue.begin(), _queue.end(), command), _queue.end());
    std::replace(_running.begin(), _running.end(), command, static_cast<RenderCommand*>(nullptr));
    command->_queuedIn = nullptr;
}

void Renderer::render() {
    if (!_running.empty()) return;  // a command asked for a render from inside one: ignored
    _running.swap(_queue);
    std::stable_sort(_running.begin(), _running.end(), [](RenderCommand* a, RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    });
    // A command may destroy commands (its own included) while it runs: removeCommand nulls
    // their entries, and nothing touches a command after it ran until the loop is over.
    for (size_t i = 0; i < _running.size(); ++i)
        if (RenderCommand* command = _running[i]) command->execute();
    for (RenderCommand* command : _running) {
        if (!command || command->_queuedIn != this) continue;
        if (std::find(_queue.begin(), _queue.end(), command) == _queue.end())
            command->_queuedIn = nullptr;
    }
    _running.clear();
}

void Renderer::clean() {
    detachAll(_queue);
}

size_t Renderer::getQueuedCount() const {
    return _queue.size();
}

void Renderer::detachAll(std::vector<RenderCommand*>& queue) {
    for (RenderCommand* command : queue)
        if (command && command->_queuedIn == this) command->_queuedIn = nullptr;
    queue.clear();
}

} // namespace tavik2d
