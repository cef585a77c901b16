// The shell's handler in front of the game window's own: menu commands, F5, log lines from other
// processes, dropped files and folders, and the window closing.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <string>

class SimulatorWin;

// A menu command for the window: what a click on a menu item sends it.
class MenuCommandEvent : public QEvent {
public:
    static QEvent::Type eventType();
    explicit MenuCommandEvent(int commandId) : QEvent(eventType()), commandId(commandId) {}
    const int commandId;
};

// A (kind, bytes) message that another process sent the window for the debug log.
class CopyDataEvent : public QEvent {
public:
    static QEvent::Type eventType();
    CopyDataEvent(unsigned kind, std::string bytes) : QEvent(eventType()), kind(kind), bytes(std::move(bytes)) {}
    const unsigned kind;
    const std::string bytes;
};

// The command id of the About item in the player's own Help menu (not the menu service's).
inline constexpr int kAboutCommandId = 32778;
// The only copy-data kind with a meaning: a text line for the debug log.
inline constexpr unsigned kCopyDataLogLine = 1;

// An event filter on the window and on the GL window, which takes the game's input and the drags
// and drops over the game's area. Qt runs the filters installed last first and the object's own
// handler after them: the shell's handler therefore runs first, and since it never consumes an
// event (drags and drops aside, which the windows themselves would refuse or drop) the window's
// own handling always follows.
class SimulatorWindowProc : public QObject {
public:
    SimulatorWindowProc(SimulatorWin* shell, QWidget* window, QObject* glWindow);
    ~SimulatorWindowProc() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onMenuCommand(int commandId);
    void onCopyData(const CopyDataEvent& message);
    bool onDrag(QEvent* event);
    void onDrop(QEvent* event);

    SimulatorWin* shell;
    QPointer<QWidget> window;
    QPointer<QObject> glWindow;
};
