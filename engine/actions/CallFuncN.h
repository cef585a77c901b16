// The call-func action that hands its target node to the function it calls.
#pragma once

#include "engine/actions/InstantActions.h"

#include <functional>

namespace tavik2d {

class Node;

// Calls a function with the action's target. Without a function it hands the call-func script
// event (with the target) to the script engine, as CallFunc does.
class CallFuncN : public CallFunc {
public:
    TV_CREATE_PLAIN(CallFuncN)
    static CallFuncN* create(const std::function<void(Node*)>& func);

    bool initWithFunction(const std::function<void(Node*)>& func);
    void execute() override;
    CallFuncN* clone() const override;

protected:
    std::function<void(Node*)> _functionN;
};

} // namespace tavik2d
