/*
 * Builds the dialog that saves a SID or STAR procedure file with an optional comment, asking for
 * the file name through the shared file dialog options held in dlgSave. The type is read from the
 * INI section when the dialog is built and written back in done, so it is kept however the dialog
 * closes. rbTypeClick keeps dlgSave's filter and extension in step with the checked type. OK runs
 * it again, points the file dialog at the last folder used, saves through sidstar::SaveProcedure
 * and records the file in saved_ before accepting.
 */
#include "tfrmsaveassidstar.h"

#include "sidstar.h"
#include "tfrmplandialog.h"

#include "profile.h"
#include "shell/programpaths.h"
#include "shell/settingstable.h"
#include "shell/sharedtexts.h"
#include "winpath.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char* const kCaption = "Save As Sid Star";
const char* const kCommentHint = "Type an optional comment for this SID/STAR File (59 chars. max)";
const char* const kSection = "SID_STAR";
const char* const kTypeKey = "grpType.ItemIndex";
// Caps both the edit's input and the text that is saved; it matches the 59 characters named in the
// hint.
constexpr int kCommentLength = 59;

// Paths from the sidstar and settings helpers are local 8-bit strings, so they are decoded with
// the local encoding.
QString qs(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

}  // namespace

TfrmSaveAsSidStar::TfrmSaveAsSidStar(QWidget* parent) : QDialog(parent) {
    setObjectName("TfrmSaveAsSidStar");
    setWindowTitle(kCaption);

    edtComment = new QLineEdit;
    edtComment->setObjectName("edtComment");
    edtComment->setMaxLength(kCommentLength);
    edtComment->setToolTip(kCommentHint);
    edtComment->setStatusTip(kCommentHint);
    // About 50 average characters wide; with the fixed size constraint below, the dialog keeps
    // this width.
    edtComment->setMinimumWidth(edtComment->fontMetrics().averageCharWidth() * 50);
    auto* label = new QLabel("&Comment");
    label->setBuddy(edtComment);

    grpType = new QGroupBox("Type");
    grpType->setObjectName("grpType");
    rbSid = new QRadioButton("&Sid");
    rbSid->setObjectName("rbSid");
    rbStar = new QRadioButton("S&tar");
    rbStar->setObjectName("rbStar");
    auto* types = new QHBoxLayout(grpType);
    types->addWidget(rbSid);
    types->addWidget(rbStar);
    types->addStretch(1);

    auto* form = new QFormLayout;
    form->addRow(label, edtComment);
    form->addRow(grpType);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    QDialogButtonBox* buttons = PlanDialogButtons(this, [this] { btnOkClick(); });
    btnHelp = buttons->addButton(Txt(SharedText::Help), QDialogButtonBox::HelpRole);
    btnHelp->setObjectName("btnHelp");
    btnHelp->setToolTip(Txt(SharedText::HintHelp));
    btnHelp->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &TfrmSaveAsSidStar::btnHelpClick);
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &TfrmSaveAsSidStar::btnHelpClick);
    layout->addWidget(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The procedure folder is there from the start, so the file dialog can
    // open in it.
    dlgSave.owner = this;
    dlgSave.overwritePrompt = true;
    // Only a starting value; btnOkClick replaces it with the last folder used before the file
    // dialog opens.
    dlgSave.folder = qs(sidstar::ProceduresFolder());

    krv::Profile ini(KorvaneIniPath());
    // Any stored value other than 1, including a missing key (default 0), selects SID.
    const bool star = ini.readInt(kSection, kTypeKey, 0) == 1;
    (star ? rbStar : rbSid)->setChecked(true);
    // Checking a button from code emits no clicked signal, so the filter and extension for the
    // first type are set by this direct call.
    rbTypeClick();
    connect(rbSid, &QRadioButton::clicked, this, &TfrmSaveAsSidStar::rbTypeClick);
    connect(rbStar, &QRadioButton::clicked, this, &TfrmSaveAsSidStar::rbTypeClick);
}

int TfrmSaveAsSidStar::Kind() const { return rbStar->isChecked() ? sidstar::KindStar : sidstar::KindSid; }

void TfrmSaveAsSidStar::rbTypeClick() {
    dlgSave.filter = sidstar::ProcedureFilter(Kind());
    dlgSave.defaultExt = sidstar::ProcedureExt(Kind());
    dlgSave.filterIndex = 1;
}

void TfrmSaveAsSidStar::btnOkClick() {
    // Applied again so the filter and extension match the button checked now, whatever changed it.
    rbTypeClick();
    dlgSave.folder = qs(sidstar::FolderOrProcedures(
        settings::ReadSubKeyString(settings::InitialDirsKey, sidstar::LastSidStar)));
    // A cancelled file dialog returns here with nothing saved, and the dialog stays open.
    if (!ChooseSaveFile(dlgSave)) return;
    const QString file = dlgSave.fileName;
    // The folder is remembered before saving, so it is kept even when the save then fails.
    settings::WriteSubKeyString(settings::InitialDirsKey, sidstar::LastSidStar,
                                QFile::encodeName(QFileInfo(file).absolutePath()).toStdString());
    // The file holds single-byte text.
    const QByteArray comment = edtComment->text().left(kCommentLength).toLatin1();
    // Any non-zero result is a failure: the error is shown, saved_ stays as it was and the dialog
    // stays open.
    if (sidstar::SaveProcedure(QFile::encodeName(file).toStdString(), Kind(), comment.toStdString()) != 0) {
        ShowError(sidstar::NotSaved);
        return;
    }
    saved_ = file;
    ShowInfo(sidstar::SavedAs + file);
    accept();
}

void TfrmSaveAsSidStar::btnHelpClick() {
    // The help path is matched without regard to case, so a differently cased folder or file is
    // still found.
    const QString help = qs(krv::ResolveCaseInsensitive(ProgramFolder() + "HELP/KORVANE.CHM"));
    if (!QFileInfo::exists(help)) {
        ShowError(Txt(SharedText::CantOpen) + help);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TfrmSaveAsSidStar::done(int result) {
    // done runs for OK, Cancel and closing the window alike, so the type is kept in every case; a
    // failed write only logs a warning and the dialog still closes.
    krv::Profile ini(KorvaneIniPath());
    if (!ini.writeInt(kSection, kTypeKey, rbStar->isChecked() ? 1 : 0))
        qWarning("%s: the type choice was not saved to %s", kCaption, ini.path().c_str());
    QDialog::done(result);
}

bool TfrmSaveAsSidStar::Execute(QWidget* parent) {
    TfrmSaveAsSidStar dialog(parent);
    // Accepted is reached only through btnOkClick after a successful save.
    return RunPlanDialog(dialog) == QDialog::Accepted;
}
