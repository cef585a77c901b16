// The About dialog, laid out in dialog units of its font like the dialog resource it mirrors.
#include "shell/AboutDialog.h"

#include "shell/SimulatorIcon.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>

// Builds a fixed-size modal box with no buttons: an icon above three centred lines of text, each
// placed at absolute coordinates. The constructor picks the font first, because the window size
// and the child rectangles are scaled from its metrics. After that only the keyboard handler acts,
// turning keys into the dialog's result.
const char* const AboutDialog::kTitle = "About Simulator";
const char* const AboutDialog::kProductLine = "Tavik Simulator";
const char* const AboutDialog::kVersionLine = "Version 1.0 for Linux";
const char* const AboutDialog::kRightsLine = "Copyright (c) Tavik. All rights reserved.";

namespace {

// A dialog unit is a quarter of the font's average character width across and an eighth of its
// height down.
struct DialogUnits {
    double x;
    double y;
    // Dividing by 4.0 and 8.0 keeps the fractions: an average width of 6 and a height of 16 give x
    // = 1.5 and y = 2, so 243 by 134 units become 365 by 268 pixels.
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        x = metrics.averageCharWidth() / 4.0;
        y = metrics.height() / 8.0;
    }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(qRound(left * x), qRound(top * y), qRound(width * x), qRound(height * y));
    }
};

// The parent owns the returned label and deletes it, so callers may ignore the pointer.
QLabel* centredText(QWidget* parent, const char* text, const QRect& area) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(area);
    return label;
}

} // namespace

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8(kTitle));
    setModal(true);
    QFont font = QApplication::font();
    font.setPointSize(8);
    setFont(font);
    const DialogUnits units(font);
    setFixedSize(units.rect(0, 0, 243, 134).size());

    const QIcon icon = simulatorIcon();
    auto* iconLabel = new QLabel(this);
    const QRect iconArea = units.rect(111, 15, 20, 20);
    iconLabel->setGeometry(iconArea);
    iconLabel->setPixmap(icon.pixmap(iconArea.size()));
    // QIcon may return a pixmap smaller than asked for, so it is centred in its area.
    iconLabel->setAlignment(Qt::AlignCenter);

    product = centredText(this, kProductLine, units.rect(35, 49, 173, 17));
    QFont large(QStringLiteral("Arial"));
    large.setPixelSize(24);
    large.setWeight(QFont::ExtraLight);
    product->setFont(large);
    centredText(this, kVersionLine, units.rect(35, 70, 173, 17));
    centredText(this, kRightsLine, units.rect(35, 94, 173, 17));
}

// With no default button for QDialog to press, Enter has to call accept() here.
void AboutDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        break;
    case Qt::Key_Escape:
        reject();
        break;
    default:
        QDialog::keyPressEvent(event);
    }
}
