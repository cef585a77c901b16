// The simulator's icon, drawn rather than shipped as an image file.
#include "shell/SimulatorIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

// Paints a white T on a blue rounded square afresh for each size, so none is scaled from another;
// QPixmap needs the application object to exist first.
QIcon simulatorIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        // A new pixmap starts uninitialised, and the rounded corners stay unpainted.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(32, 96, 176));
        painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
        QFont font;
        font.setBold(true);
        // In pixels, whatever the screen's DPI: 16 gives 12, 64 gives 48.
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("T"));
        // Painting ends before the icon takes the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
