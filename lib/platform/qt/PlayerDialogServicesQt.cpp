// Message boxes, file dialogs and edit boxes on Qt widgets.
#include "lib/platform/qt/PlayerDialogServicesQt.h"

#include "engine/base/Log.h"

#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

namespace player {

namespace {

QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

QString initialDirectory(const std::string& directory) {
    return directory.empty() ? QDir::currentPath() : toQString(directory);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Message box

int PlayerMessageBoxServiceQt::showMessageBox(const std::string& title, const std::string& message,
                                              int buttons) {
    tavik2d::log("PlayerMessageBoxServiceWin::showMessageBox() - title = %s, message = %s",
                 title.c_str(), message.c_str());

    QMessageBox box(_mainWindow);
    box.setWindowTitle(toQString(title));
    // Messages quote paths and user input: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(message));
    switch (buttons) {
    case kButtonsOkCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case kButtonsYesNo:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case kButtonsYesNoCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    default:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    box.exec();

    int result;
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Cancel: result = kResultCancel; break;
    case QMessageBox::Yes: result = kResultYes; break;
    case QMessageBox::No: result = kResultNo; break;
    default: result = kResultOk; break;
    }
    tavik2d::log("PlayerMessageBoxServiceWin::showMessageBox() - result = %d", result);
    return result;
}

// ---------------------------------------------------------------------------------------------
// File dialogs

QStringList toQtNameFilters(const std::vector<FileDialogFilter>& filters) {
    QStringList result;
    for (const FileDialogFilter& filter : filters) {
        QStringList patterns;
        for (const QString& pattern : toQString(filter.patterns).split(u';', Qt::SkipEmptyParts))
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        if (patterns.isEmpty()) continue;
        result << toQString(filter.description) + QStringLiteral(" (") + patterns.join(u' ') +
                      QStringLiteral(")");
    }
    return result;
}

std::string PlayerFileDialogServiceQt::chooseFile(const std::string& title,
                                                  const std::string& directory,
                                                  const std::string& filter) {
    std::vector<std::string> files = openMultipleInternal(title, directory, filter, false);
    return files.empty() ? std::string() : files.front();
}

std::vector<std::string> PlayerFileDialogServiceQt::chooseFiles(const std::string& title,
                                                                const std::string& directory,
                                                                const std::string& filter) {
    return openMultipleInternal(title, directory, filter, true);
}

std::vector<std::string> PlayerFileDialogServiceQt::openMultipleInternal(
    const std::string& title, const std::string& directory, const std::string& filter,
    bool multiple) {
    QFileDialog dialog(_mainWindow, toQString(title), initialDirectory(directory));
    dialog.setOption(QFileDialog::DontUseNativeDialog, !_useNativeDialogs);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(toQtNameFilters(parseFileDialogFilter(filter)));
    if (dialog.exec() != QDialog::Accepted) return {};

    std::vector<std::string> files;
    for (const QString& file : dialog.selectedFiles()) files.push_back(toUtf8(file));
    return files;
}

std::string PlayerFileDialogServiceQt::saveFile(const std::string& title, const std::string& path) {
    QFileDialog dialog(_mainWindow, toQString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, !_useNativeDialogs);
    // The caller decides what happens to an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(toQtNameFilters(parseFileDialogFilter("")));
    if (!path.empty()) dialog.selectFile(toQString(path));
    if (dialog.exec() != QDialog::Accepted) return {};
    QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string() : toUtf8(files.front());
}

std::string PlayerFileDialogServiceQt::chooseFolder(const std::string& title,
                                                    const std::string& directory) {
    QFileDialog dialog(_mainWindow, toQString(title), initialDirectory(directory));
    dialog.setOption(QFileDialog::DontUseNativeDialog, !_useNativeDialogs);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted) return {};
    QStringList folders = dialog.selectedFiles();
    return folders.isEmpty() ? std::string() : toUtf8(folders.front());
}

// ---------------------------------------------------------------------------------------------
// Edit boxes

PlayerEditBoxServiceQt::PlayerEditBoxServiceQt(QWidget* parent)
    : _singleLine(new QLineEdit(parent)), _multiLine(new QPlainTextEdit(parent)) {
    _singleLine->hide();
    _singleLine->setGeometry(0, 0, 0, 0);
    _multiLine->hide();
    _multiLine->setGeometry(0, 0, 0, 0);
    _multiLine->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _multiLine->setLineWrapMode(QPlainTextEdit::NoWrap);
}

PlayerEditBoxServiceQt::~PlayerEditBoxServiceQt() {
    delete _singleLine;
    delete _multiLine;
}

namespace {

// Origin and size are truncated toward zero, as the view's pixels are whole.
void showOver(QWidget* edit, const tavik2d::Rect& rect) {
    if (!edit) return;
    edit->setGeometry(static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y),
                      static_cast<int>(rect.size.width), static_cast<int>(rect.size.height));
    edit->show();
    edit->raise();
    edit->setFocus();
}

} // namespace

void PlayerEditBoxServiceQt::showSingleLineEditBox(const tavik2d::Rect& rect) { showOver(_singleLine, rect); }

void PlayerEditBoxServiceQt::showMultiLineEditBox(const tavik2d::Rect& rect) { showOver(_multiLine, rect); }

void PlayerEditBoxServiceQt::setFont(const std::string& name, int size) {
    QFont font(toQString(name));
    if (size > 0) font.setPointSize(size);
    if (_singleLine) _singleLine->setFont(font);
    if (_multiLine) _multiLine->setFont(font);
}

} // namespace player
