/*
 * Builds the calculator dialog: seven tab pages of spin boxes and line edits whose values go to
 * the calcformulas functions, each returned text landing in the page's result label or field.
 * pageButtons_ runs parallel to the tabs, so switching pages makes that page's Compute button the
 * target of Enter. Pages with no Compute button or with three of them get no such target.
 * Coordinate line edits have the dialog as event filter, which drops keys refused by
 * CoordinateKeyAllowed. OK, calculator and help buttons sit below the tabs, and the free functions
 * at the end search the path for a desktop calculator program.
 */
#include "tcalcmain.h"

#include "calcformulas.h"

#include "plan/tfrmplandialog.h"
#include "shell/dialogs.h"
#include "shell/product.h"
#include "shell/sharedtexts.h"

#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Every number field starts at 0 and has the same fixed width of 100, which the label-width
// alignment on the turn and speed pages relies on.
QDoubleSpinBox* numberEdit(const char* name, double minimum, double maximum, int decimals, const QString& hint = {}) {
    auto* e = new QDoubleSpinBox;
    e->setObjectName(name);
    e->setRange(minimum, maximum);
    e->setDecimals(decimals);
    e->setValue(0);
    // Accelerated stepping speeds up while an arrow is held, which helps with wide ranges such as
    // 0 to 10000000.
    e->setAccelerated(true);
    e->setFixedWidth(100);
    if (!hint.isEmpty()) e->setToolTip(hint);
    return e;
}

QLabel* resultLabel(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(name);
    // Selectable so the shown result can be copied.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(260);
    return l;
}

QLineEdit* resultField(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    // Read-only but still selectable, so the longer coordinate and distance texts can be copied
    // out.
    e->setReadOnly(true);
    e->setMinimumWidth(420);
    return e;
}

// Both helpers convert through UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

}  // namespace

TCalcMain::TCalcMain(const QString& helpFile, QWidget* parent) : QDialog(parent), helpFile_(helpFile) {
    setObjectName("TCalcMain");
    setWindowTitle(QString(ProductName) + " Calculator");
    setProperty("helpContext", 6600);

    PageControl = new QTabWidget;
    PageControl->setObjectName("PageControl");
    // Every page's tab in sight: the dialog is as wide as its tabs.
    PageControl->tabBar()->setUsesScrollButtons(false);
    struct Page {
        QWidget* page;
        const char* caption;
        QPushButton* button;
    };
    // Each page is built before its entry is made, so its Compute button is known.
    QWidget* roc = createRocPage();
    QWidget* dms = createDmsPage();
    QWidget* dec = createDecPage();
    QWidget* gcc = createGccPage();
    QWidget* turn = createTurnPage();
    QWidget* speed = createSpeedPage();
    QWidget* wind = createWindPage();
    // The order here is the tab order and so the index pageChanged receives. A nullptr entry
    // leaves a page without a default button: the ROC page computes on every change, and the turn
    // and speed pages have three buttons each.
    const Page pages[] = {
        {roc, "R.0.C./R.O.D", nullptr},
        {dms, "DD/MM/SS->Dec. Degrees", btnDmsCompute},
        {dec, "Dec. Degrees->DD/MM/SS", btnDecCompute},
        {gcc, "Distance(GCC)", btnGccCompute},
        {turn, "Turn/Pivotal", nullptr},
        {speed, "Ias/Tas/Mach", nullptr},
        {wind, "WCA", btnWindCompute},
    };
    for (const Page& p : pages) {
        PageControl->addTab(p.page, p.caption);
        // One entry per tab keeps index i of pageButtons_ and of PageControl in step.
        pageButtons_.append(p.button);
    }

    btnOk = new QPushButton(Txt(SharedText::Ok));
    btnOk->setObjectName("btnOk");
    btnOk->setToolTip("Return to the program");
    btnCalculator = new QPushButton("Calculator");
    btnCalculator->setObjectName("btnCalculator");
    btnCalculator->setToolTip("Start the desktop's calculator");
    btnHelp = new QPushButton(Txt(SharedText::Help));
    btnHelp->setObjectName("btnHelp");
    btnHelp->setToolTip(Txt(SharedText::HintHelp));
    // Enter computes the page (or does nothing); it never closes the calculator.
    for (QPushButton* b : {btnOk, btnCalculator, btnHelp}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCalculator);
    buttons->addWidget(btnHelp);

    // The layout on this parents the tab widget and the buttons to the dialog, which deletes them
    // with itself.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint: it can't be resized and is as wide
    // as its widest content.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCalculator, &QPushButton::clicked, this, &TCalcMain::btnCalculatorClick);
    connect(btnHelp, &QPushButton::clicked, this, &TCalcMain::btnHelpClick);
    // The help key runs the same handler as the Help button.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, &TCalcMain::btnHelpClick);
    connect(PageControl, &QTabWidget::currentChanged, this, &TCalcMain::pageChanged);
    // Called by hand because the first tab was already current before the connection existed; page
    // 0 has no button, so this only clears every default.
    pageChanged(0);
}

