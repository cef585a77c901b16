// The message box, file dialog and edit box services on Qt widgets.
#pragma once

#include "lib/PlayerEditBoxServiceProtocol.h"
#include "lib/PlayerFileDialogServiceProtocol.h"
#include "lib/PlayerMessageBoxServiceProtocol.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace player {

// Modal message boxes over the main window; the message is shown as plain text.
class PlayerMessageBoxServiceQt : public PlayerMessageBoxServiceProtocol {
public:
    explicit PlayerMessageBoxServiceQt(QWidget* mainWindow) : _mainWindow(mainWindow) {}

    int showMessageBox(const std::string& title, const std::string& message,
                       int buttons = kButtonsOk) override;

private:
    QPointer<QWidget> _mainWindow;
};

// Modal file dialogs over the main window.
class PlayerFileDialogServiceQt : public PlayerFileDialogServiceProtocol {
public:
    explicit PlayerFileDialogServiceQt(QWidget* mainWindow) : _mainWindow(mainWindow) {}

    std::string chooseFile(const std::string& title, const std::string& directory,
                           const std::string& filter) override;
    std::vector<std::string> chooseFiles(const std::string& title, const std::string& directory,
                                         const std::string& filter) override;
    std::string saveFile(const std::string& title, const std::string& path) override;
    std::string chooseFolder(const std::string& title, const std::string& directory) override;

    // Whether the desktop's own dialogs may be used (the default); Qt's dialogs otherwise, which
    // is what tests drive.
    void setUseNativeDialogs(bool use) { _useNativeDialogs = use; }

private:
    std::vector<std::string> openMultipleInternal(const std::string& title,
                                                  const std::string& directory,
                                                  const std::string& filter, bool multiple);

    QPointer<QWidget> _mainWindow;
    bool _useNativeDialogs = true;
};

// The dialog's filter list in Qt's form, "Description (pattern pattern)". "*.*" becomes "*" (all
// files, with or without a dot); an entry without patterns is left out.
QStringList toQtNameFilters(const std::vector<FileDialogFilter>& filters);

// A single-line and a multi-line text field, children of the view they are shown over, hidden
// until shown. A shown field is edited until Return (single line; reported as confirmed),
// Escape, a press of the mouse anywhere else, until it loses the keyboard or until hide; then it
// hides and the keyboard goes back to the view.
class PlayerEditBoxServiceQt : public QObject, public PlayerEditBoxServiceProtocol {
public:
    explicit PlayerEditBoxServiceQt(QWidget* parent);
    ~PlayerEditBoxServiceQt() override;

    void setEditHandlers(TextChangedHandler changed, EditingEndedHandler ended) override;
    void showSingleLineEditBox(const tavik2d::Rect& rect) override;
    void showMultiLineEditBox(const tavik2d::Rect& rect) override;
    // Ends the editing of the shown field (reported as without Return).
    void hide() override;
    // The text both fields start with; not reported as a change.
    void setText(const std::string& text) override;
    // A size of 0 or less keeps the default size.
    void setFont(const std::string& name, int size) override;
    void setFontPixelSize(const std::string& name, float pixels) override;
    // The fields have no frame: their text stands where the place says, in their font.
    void setTextPlace(float left, float baseline) override;
    // The fields' background turns dark behind a light text colour and light behind a dark one.
    void setFontColor(const tavik2d::Color3B& color) override;
    // Accepted and ignored: the fields take any text.
    void setInputFormat(int format) override { (void)format; }
    // The single-line field shows a mask character for each typed one.
    void setPasswordInput(bool password) override;

    QLineEdit* getSingleLineEdit() const { return _singleLine; }
    QPlainTextEdit* getMultiLineEdit() const { return _multiLine; }

protected:
    // A shown field ends its editing when it loses the keyboard, hears Escape or a press of the
    // mouse lands elsewhere.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(QWidget* edit, const tavik2d::Rect& rect);
    // Gives the field the margins that put its text at the place setTextPlace gave.
    void placeText(QWidget* edit);
    void finish(bool returned);

    QPointer<QWidget> _view;
    QPointer<QLineEdit> _singleLine;
    QPointer<QPlainTextEdit> _multiLine;
    QPointer<QWidget> _editing;  // the shown field while it is edited
    bool _settingText = false;
    float _textLeft = 0;      // the text's place in the field shown next (setTextPlace)
    float _textBaseline = -1;  // (none while below 0)
    TextChangedHandler _changed;
    EditingEndedHandler _ended;
};

} // namespace player
