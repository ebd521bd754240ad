/*
 * Runs the plan dialogs either for real or under a test driver, and builds their shared OK/Cancel
 * row and the record-text helpers. The active driver lives in one function-local static.
 * ScopedPlanDialogDriver swaps it in and out by move, so nested scopes must end in the reverse
 * order of their creation. RunPlanDialog copies the driver and, when one is set, schedules it on a
 * zero timer so that it acts inside the dialog's own modal loop.
 */
#include "tfrmplandialog.h"

#include "shell/dialoghooks.h"
#include "shell/sharedtexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

PlanDialogDriver& driver() {
    static PlanDialogDriver d;
    return d;
}

}  // namespace

ScopedPlanDialogDriver::ScopedPlanDialogDriver(PlanDialogDriver d) : previous_(std::move(driver())) {
    driver() = std::move(d);
}

ScopedPlanDialogDriver::~ScopedPlanDialogDriver() { driver() = std::move(previous_); }

int RunPlanDialog(QDialog& dialog) {
    const PlanDialogDriver d = driver();  // a copy: the driver may run dialogs of its own
    if (!d) {
        if (DialogTestMode()) {
            std::fprintf(stderr, "plan dialog: no test driver answers this dialog: %s\n",
                         dialog.windowTitle().toLocal8Bit().constData());
            std::fflush(stderr);
            std::abort();
        }
        return dialog.exec();
    }
    // The zero-delay timer fires only after exec has started its event loop, so the driver sees
    // the shown dialog; because it has the dialog as its context, the call is dropped if the
    // dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, d] {
        d(dialog);
        // Whatever the driver leaves open is rejected, so exec always returns.
        if (dialog.isVisible()) dialog.reject();
    });
    return dialog.exec();
}

QDialogButtonBox* PlanDialogButtons(QDialog* dialog, std::function<void()> onOk) {
    auto* box = new QDialogButtonBox;
    box->setObjectName("buttons");
    QPushButton* ok = box->addButton(Txt(SharedText::Ok), QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOk");
    ok->setToolTip(Txt(SharedText::HintOk));
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(Txt(SharedText::Cancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    cancel->setToolTip(Txt(SharedText::HintCancel));
    // The accepted signal only calls onOk; the dialog closes only when onOk itself accepts it.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, std::move(onOk));
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

void SetPlanDialogLayout(QDialog* dialog, QLayout* body, std::function<void()> onOk) {
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(body);
    layout->addSpacing(6);
    layout->addWidget(PlanDialogButtons(dialog, std::move(onOk)));
    // SetFixedSize ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QCheckBox* NamedCheckBox(const char* name, const QString& caption, bool checked) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

QPushButton* OkButton(QDialog& dialog) { return dialog.findChild<QPushButton*>("btnOk"); }

QPushButton* CancelButton(QDialog& dialog) { return dialog.findChild<QPushButton*>("btnCancel"); }

QString RecordText(const char* field, size_t size) {
    // strnlen stops at the first zero byte or at size, so a full field without a terminator is
    // read no further than its size.
    return QString::fromLatin1(field, qsizetype(strnlen(field, size)));
}

void SetRecordText(char* field, size_t size, const QString& text) {
    std::memset(field, 0, size);
    if (size == 0) return;
    // At most size - 1 bytes are copied into a zeroed field, so the last byte stays zero:
    // "ABCDEFG" in a 6-byte field becomes "ABCDE" and a zero.
    const QByteArray bytes = text.left(qsizetype(size - 1)).toLatin1();
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), size - 1));
}
