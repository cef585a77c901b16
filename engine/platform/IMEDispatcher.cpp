// The input method dispatcher.
#include "engine/platform/IMEDispatcher.h"

#include "engine/base/Stage.h"
#include "engine/platform/GLView.h"

namespace tavik2d {

IMEDelegate::~IMEDelegate() {
    IMEDispatcher::getInstance()->forgetDelegate(this);
}

IMEDispatcher* IMEDispatcher::getInstance() {
    static IMEDispatcher dispatcher;
    return &dispatcher;
}

void IMEDispatcher::setKeyboardOpen(bool open) {
    if (GLView* view = Stage::get()->getOpenGLView()) view->setIMEKeyboardState(open);
}

void IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || delegate == _attached) return;
    IMEDelegate* previous = _attached;
    _attached = delegate;
    if (previous) previous->didDetachWithIME();
    // The previous delegate's report may have handed the keyboard on already.
    if (_attached == delegate) setKeyboardOpen(true);
}

void IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || delegate != _attached) return;
    _attached = nullptr;
    setKeyboardOpen(false);
}

void IMEDispatcher::forgetDelegate(IMEDelegate* delegate) {
    // A delegate may die while the engine winds down: the view is left alone then.
    if (delegate == _attached) _attached = nullptr;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length) {
    if (_attached && text && length > 0) _attached->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_attached) _attached->deleteBackward();
}

} // namespace tavik2d
