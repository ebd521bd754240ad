/*
 * A modal dialog offers two radio buttons in one exclusive QButtonGroup, with ids 0 and 1 and 1
 * preset. ExecChooseFs runs it and turns its outcome into 0, 1 or -1.
 */
#include "tfrmchoosefs.h"

#include "shell/dialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmChooseFs::TfrmChooseFs(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmChooseFs");
    setWindowTitle("Choose simulator");

    auto* text = new QLabel(NormalizeLineBreaks(
        "More than one simulator is installed on this machine.\r\nChoose the one you want to extract routes "
        "from."));
    text->setObjectName("lblText");
    text->setWordWrap(true);

    auto* group = new QGroupBox("FS");
    group->setObjectName("FS");
    FS_ = new QButtonGroup(this);
    auto* groupLayout = new QVBoxLayout(group);
    const char* const items[] = {"&FS 2000", "F&S 2002"};
    for (int i = 0; i < 2; ++i) {
        auto* rb = new QRadioButton(items[i]);
        rb->setObjectName(QString("FS%1").arg(i));
        // The button id is the item number that choice() and setChoice use.
        FS_->addButton(rb, i);
        groupLayout->addWidget(rb);
    }
    setChoice(1);

    btnOk_ = new QPushButton("OK");
    btnOk_->setObjectName("btnOk");
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton("Cancel");
    btnCancel_->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmChooseFs::choice() const { return FS_->checkedId(); }

void TfrmChooseFs::setChoice(int item) {
    // An item with no button leaves the current choice as it was.
    if (QAbstractButton* b = FS_->button(item)) b->setChecked(true);
}

int ExecChooseFs(QWidget* parent) {
    TfrmChooseFs dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return -1;
    // Any choice other than 0 counts as 1, including -1 when no button is checked.
    return dialog.choice() == 0 ? 0 : 1;
}
