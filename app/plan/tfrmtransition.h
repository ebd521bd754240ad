// The symbol transition dialog ("Transition") of the main window's View menu.
#pragma once
#include <QDialog>

class QSpinBox;

inline constexpr int MinSymbolTransition = 4;
inline constexpr int MaxSymbolTransition = 10;
inline constexpr int InitialSymbolTransition = 4;  // what the dialog opens with

class TfrmTransition : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTransition(QWidget* parent = nullptr);

    int value() const;

    // Shows the dialog; OK writes the number as "SymbolTransition" and returns
    // true (VALUE, when given, receives it), so the map can take it at once.
    // Cancel changes nothing and returns false.
    static bool Execute(QWidget* parent, int* value = nullptr);

    // Writes the setting and closes the dialog; a failed write is shown and
    // the dialog stays open.
    void btnOkClick();

private:
    QSpinBox* spnTransition_;
};