void TCalcMain::Execute(QWidget* parent, const QString& helpFile) {
    // On the stack: the dialog and all its child widgets are destroyed when this returns.
    TCalcMain dialog(helpFile, parent);
    RunPlanDialog(dialog);
}

QPushButton* TCalcMain::computeButton(const char* name) {
    auto* b = new QPushButton("Compute");
    b->setObjectName(name);
    // Not auto-default, so focus on a Compute button doesn't make it the Enter target; only
    // pageChanged sets a default.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* TCalcMain::coordinateEdit(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setMinimumWidth(260);
    // This is the only place a filter is installed, so the QLineEdit test in eventFilter meets
    // only coordinate fields.
    e->installEventFilter(this);
    return e;
}

void TCalcMain::pageChanged(int index) {
    // Enter presses the Compute button of the page shown.
    for (QPushButton* b : pageButtons_)
        if (b) b->setDefault(false);
    // The range check covers -1, which currentChanged reports when no tab is current.
    if (index >= 0 && index < pageButtons_.size() && pageButtons_[index]) pageButtons_[index]->setDefault(true);
}

// ---- the pages ----

QWidget* TCalcMain::createRocPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Fields keep their size hint instead of stretching across the form.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    edtRocTas = numberEdit("edtRocTas", 0, 2000, 0, "True airspeed (in knots)");
    edtRocCurAlt = numberEdit("edtRocCurAlt", 0, 80000, 0, "Current altitude (in feet)");
    edtRocDesAlt = numberEdit("edtRocDesAlt", 0, 80000, 0, "Desired altitude (in feet)");
    edtRocDistance = numberEdit("edtRocDistance", 0, 22000, 1, "Ground distance (in NM)");
    for (QDoubleSpinBox* e : {edtRocTas, edtRocCurAlt, edtRocDesAlt, edtRocDistance}) {
        // The label is the hint with an accelerator on its first letter.
        auto* label = new QLabel("&" + e->toolTip() + ":");
        // The buddy receives the focus when the label's accelerator is pressed.
        label->setBuddy(e);
        form->addRow(label, e);
        // Every change in any of the four fields recomputes, so this page needs no Compute button.
        connect(e, &QDoubleSpinBox::valueChanged, this, &TCalcMain::RocChange);
    }
    lblRocResult = resultLabel("lblRocResult");
    // Shows the text for a rate of 0 until the four values give a result.
    lblRocResult->setText(qs(ClimbRateText(0)));
    form->addRow("Average rate of climb / descend is:", lblRocResult);
    return page;
}

QWidget* TCalcMain::createDmsPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    edtDmsInput = coordinateEdit("edtDmsInput");
    edtDmsInput->setToolTip("Degrees, minutes and seconds, e.g. W122:18:40");
    btnDmsCompute = computeButton("btnDmsCompute");
    edtDmsResult = resultField("edtDmsResult");
    auto* label = new QLabel("Input &value");
    label->setBuddy(edtDmsInput);
    form->addRow(label, edtDmsInput);
    // An empty label keeps the button in the field column below the input.
    form->addRow("", btnDmsCompute);
    form->addRow("Result", edtDmsResult);
    connect(btnDmsCompute, &QPushButton::clicked, this, &TCalcMain::btnDmsComputeClick);
    return page;
}

