/*
 * Reads a tips file into trimmed, non-blank lines and shows one of them at random in a dialog.
 * Each press of Next shows a different line. Showing the window re-reads the file and resets the
 * current index to -1, so the first pick may be any line; btnNextTipClick then picks through
 * NextTipIndex with the global random generator. The startup checkbox writes its setting as soon
 * as it is clicked.
 */
#include "tformtips.h"

#include "settings.h"
#include "shell/dialogs.h"
#include "shell/settingstable.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVBoxLayout>

QStringList ReadTipLines(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // A file that is not valid UTF-8 is decoded again as Latin-1, where every byte is a character,
    // so a decoding error never loses the text.
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    QStringList lines;
    // "\r\n" comes first in the alternation so a CRLF break splits once; lines that are blank or
    // all spaces are dropped after trimming.
    for (const QString& line : text.split(QRegularExpression("\r\n|\r|\n"))) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) lines << t;
    }
    return lines;
}

int NextTipIndex(int count, int current, const std::function<int(int)>& random) {
    if (count <= 0) return -1;
    if (count == 1) return 0;
    if (current < 0 || current >= count) return random(count);
    // One of the other lines.
    const int k = random(count - 1);
    return k >= current ? k + 1 : k;
}

TFormTips::TFormTips(const std::string& file, Mode mode, QWidget* parent)
    : QDialog(parent), file_(file), mode_(mode) {
    setObjectName("TFormTips");
    const bool humour = mode == Humour;
    setWindowTitle(humour ? "Humour" : "Tip of the day");
    lblHeading = new QLabel(humour ? "The flight plan wizard says..." : "Did you know...");
    lblHeading->setObjectName("lblHeading");
    QFont big = lblHeading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblHeading->setFont(big);
    lblTip = new QLabel;
    lblTip->setObjectName("lblTip");
    lblTip->setWordWrap(true);
    lblTip->setMinimumSize(360, 90);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTip->setFrameShape(QFrame::StyledPanel);
    lblTip->setMargin(8);
    chkShowTips = new QCheckBox("&Show tips at startup");
    chkShowTips->setObjectName("chkShowTips");
    chkShowTips->setChecked(settings::ReadBool("ShowTips"));
    // Hidden in humour mode, so that window never writes ShowTips.
    chkShowTips->setVisible(!humour);
    btnNextTip = new QPushButton(humour ? "&Next Cookie" : "&Next Tip");
    btnNextTip->setObjectName("btnNextTip");
    btnClose = new QPushButton("&Close");
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkShowTips);
    buttons->addStretch();
    buttons->addWidget(btnNextTip);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(lblTip, 1);
    layout->addLayout(buttons);

    connect(btnNextTip, &QPushButton::clicked, this, &TFormTips::btnNextTipClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(chkShowTips, &QCheckBox::clicked, this, &TFormTips::chkShowTipsClick);
}

void TFormTips::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    lines_ = ReadTipLines(file_);
    current_ = -1;
    // With fewer than two lines, Next could not change the text.
    btnNextTip->setEnabled(lines_.size() > 1);
    btnNextTipClick();
}

void TFormTips::btnNextTipClick() {
    current_ = NextTipIndex(int(lines_.size()), current_,
                            [](int n) { return int(QRandomGenerator::global()->bounded(n)); });
    lblTip->setText(current_ >= 0 ? lines_[current_] : QString());
}

void TFormTips::chkShowTipsClick() {
    // Written on each click rather than when the window closes; a failed write reports the
    // settings file and its last error, and the box stays as clicked.
    if (settings::WriteBool("ShowTips", chkShowTips->isChecked())) return;
    krv::Settings& s = krv::Settings::Instance();
    ShowSysError(QString("Can't write ") + QString::fromStdString(s.file().string()), s.lastError());
}
