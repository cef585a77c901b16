// The About dialog: the icon, the product name in a large light font, a version and a rights line.
#pragma once

#include <QDialog>

class QLabel;

class AboutDialog : public QDialog {
public:
    static const char* const kTitle;
    static const char* const kProductLine;
    static const char* const kVersionLine;
    static const char* const kRightsLine;

    explicit AboutDialog(QWidget* owner);

    // The product name's label (control 1000 of the layout).
    QLabel* productLabel() const { return product; }

protected:
    // Enter closes the dialog as OK, Esc as Cancel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* product = nullptr;
};
