// Helpers of the player service tests: one QApplication per process, waiting with a deadline,
// and answering modal dialogs from inside their event loop.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace player_test {

// Creates the application on first use: offscreen unless a platform is set, with a private
// runtime folder.
QApplication* application();

// Base of fixtures with widget members: the application exists before they are built.
class QtFixture : public testing::Test {
protected:
    QtFixture() { application(); }
};

// Processes events until the condition holds or the timeout (a hang guard) passes; returns the
// condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs action on the first modal widget of type T once it is shown (the caller then opens the
// dialog, whose event loop runs the action). A dialog that is not there in time, or is still
// open a timeout after the action, fails the test and is closed, so a test never hangs.
template <class T>
void whenModal(std::function<void(T*)> action,
               std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, deadline, timeout]() {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        bool late = std::chrono::steady_clock::now() > deadline;
        if (!(dialog && dialog->isVisible()) && !late) return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog appeared";
            return;
        }
        QPointer<T> shown = dialog;
        action(dialog);
        QTimer::singleShot(timeout, [shown]() {
            if (!shown || !shown->isVisible()) return;
            ADD_FAILURE() << "the dialog is still open";
            shown->reject();
        });
    });
    timer->start();
}

} // namespace player_test
