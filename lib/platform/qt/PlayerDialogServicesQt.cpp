// Message boxes, file dialogs and edit boxes on Qt widgets.
#include "lib/platform/qt/PlayerDialogServicesQt.h"

#include "engine/base/Log.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

namespace player {

namespace {

QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// A view coordinate within what a screen can reach (far beyond any), 0 for none.
float withinReach(float value) {
    constexpr float kReach = 1 << 24;
    return std::isnan(value) ? 0.0f : std::min(std::max(value, -kReach), kReach);
}

// The multi-line field, its viewport's margins set from outside.
class TextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    using QPlainTextEdit::setViewportMargins;
};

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
    // A message box sizes itself by its text, and the window manager elides a longer title
    // ("Open …Error"): the box is made wide enough for its title, its frame's buttons included.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = QFontMetrics(QApplication::font("QWorkspaceTitleBar")).horizontalAdvance(box.windowTitle());
        const int wanted = titleWidth + 160;
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0,
                      1, grid->columnCount());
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
    : _view(parent), _singleLine(new QLineEdit(parent)), _multiLine(new TextEdit(parent)) {
    _singleLine->hide();
    _singleLine->setGeometry(0, 0, 0, 0);
    _multiLine->hide();
    _multiLine->setGeometry(0, 0, 0, 0);
    _multiLine->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _multiLine->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The game is drawn in a native GL window, which covers any widget drawn into the main
    // window's own pixels: the fields are native windows of their own, raised over it.
    _singleLine->setAttribute(Qt::WA_NativeWindow);
    _multiLine->setAttribute(Qt::WA_NativeWindow);
    // Lines wrap at the field's width, as the box shows them.
    _multiLine->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // What is dropped over a field is dropped on the window (a folder opens as a project), as it
    // would be anywhere else on it; it is not typed into the field.
    _singleLine->setAcceptDrops(false);
    _multiLine->setAcceptDrops(false);
    _multiLine->viewport()->setAcceptDrops(false);
    // No frame and no document margin: the margins setTextPlace gives put the text where the
    // game draws it.
    _singleLine->setFrame(false);
    _singleLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _multiLine->setFrameShape(QFrame::NoFrame);
    _multiLine->document()->setDocumentMargin(0);

    // Only the user's edits are changes; texts the service sets are not.
    QObject::connect(_singleLine, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (_editing == _singleLine && _changed) _changed(toUtf8(text));
    });
    QObject::connect(_singleLine, &QLineEdit::returnPressed, this, [this] {
        if (_editing == _singleLine) finish(true);
    });
    QObject::connect(_multiLine, &QPlainTextEdit::textChanged, this, [this] {
        if (_editing == _multiLine && !_settingText && _changed) _changed(toUtf8(_multiLine->toPlainText()));
    });
    _singleLine->installEventFilter(this);
    _multiLine->installEventFilter(this);
}

PlayerEditBoxServiceQt::~PlayerEditBoxServiceQt() {
    if (_editing) qApp->removeEventFilter(this);
    _editing = nullptr;
    delete _singleLine;
    delete _multiLine;
}

void PlayerEditBoxServiceQt::setEditHandlers(TextChangedHandler changed, EditingEndedHandler ended) {
    _changed = std::move(changed);
    _ended = std::move(ended);
}