QWidget* TCalcMain::createDecPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    edtDecInput = coordinateEdit("edtDecInput");
    edtDecInput->setToolTip("Decimal degrees, e.g. -122.3111");
    btnDecCompute = computeButton("btnDecCompute");
    edtDecResult = resultField("edtDecResult");
    auto* label = new QLabel("Input &value");
    label->setBuddy(edtDecInput);
    form->addRow(label, edtDecInput);
    form->addRow("", btnDecCompute);
    form->addRow("Result", edtDecResult);
    connect(btnDecCompute, &QPushButton::clicked, this, &TCalcMain::btnDecComputeClick);
    return page;
}

QWidget* TCalcMain::createGccPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    edtStartLat = coordinateEdit("edtStartLat");
    edtStartLon = coordinateEdit("edtStartLon");
    edtEndLat = coordinateEdit("edtEndLat");
    edtEndLon = coordinateEdit("edtEndLon");
    // The & marks each field's Alt key; the longitude captions use L and o to stay distinct from
    // each other and from S and E.
    const std::pair<QLineEdit*, const char*> fields[] = {{edtStartLat, "&Starting Latitude"},
                                                         {edtStartLon, "Starting &Longitude"},
                                                         {edtEndLat, "&Ending Latitude"},
                                                         {edtEndLon, "Ending L&ongitude"}};
    for (const auto& [edit, caption] : fields) {
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        form->addRow(label, edit);
    }
    btnGccCompute = computeButton("btnGccCompute");
    edtGccResult = resultField("edtGccResult");
    // Wider than the other result fields to hold the distance and bearing sentence.
    edtGccResult->setMinimumWidth(520);
    form->addRow("", btnGccCompute);
    form->addRow("Result", edtGccResult);
    connect(btnGccCompute, &QPushButton::clicked, this, &TCalcMain::btnGccComputeClick);
    return page;
}

QWidget* TCalcMain::createTurnPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    QList<QLabel*> labels;
    // Builds one group box as its own form of captioned spin boxes, with the Compute button and
    // the result label on a last row where the label takes the spare width. The labels are
    // gathered across all three groups for the width pass below.
    auto group = [&](const char* title, std::initializer_list<std::pair<const char*, QDoubleSpinBox*>> rows,
                     QPushButton* button, QLabel* result) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        for (const auto& [caption, edit] : rows) {
            auto* label = new QLabel(caption);
            label->setBuddy(edit);
            labels << label;
            form->addRow(label, edit);
        }
        auto* line = new QHBoxLayout;
        line->addWidget(button);
        line->addWidget(result, 1);
        form->addRow(line);
        layout->addWidget(box);
    };
    edtRadTas = numberEdit("edtRadTas", 0, 2000, 0, "True airspeed (in knots)");
    edtRadBank = numberEdit("edtRadBank", 0, 90, 1, "Bank angle (in degrees)");
    edtRateTas = numberEdit("edtRateTas", 0, 2000, 0, "True airspeed (in knots)");
    edtRateRadius = numberEdit("edtRateRadius", 0, 10000000, 0, "Radius of turn (in feet)");
    edtPivTas = numberEdit("edtPivTas", 0, 2000, 0, "True airspeed (in knots)");
    btnRadCompute = computeButton("btnRadCompute");
    btnRateCompute = computeButton("btnRateCompute");
    btnPivCompute = computeButton("btnPivCompute");
    lblRadResult = resultLabel("lblRadResult");
    lblRateResult = resultLabel("lblRateResult");
    lblPivResult = resultLabel("lblPivResult");
    group("Radius of turn", {{"&TAS (knots):", edtRadTas}, {"&Bank angle (degrees):", edtRadBank}}, btnRadCompute,
          lblRadResult);
    group("Rate of turn", {{"T&AS (knots):", edtRateTas}, {"&Radius of turn (feet):", edtRateRadius}},
          btnRateCompute, lblRateResult);
    group("Pivotal altitude", {{"TA&S (knots):", edtPivTas}}, btnPivCompute, lblPivResult);
    // The fields of the three groups in one column.
    int widest = 0;
    // Each group is a separate form that aligns only its own labels; giving every label the widest
    // size hint lines up the spin boxes of all three groups.
    for (QLabel* l : labels) widest = std::max(widest, l->sizeHint().width());
    for (QLabel* l : labels) l->setMinimumWidth(widest);
    layout->addStretch();
    connect(btnRadCompute, &QPushButton::clicked, this, &TCalcMain::btnRadComputeClick);
    connect(btnRateCompute, &QPushButton::clicked, this, &TCalcMain::btnRateComputeClick);
    connect(btnPivCompute, &QPushButton::clicked, this, &TCalcMain::btnPivComputeClick);
    return page;
}

