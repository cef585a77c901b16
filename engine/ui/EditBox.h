// The edit box: a widget for one line of text input through the platform's input dialog.
#pragma once

#include "engine/base/ScriptSupport.h"
#include "engine/ui/Widget.h"

namespace tavik2d {
namespace ui {

class EditBox : public Widget {
public:
    TV_CREATE_FUNC(EditBox)
    ~EditBox() override { unregisterScriptEditBoxHandler(); }

    // The box owns the script handler from now on and gives it back to the script engine when
    // it is replaced, unregistered or the box is destroyed.
    void registerScriptEditBoxHandler(int handler) {
        unregisterScriptEditBoxHandler();
        _scriptEditBoxHandler = handler;
    }
    void unregisterScriptEditBoxHandler() {
        if (_scriptEditBoxHandler == 0) return;
        const int handler = _scriptEditBoxHandler;
        _scriptEditBoxHandler = 0;
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine())
            engine->releaseHandler(handler);
    }
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

protected:
    int _scriptEditBoxHandler = 0;
};

} // namespace ui
} // namespace tavik2d