bool PlayerEditBoxServiceQt::eventFilter(QObject* watched, QEvent* event) {
    // A press of the mouse anywhere but on the field (the game's view included, which does not
    // take the keyboard from it) ends the editing; the press goes on to where it was made. A
    // popup of the field's own (its context menu) leaves it open.
    if (event->type() == QEvent::MouseButtonPress && _editing && !QApplication::activePopupWidget()) {
        const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
        const QRect field(_editing->mapToGlobal(QPoint(0, 0)), _editing->size());
        if (!field.contains(at.toPoint())) finish(false);
        return false;
    }
    // The user tabbed elsewhere in the window; another window coming to the front leaves the
    // editing as it is.
    if (event->type() == QEvent::FocusOut && _editing && watched == _editing) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) finish(false);
    }
    // Escape ends the editing with the text as it stands, unconfirmed.
    if (event->type() == QEvent::KeyPress && _editing && watched == _editing &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        finish(false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PlayerEditBoxServiceQt::show(QWidget* edit, const tavik2d::Rect& rect) {
    if (!edit) return;
    // One field is edited at a time: showing one ends the editing of the other.
    if (_editing && _editing != edit) finish(false);
    // Origin and size are truncated toward zero, as the view's pixels are whole. Edges that no
    // screen reaches (a huge or broken box) are brought within reach first: such numbers have no
    // whole pixel.
    const float left = withinReach(rect.origin.x), top = withinReach(rect.origin.y);
    const float right = withinReach(rect.origin.x + rect.size.width);
    const float bottom = withinReach(rect.origin.y + rect.size.height);
    if (left != rect.origin.x || top != rect.origin.y || right != rect.origin.x + rect.size.width ||
        bottom != rect.origin.y + rect.size.height)
        tavik2d::log("PlayerEditBoxServiceQt: the field's rectangle (%g, %g, %g, %g) is brought within the screen's reach",
                     static_cast<double>(rect.origin.x), static_cast<double>(rect.origin.y),
                     static_cast<double>(rect.size.width), static_cast<double>(rect.size.height));
    edit->setGeometry(static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::max(0.0f, right - left)),
                      static_cast<int>(std::max(0.0f, bottom - top)));
    placeText(edit);
    _editing = edit;
    edit->show();
    edit->raise();
    // The keyboard comes to the field from wherever it is in the window.
    if (QWidget* window = edit->window(); window && !window->isActiveWindow()) window->activateWindow();
    edit->setFocus(Qt::OtherFocusReason);
    // Presses anywhere are watched while the field is edited.
    qApp->installEventFilter(this);
}

void PlayerEditBoxServiceQt::setTextPlace(float left, float baseline) {
    _textLeft = withinReach(left);
    _textBaseline = withinReach(baseline);
}

void PlayerEditBoxServiceQt::placeText(QWidget* edit) {
    if (_textBaseline < 0) return;
    // A line edit keeps 2 pixels beside its text and its line 1 below its top margin; a text
    // edit's first line starts at its top margin. The baseline runs an ascent below a line's top.
    auto margin = [](float pixels) { return static_cast<int>(std::lround(std::min(std::max(pixels, 0.0f), 16384.0f))); };
    if (edit == _singleLine) {
        const QFontMetrics metrics(_singleLine->font());
        const int side = margin(_textLeft - 2);
        // A font large for its box puts the baseline less than an ascent below the top: the line
        // then starts above the field (a margin below 0), its empty top cut off, rather than
        // lower than the game draws it and with its bottom cut off.
        const float top = _textBaseline - static_cast<float>(metrics.ascent()) - 1;
        const int raised = static_cast<int>(std::lround(std::max(top, -static_cast<float>(metrics.ascent()))));
        _singleLine->setTextMargins(side, top < 0 ? raised : margin(top), side, 0);
    } else if (edit == _multiLine) {
        const QFontMetrics metrics(_multiLine->font());
        const int side = margin(_textLeft);
        static_cast<TextEdit*>(_multiLine.data())
            ->setViewportMargins(side, margin(_textBaseline - static_cast<float>(metrics.ascent())), side, 0);
    }
}

void PlayerEditBoxServiceQt::finish(bool returned) {
    QWidget* edit = _editing;
    if (!edit) return;
    _editing = nullptr;
    qApp->removeEventFilter(this);
    const std::string text =
        edit == _singleLine ? toUtf8(_singleLine->text()) : toUtf8(_multiLine->toPlainText());
    edit->hide();
    // The keyboard goes back to the view the field was shown over.
    if (_view) _view->setFocus();
    if (_ended) _ended(text, returned);
}

void PlayerEditBoxServiceQt::showSingleLineEditBox(const tavik2d::Rect& rect) { show(_singleLine, rect); }

void PlayerEditBoxServiceQt::showMultiLineEditBox(const tavik2d::Rect& rect) { show(_multiLine, rect); }

void PlayerEditBoxServiceQt::hide() {
    if (_editing) {
        finish(false);
        return;
    }
    if (_singleLine) _singleLine->hide();
    if (_multiLine) _multiLine->hide();
}

void PlayerEditBoxServiceQt::setText(const std::string& text) {
    _settingText = true;
    if (_singleLine) _singleLine->setText(toQString(text));
    if (_multiLine) {
        _multiLine->setPlainText(toQString(text));
        _multiLine->moveCursor(QTextCursor::End);  // typing goes on after the text
    }
    _settingText = false;
}

void PlayerEditBoxServiceQt::setFontColor(const tavik2d::Color3B& color) {
    const QColor qcolor(color.r, color.g, color.b);
    // The text keeps the game's colour; the background moves away from it so it stays legible
    // (the default white field would hide a white text).
    const int luma = (299 * color.r + 587 * color.g + 114 * color.b) / 1000;
    const QColor base = luma > 140 ? QColor(32, 32, 32) : QColor(255, 255, 255);
    for (QWidget* edit : {static_cast<QWidget*>(_singleLine), static_cast<QWidget*>(_multiLine)}) {
        if (!edit) continue;
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, qcolor);
        palette.setColor(QPalette::Base, base);
        edit->setPalette(palette);
    }
}

void PlayerEditBoxServiceQt::setPasswordInput(bool password) {
    if (_singleLine) _singleLine->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

void PlayerEditBoxServiceQt::setFont(const std::string& name, int size) {
    QFont font(toQString(name));
    if (size > 0) font.setPointSize(size);
    if (_singleLine) _singleLine->setFont(font);
    if (_multiLine) _multiLine->setFont(font);
}

void PlayerEditBoxServiceQt::setFontPixelSize(const std::string& name, float pixels) {
    QFont font(toQString(name));
    // Whole pixels, at least one and no more than a screen shows; no size (not above 0, or no
    // number) leaves the default one.
    if (pixels > 0)
        font.setPixelSize(static_cast<int>(std::max(1L, std::lround(std::min(pixels, 4096.0f)))));
    if (_singleLine) _singleLine->setFont(font);
    if (_multiLine) _multiLine->setFont(font);
}

} // namespace player
