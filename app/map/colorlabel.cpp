/*
 * Implements the colour-label buttons, which show their colour as a bordered swatch icon and open
 * a colour choice when clicked, and the replaceable chooser behind ChooseColor. All calls share
 * one function-local chooser. ScopedColorChooser swaps a chooser in and puts the previous one back
 * on destruction, so scopes must nest. ChooseColor tries the installed chooser first, aborts in
 * dialog test mode when none is set, and otherwise runs QColorDialog.
 */
#include "colorlabel.h"

#include "shell/dialoghooks.h"

#include <QApplication>
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

namespace {

// A function-local static is built on first use, so it exists before any caller touches it.
ColorChooser& chooser() {
    static ColorChooser c;
    return c;
}

}  // namespace

TColorLabel::TColorLabel(const QString& caption, QWidget* parent) : QToolButton(parent) {
    setText(caption);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setIconSize(QSize(28, 14));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    SetColor(clBlack);
    connect(this, &QToolButton::clicked, this, &TColorLabel::choose);
}

void TColorLabel::SetColor(TColor color) {
    color_ = color;
    QPixmap swatch(iconSize());
    swatch.fill(ToQColor(color));
    QPainter p(&swatch);
    p.setPen(palette().color(QPalette::WindowText));
    // The rectangle is shrunk by one pixel on the right and bottom so that the border's far edges
    // fall inside the 28x14 pixmap.
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    setIcon(QIcon(swatch));
}

void TColorLabel::choose() {
    // Ampersands are stripped so a mnemonic marker does not show in the dialog title; "&Grid"
    // becomes "Grid".
    if (const auto c = ChooseColor(color_, text().remove('&'))) {
        SetColor(*c);
        emit ColorChosen(*c);
    }
}

// The outgoing chooser is moved into previous_ before the new one is installed, so the destructor
// can restore it.
ScopedColorChooser::ScopedColorChooser(ColorChooser c) : previous_(std::move(chooser())) {
    chooser() = std::move(c);
}

ScopedColorChooser::~ScopedColorChooser() { chooser() = std::move(previous_); }

std::optional<TColor> ChooseColor(TColor current, const QString& title) {
    if (const ColorChooser c = chooser()) return c(current, title);
    if (DialogTestMode()) {
        std::fprintf(stderr, "colour dialog: no test chooser answers this dialog: %s\n", title.toLocal8Bit().constData());
        std::fflush(stderr);
        std::abort();
    }
    const QColor chosen = QColorDialog::getColor(ToQColor(current), QApplication::activeWindow(), title);
    // An invalid colour means the user cancelled the dialog.
    if (!chosen.isValid()) return std::nullopt;
    return FromQColor(chosen);
}
