// The call-func action with a target node.
#include "engine/actions/CallFuncN.h"

namespace tavik2d {

// Hands the action's current target to a stored function, and falls back to the plain CallFunc
// behaviour when that function is empty.
CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    auto* action = new CallFuncN();
    action->initWithFunction(func);
    action->autorelease();
    return action;
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func) {
    _functionN = func;
    return true;
}

void CallFuncN::execute() {
    if (_functionN) {
        _functionN(_target);
        return;
    }
    CallFunc::execute();
}

CallFuncN* CallFuncN::clone() const {
    CallFuncN* copy = CallFuncN::create(_functionN);
    // The selector target is not an argument of create, so it is copied separately.
    copy->setTargetCallback(_selectorTarget);
    return copy;
}

} // namespace tavik2d
