// The colour labels of the preferences: a swatch of the colour beside its
// caption. Clicking one (or Space on it) lets the user choose another colour.
//
// The colour choice goes through ChooseColor, which tests answer with a
// ScopedColorChooser, as message boxes are answered through the dialog hooks.
#pragma once
#include "colorset.h"

#include <QToolButton>
#include <functional>
#include <optional>

class TColorLabel : public QToolButton {
    Q_OBJECT
public:
    TColorLabel(const QString& caption, QWidget* parent = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor color);

signals:
    // The user chose a colour (not sent by SetColor).
    void ColorChosen(TColor color);

private:
    void choose();

    TColor color_ = clBlack;
};

// The user's choice of a colour, starting at CURRENT; nullopt when cancelled.
using ColorChooser = std::function<std::optional<TColor>(TColor current, const QString& title)>;

// Installs CHOOSER for its lifetime; the one before it comes back afterwards.
class ScopedColorChooser {
public:
    explicit ScopedColorChooser(ColorChooser chooser);
    ~ScopedColorChooser();
    ScopedColorChooser(const ScopedColorChooser&) = delete;
    ScopedColorChooser& operator=(const ScopedColorChooser&) = delete;

private:
    ColorChooser previous_;
};

// The colour dialog (QColorDialog) titled TITLE, or the installed chooser.
// Under a test without a chooser the program aborts naming the dialog.
std::optional<TColor> ChooseColor(TColor current, const QString& title);