QWidget* TCalcMain::createSpeedPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    QList<QLabel*> firstLabels;
    auto group = [&](const char* title, std::initializer_list<std::pair<const char*, QDoubleSpinBox*>> rows,
                     QPushButton* button, QLabel* result) {
        auto* box = new QGroupBox(title);
        // Each group is a single row: caption, field, caption, field, then the button and the
        // result.
        auto* grid = new QHBoxLayout(box);
        for (const auto& [caption, edit] : rows) {
            auto* label = new QLabel(caption);
            label->setBuddy(edit);
            // Only a row's first caption is gathered, because the row is still empty when that
            // caption is added.
            if (grid->count() == 0) firstLabels << label;
            grid->addWidget(label);
            grid->addWidget(edit);
        }
        grid->addWidget(button);
        grid->addWidget(result, 1);
        layout->addWidget(box);
    };
    edtT2iTas = numberEdit("edtT2iTas", 0, 2000, 0, "True airspeed (in knots)");
    // Altitudes reach past the 140000 feet where InversePressureRatio returns 0, so IAS there
    // shows 0.
    edtT2iAlt = numberEdit("edtT2iAlt", -2000, 150000, 0, "Altitude (in feet)");
    edtT2iOat = numberEdit("edtT2iOat", -100, 100, 1, "Outside air temperature (in degrees Celsius)");
    edtI2tIas = numberEdit("edtI2tIas", 0, 2000, 0, "Indicated airspeed (in knots)");
    edtI2tAlt = numberEdit("edtI2tAlt", -2000, 150000, 0, "Altitude (in feet)");
    edtI2tOat = numberEdit("edtI2tOat", -100, 100, 1, "Outside air temperature (in degrees Celsius)");
    edtMachMach = numberEdit("edtMachMach", 0, 10, 3, "Mach number");
    edtMachAlt = numberEdit("edtMachAlt", -2000, 150000, 0, "Altitude (in feet)");
    edtMachOat = numberEdit("edtMachOat", -100, 100, 1, "Outside air temperature (in degrees Celsius)");
    btnT2iCompute = computeButton("btnT2iCompute");
    btnI2tCompute = computeButton("btnI2tCompute");
    btnMachCompute = computeButton("btnMachCompute");
    lblT2iResult = resultLabel("lblT2iResult");
    lblI2tResult = resultLabel("lblI2tResult");
    lblMachResult = resultLabel("lblMachResult");
    // Overrides resultLabel's 260 so each single-row group stays compact.
    for (QLabel* l : {lblT2iResult, lblI2tResult, lblMachResult}) l->setMinimumWidth(170);
    group("Tas to Ias", {{"&TAS:", edtT2iTas}, {"Altitude:", edtT2iAlt}, {"OAT:", edtT2iOat}}, btnT2iCompute,
          lblT2iResult);
    group("Ias to Tas", {{"&IAS:", edtI2tIas}, {"Altitude:", edtI2tAlt}, {"OAT:", edtI2tOat}}, btnI2tCompute,
          lblI2tResult);
    group("Mach to Speed", {{"&Mach:", edtMachMach}, {"Altitude:", edtMachAlt}, {"OAT:", edtMachOat}},
          btnMachCompute, lblMachResult);
    // The fields of the three groups in columns.
    int widest = 0;
    // Equal first captions line up the first spin boxes; the later captions have the same text in
    // every row and every spin box is 100 wide, so the remaining columns follow.
    for (QLabel* l : firstLabels) widest = std::max(widest, l->sizeHint().width());
    for (QLabel* l : firstLabels) l->setMinimumWidth(widest);
    layout->addStretch();
    connect(btnT2iCompute, &QPushButton::clicked, this, &TCalcMain::btnT2iComputeClick);
    connect(btnI2tCompute, &QPushButton::clicked, this, &TCalcMain::btnI2tComputeClick);
    connect(btnMachCompute, &QPushButton::clicked, this, &TCalcMain::btnMachComputeClick);
    return page;
}

