// The tip of the day ("TIPS.TXT") and the humour window ("TAGLINE.LST"):
// one line of the file at a time, another on request.
#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

// The lines of a tips file (UTF-8, else Latin-1), blank lines left out. An
// unreadable file gives none.
QStringList ReadTipLines(const std::string& path);

// The index of the next line to show among COUNT lines after CURRENT (-1 for
// none yet), drawn with RANDOM (which returns 0..n-1 for n): any line, but
// never the current one again while there are two or more. -1 when COUNT is 0.
int NextTipIndex(int count, int current, const std::function<int(int)>& random);

class TFormTips : public QDialog {
    Q_OBJECT
public:
    enum Mode { Tips, Humour };

    // FILE is read each time the window is shown.
    TFormTips(const std::string& file, Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    // Shows the next line ("&Next Tip" / "&Next Cookie").
    void btnNextTipClick();
    // The tips box: writes "ShowTips".
    void chkShowTipsClick();

    QLabel *lblHeading, *lblTip;
    QPushButton *btnNextTip, *btnClose;
    QCheckBox* chkShowTips;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string file_;
    Mode mode_;
    QStringList lines_;
    int current_ = -1;
};
