// The input method: the keyboard's typed text goes to the one text input that holds it.
#pragma once

#include <cstddef>

namespace tavik2d {

// A text input that can hold the keyboard (a text field). While it holds it, the platform's
// typed text and deletions arrive through insertText and deleteBackward.
class IMEDelegate {
public:
    // A delegate that dies lets go of the keyboard.
    virtual ~IMEDelegate();

    virtual void insertText(const char* text, size_t length) = 0;
    virtual void deleteBackward() = 0;
    // The keyboard went to another delegate or was taken away.
    virtual void didDetachWithIME() {}

protected:
    IMEDelegate() = default;
    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;
};

// Which delegate holds the keyboard, and the delivery of typed text to it. The view's keyboard
// state follows: open while a delegate holds it.
class IMEDispatcher {
public:
    static IMEDispatcher* getInstance();

    // Gives the keyboard to the delegate; the one that held it before is told it lost it.
    void attachDelegateWithIME(IMEDelegate* delegate);
    // Takes the keyboard from the delegate when it holds it (without telling it: it asked).
    void detachDelegateWithIME(IMEDelegate* delegate);
    IMEDelegate* getAttachedDelegate() const { return _attached; }
    bool isAnyDelegateAttachedWithIME() const { return _attached != nullptr; }

    // What the platform's keyboard delivers; nothing happens while no delegate holds it.
    // The text is UTF-8; a line break ends the input of a single-line field.
    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();

private:
    friend class IMEDelegate;
    IMEDispatcher() = default;
    void forgetDelegate(IMEDelegate* delegate);
    void setKeyboardOpen(bool open);

    IMEDelegate* _attached = nullptr;  // not retained: a dying delegate detaches itself
};

} // namespace tavik2d