QWidget* TCalcMain::createWindPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    edtWindFrom = numberEdit("edtWindFrom", 0, 360, 0, "Direction the wind blows from (in degrees)");
    edtWindSpeed = numberEdit("edtWindSpeed", 0, 500, 0, "Wind speed (in knots)");
    edtWindTas = numberEdit("edtWindTas", 0, 2000, 0, "True airspeed (in knots)");
    edtWindCourse = numberEdit("edtWindCourse", 0, 360, 0, "Course (in degrees)");
    const std::pair<const char*, QDoubleSpinBox*> rows[] = {{"Wind &from (degrees):", edtWindFrom},
                                                            {"Wind &speed (knots):", edtWindSpeed},
                                                            {"&TAS (knots):", edtWindTas},
                                                            {"&Course (degrees):", edtWindCourse}};
    for (const auto& [caption, edit] : rows) {
        auto* label = new QLabel(caption);
        label->setBuddy(edit);
        form->addRow(label, edit);
    }
    btnWindCompute = computeButton("btnWindCompute");
    lblHeadWind = resultLabel("lblHeadWind");
    lblCrossWind = resultLabel("lblCrossWind");
    lblWca = resultLabel("lblWca");
    lblWca->setToolTip("The drift angle (negative: to the left) and the heading to fly");
    form->addRow("", btnWindCompute);
    // Rows without a label, so the three result lines span the form's width.
    form->addRow(lblHeadWind);
    form->addRow(lblCrossWind);
    form->addRow(lblWca);
    connect(btnWindCompute, &QPushButton::clicked, this, &TCalcMain::btnWindComputeClick);
    return page;
}

// ---- computing ----

void TCalcMain::RocChange() {
    // All four fields are read afresh on each change; the value the signal carries is not used.
    const std::optional<double> rate = AverageClimbRate(edtRocTas->value(), edtRocCurAlt->value(),
                                                        edtRocDesAlt->value(), edtRocDistance->value());
    // Until every value is there the last result stays.
    if (rate) lblRocResult->setText(qs(ClimbRateText(*rate)));
}

void TCalcMain::btnDmsComputeClick() {
    const CoordPageResult r = DmsToDecimal(ss(edtDmsInput->text()));
    edtDmsResult->setText(qs(r.result));
    // Only a successful reading rewrites the input, so after a failure the typed text stays for
    // correction.
    if (r.ok) edtDmsInput->setText(qs(r.rewritten));
}

void TCalcMain::btnDecComputeClick() {
    const CoordPageResult r = DecimalToDms(ss(edtDecInput->text()));
    // No rewrite here: DecimalToDms leaves its rewritten text empty.
    edtDecResult->setText(qs(r.result));
}

void TCalcMain::btnGccComputeClick() {
    // The order matches GreatCircleFromFields (start latitude, start longitude, end latitude, end
    // longitude), and the same array is used to write the fields back.
    QLineEdit* edits[4] = {edtStartLat, edtStartLon, edtEndLat, edtEndLon};
    std::array<std::string, 4> texts;
    for (int i = 0; i < 4; ++i) texts[i] = ss(edits[i]->text());
    const GreatCirclePageResult r = GreatCircleFromFields(texts);
    for (int i = 0; i < 4; ++i)
        if (r.rewritten[i]) edits[i]->setText(qs(*r.rewritten[i]));
    edtGccResult->setText(qs(r.result));
    // Shows the start of a result longer than the field.
    edtGccResult->setCursorPosition(0);
}

