// Render commands.
#include "engine/renderer/RenderCommand.h"

#include "engine/renderer/Renderer.h"

namespace tavik2d {

RenderCommand::~RenderCommand() {
    if (_queuedIn) _queuedIn->removeCommand(this);
}

void CustomCommand::execute() {
    if (!func) return;
    // A copy runs: the function may destroy this command's owner, and with it func itself.
    const std::function<void()> run = func;
    run();
}

} // namespace tavik2d