void TCalcMain::btnRadComputeClick() {
    // A bank of 0 shows the division-by-zero text instead of a number.
    lblRadResult->setText(qs(TurnRadiusText(edtRadTas->value(), edtRadBank->value())));
}

void TCalcMain::btnRateComputeClick() {
    lblRateResult->setText(qs(TurnRateText(edtRateTas->value(), edtRateRadius->value())));
}

void TCalcMain::btnPivComputeClick() { lblPivResult->setText(qs(PivotalAltitudeText(edtPivTas->value()))); }

void TCalcMain::btnT2iComputeClick() {
    // Each Compute reads only the three fields of its own group.
    lblT2iResult->setText(qs(TasToIasText(edtT2iTas->value(), edtT2iAlt->value(), edtT2iOat->value())));
}

void TCalcMain::btnI2tComputeClick() {
    lblI2tResult->setText(qs(IasToTasText(edtI2tIas->value(), edtI2tAlt->value(), edtI2tOat->value())));
}

void TCalcMain::btnMachComputeClick() {
    lblMachResult->setText(qs(MachToSpeedText(edtMachMach->value(), edtMachAlt->value(), edtMachOat->value())));
}

void TCalcMain::btnWindComputeClick() {
    const WindTriangleResult w =
        WindTriangle(edtWindFrom->value(), edtWindSpeed->value(), edtWindTas->value(), edtWindCourse->value());
    lblHeadWind->setText(qs(HeadWindText(w)));
    lblCrossWind->setText(qs(CrossWindText(w)));
    // When the wind is too strong, the head and cross wind lines still show the components and
    // only this line reports the failure.
    lblWca->setText(qs(WindCorrectionText(w)));
}

// ---- the buttons ----

void TCalcMain::btnCalculatorClick() {
    // Takes the first program of DesktopCalculatorNames found on the search path.
    const QString program = FindDesktopCalculator();
    if (program.isEmpty()) {
        // The message lists every program name that was looked for.
        ShowInfo("No calculator program is installed on this desktop.\r(Looked for: " +
                 DesktopCalculatorNames().join(", ") + ")");
        return;
    }
    // Started on its own, with no arguments and no shell between.
    if (!QProcess::startDetached(program, {})) ShowError("Can't start " + program);
}

void TCalcMain::btnHelpClick() {
    // Checked first so that a missing file gives an error naming it; what openUrl returns is not
    // checked.
    if (!QFileInfo::exists(helpFile_)) {
        ShowError(Txt(SharedText::CantOpen) + helpFile_);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile_));
}

bool TCalcMain::eventFilter(QObject* watched, QEvent* event) {
    // Coordinate fields take only what a coordinate is written with; editing
    // and shortcut keys pass.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Returning true swallows only a single printable character outside the allowed set.
        // Backspace, the arrows and Enter carry no printable text and pass, and so do Ctrl, Alt
        // and Meta chords such as Ctrl+V.
        if (!command && text.size() == 1 && text[0].isPrint() && !CoordinateKeyAllowed(text[0])) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- outside the dialog ----

QStringList DesktopCalculatorNames() {
    // The list order is the search order: the first program found wins.
    return {"gnome-calculator", "kcalc",       "kalk",         "mate-calc", "galculator",
            "qalculate-qt",     "qalculate-gtk", "speedcrunch", "xcalc"};
}

QString FindDesktopCalculator(const QStringList& searchPaths) {
    for (const QString& name : DesktopCalculatorNames()) {
        // With an empty searchPaths, findExecutable looks through the system PATH.
        const QString found = QStandardPaths::findExecutable(name, searchPaths);
        if (!found.isEmpty()) return found;
    }
    return {};
}

bool CoordinateKeyAllowed(QChar key) {
    // Only upper-case E, N, S and W are in the set, so a lower-case letter or a blank is refused.
    static const QString allowed = "+,-.0123456789:ENSW#$%'";
    return allowed.contains(key);
}
