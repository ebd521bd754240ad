/*
 * Shows the current flight plan's altitudes as a chart in a dialog that holds a main window, so
 * its tool bar of pictogram actions can dock on any side. The chart's colour and default graph
 * type are read from the program's ini file when the window is built and written back in done. The
 * chart is filled once, on the first show, from up to 500 plan items, each labelled with its name
 * and altitude or flight level. The tool bar switches the chart style, picks the scheme colour and
 * prints through a printer made on first use.
 */
#include "tfrmbend.h"

#include "txgraph.h"

#include "plan/tfrmplandialog.h"
#include "shell/printwhole.h"
#include "shell/dialogs.h"
#include "shell/programpaths.h"

#include "navengine.h"
#include "profile.h"

#include <QComboBox>
#include <QDir>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The ini section and keys under which restoreState and saveState keep the colour and the graph
// type.
constexpr const char* kSection = "FLIGHT_PROFILE";
constexpr const char* kColorKey = "ColorComboBox.ColorValue";
constexpr const char* kTypeKey = "Chart.DefaultGraphType";

enum class Pictogram { Ok, Print, Lines, Bars, BarsAndLines, Stacked, Pie, Delta };

// The tool bar's small pictures, drawn here so they look the same on every desktop.
QIcon pictogram(Pictogram kind) {
    // 20 by 20 pixels, the same icon size the tool bar is given in the constructor.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 0, 128), fill(60, 160, 60), frame(40, 40, 40);
    p.setPen(QPen(frame, 1));
    switch (kind) {
    case Pictogram::Ok:
        p.setPen(QPen(QColor(0, 120, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygon({{4, 10}, {8, 15}, {16, 4}}));
        break;
    case Pictogram::Print:
        p.setBrush(Qt::white);
        p.drawRect(5, 2, 10, 6);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(2, 8, 16, 7);
        p.setBrush(Qt::white);
        p.drawRect(5, 13, 10, 5);
        break;
    case Pictogram::Lines:
        p.setPen(QPen(fill, 2));
        p.drawPolyline(QPolygon({{2, 16}, {7, 6}, {12, 9}, {18, 3}}));
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        // Small white diamonds mark the two inner vertices of the line.
        for (QPoint c : {QPoint(7, 6), QPoint(12, 9)}) p.drawPolygon(QPolygon({c + QPoint(0, -2), c + QPoint(2, 0), c + QPoint(0, 2), c + QPoint(-2, 0)}));
        break;
    case Pictogram::Bars:
    case Pictogram::BarsAndLines:
        p.setBrush(fill);
        p.drawRect(2, 10, 4, 8);
        p.drawRect(8, 4, 4, 14);
        p.drawRect(14, 7, 4, 11);
        if (kind == Pictogram::BarsAndLines) {
            p.setPen(QPen(Qt::black, 2));
            p.drawPolyline(QPolygon({{2, 9}, {10, 4}, {18, 6}}));
        }
        break;
    case Pictogram::Stacked:
        for (int x : {2, 8, 14}) {
            p.setBrush(fill);
            p.drawRect(x, 11, 4, 7);
            p.setBrush(QColor(60, 60, 200));
            // Each upper block ends at y 11, where the green block starts: for x 8, x / 3 is 2, so
            // it starts at 6 and is 5 high.
            p.drawRect(x, 4 + x / 3, 4, 7 - x / 3);
        }
        break;
    case Pictogram::Pie:
        p.setBrush(fill);
        p.drawEllipse(2, 2, 16, 16);
        p.setBrush(QColor(60, 60, 200));
        // Angles are in sixteenths of a degree: the slice starts at twelve o'clock and runs 120
        // degrees counter-clockwise.
        p.drawPie(QRect(2, 2, 16, 16), 90 * 16, 120 * 16);
        break;
    case Pictogram::Delta:
        p.setBrush(fill);
        p.drawRect(10, 3, 6, 4);
        p.drawRect(4, 8, 6, 4);
        p.drawRect(10, 13, 3, 4);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(10, 1, 10, 19);
        break;
    }
    return QIcon(pm);
}

// A 16 by 12 patch of the colour, framed in black, for the colour box's items.
QIcon swatch(SchemeColor c) {
    QPixmap pm(16, 12);
    pm.fill(SchemeQColor(c));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 15, 11);
    return QIcon(pm);
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- labels ----

QString ProperCase(const QString& name) {
    // A letter is upper-cased when it starts the text or follows one of these characters; every
    // other letter is lower-cased and non-letters are kept, so "o'hare intl" becomes "O'Hare
    // Intl".
    static const QString starters = QStringLiteral(" !\"',.:;?");
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!out[i].isLetter()) continue;
        const bool first = i == 0 || starters.contains(out[i - 1]);
        out[i] = first ? out[i].toUpper() : out[i].toLower();
    }
    return out;
}

QString ProfilePointLabel(const QString& name, double altitude) {
    QString trimmed = name;
    while (!trimmed.isEmpty() && trimmed.back() == ' ') trimmed.chop(1);
    // Clamping keeps llround in range; NaN or infinite altitudes become 0 feet.
    const long long feet = std::isfinite(altitude) ? std::llround(std::clamp(altitude, -1e12, 1e12)) : 0;
    // From 18000 up the label shows the flight level, feet / 100 truncated: 18550 gives "FL185";
    // 5500 gives "@ 5500".
    if (altitude >= 18000) return ProperCase(trimmed) + " @ FL" + QString::number(feet / 100);
    return ProperCase(trimmed) + " @ " + QString::number(feet);
}

// ---- the window ----

TtFrmBend::TtFrmBend(QWidget* parent) : QDialog(parent) {
    setObjectName("TtFrmBend");
    setWindowTitle("Flight Profile");
    resize(680, 516);
    setSizeGripEnabled(true);

    // A main window inside the dialog, so that the tool bar docks on any side.
    frame_ = new QMainWindow(nullptr);
    frame_->setWindowFlags(Qt::Widget);
    frame_->setObjectName("frame");
    Chart = new TXGraph;
    Chart->LegendWidth = 160;
    Chart->ThickLineWidth = 2;
    // The fonts have fixed pixel sizes and dark blue text.
    auto pixelFont = [](int pixels) {
        QFont f("Arial");
        f.setPixelSize(pixels);
        return ChartFont{f, QColor(0, 0, 128)};
    };
    Chart->HeaderFont = pixelFont(21);
    Chart->AxisFont = pixelFont(12);
    Chart->LegendFont = pixelFont(9);
    frame_->setCentralWidget(Chart);

    tlbChart = new QToolBar("Flight profile tools", frame_);
    tlbChart->setObjectName("tlbChart");
    tlbChart->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tlbChart->setIconSize(QSize(20, 20));
    frame_->addToolBar(Qt::TopToolBarArea, tlbChart);
    // Each action belongs to the dialog and uses one hint as both tool tip and status tip.
    auto button = [&](const char* name, const char* text, const char* hint, Pictogram picture) {
        auto* a = new QAction(pictogram(picture), text, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        tlbChart->addAction(a);
        return a;
    };
    btnOk = button("btnOk", "OK", "Return to flight planner", Pictogram::Ok);
    btnPrint = button("btnPrint", "Print", "Send to printer", Pictogram::Print);
    btnPrint->setShortcut(QKeySequence::Print);
    tlbChart->addSeparator();
    btnShoAsLines = button("btnShoAsLines", "Lines", "Show chart as lines", Pictogram::Lines);
    btnShowAsBar = button("btnShowAsBar", "Bars", "Show chart as bars", Pictogram::Bars);
    btnShowAsAve = button("btnShowAsAve", "Bars and lines", "Show chart as bars and lines", Pictogram::BarsAndLines);
    btnShowAsStackedBars =
        button("btnShowAsStackedBars", "Stacked bars", "Show chart as stacked bars", Pictogram::Stacked);
    btnShowAsPie = button("btnShowAsPie", "Pie", "Show chart as pie", Pictogram::Pie);
    btnShowAsDelta = button("btnShowAsDelta", "Delta average", "Show chart as delta average", Pictogram::Delta);
    tlbChart->addSeparator();
    ColorComboBox = new QComboBox;
    ColorComboBox->setObjectName("ColorComboBox");
    ColorComboBox->setToolTip("Set color for lines/bars");
    ColorComboBox->setStatusTip("Set color for lines/bars");
    // Every item carries its colour as data, which ColorValue reads back.
    for (const NamedSchemeColor& c : StandardSchemeColors) ColorComboBox->addItem(swatch(c.value), c.caption, c.value);
    tlbChart->addWidget(ColorComboBox);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    // This runs before the connections below, so choosing the stored colour does not trigger
    // ColorComboBoxChange's write and redraw.
    restoreState();

    connect(btnOk, &QAction::triggered, this, &QDialog::accept);
    connect(btnPrint, &QAction::triggered, this, &TtFrmBend::btnPrintClick);
    connect(btnShoAsLines, &QAction::triggered, Chart, &TXGraph::ShowAsLines);
    connect(btnShowAsBar, &QAction::triggered, Chart, &TXGraph::ShowAsBars);
    connect(btnShowAsAve, &QAction::triggered, Chart, &TXGraph::ShowAsBarsAndLines);
    connect(btnShowAsStackedBars, &QAction::triggered, Chart, &TXGraph::ShowAsStackedBars);
    connect(btnShowAsPie, &QAction::triggered, Chart, &TXGraph::ShowAsPie);
    connect(btnShowAsDelta, &QAction::triggered, Chart, &TXGraph::ShowAsDeltaAverage);
    connect(ColorComboBox, &QComboBox::currentIndexChanged, this, &TtFrmBend::ColorComboBoxChange);
}

TtFrmBend::~TtFrmBend() = default;

// The window lives on the stack for the length of the modal run; the dialog result is returned.
int TtFrmBend::Execute(QWidget* parent) {
    TtFrmBend window(parent);
    return RunPlanDialog(window);
}

SchemeColor TtFrmBend::ColorValue() const { return SchemeColor(ColorComboBox->currentData().toInt()); }

void TtFrmBend::SetColorValue(SchemeColor color) {
    // Only the low 24 bits count, so 0x01FF0000 is looked up as 0x00FF0000.
    color &= 0xFFFFFF;
    int index = ColorComboBox->findData(color);
    if (index < 0) {
        // A colour not in the standard list is added as a new item, so a stored custom colour
        // stays selectable.
        ColorComboBox->addItem(swatch(color), qs(SchemeColorText(color)), color);
        index = ColorComboBox->count() - 1;
    }
    ColorComboBox->setCurrentIndex(index);
}

void TtFrmBend::restoreState() {
    krv::Profile ini(KorvaneIniPath());
    // Without a stored colour the box starts with the scheme's own.
    const SchemeColor fallback = GetSchemeColor(1, 1);
    SchemeColor color = fallback;
    // A missing or unparsable entry leaves the fallback.
    if (const std::optional<std::string> text = ini.getString(kSection, kColorKey))
        if (const std::optional<SchemeColor> c = ParseSchemeColor(*text)) color = *c;
    SetColorValue(color);
    const int type = ini.readInt(kSection, kTypeKey, Chart->DefaultGraphType);
    // A stored type outside gtBars to gtDeltaAverage leaves the chart's own default.
    if (type >= XGraph::gtBars && type <= XGraph::gtDeltaAverage) Chart->DefaultGraphType = type;
}

void TtFrmBend::saveState() {
    krv::Profile ini(KorvaneIniPath());
    // The type is only written when the colour write succeeds, so one failure gives one message.
    const bool ok = ini.writeInt(kSection, kColorKey, ColorValue()) &&
                    ini.writeInt(kSection, kTypeKey, Chart->DefaultGraphType);
    if (!ok) ShowSysError("Can't write " + qs(KorvaneIniPath()), ini.lastError());
}

void TtFrmBend::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The chart is made once, when the window opens: later activations (after
    // a message box, the print dialog or a header edit) keep what the user
    // has made of it.
    if (!filled_) {
        filled_ = true;
        FormActivate();
    }
}

void TtFrmBend::done(int result) {
    // Accept and reject both pass through done, so any way of closing the window saves the
    // settings.
    saveState();
    QDialog::done(result);
}

void TtFrmBend::FormActivate() {
    int error = 0;
    // Scheme colour (1, 1) is set to the box's colour before drawing; on failure the error is
    // shown and the chart is still drawn.
    if (!SetSchemeColor(1, 1, ColorValue(), &error)) ShowSysError("Can't write " + qs(CompassIniPath()), error);
    Chart->ClearChart();
    // The chart is drawn with width 1 here, not the 2 set in the constructor.
    Chart->ThickLineWidth = 1;
    Chart->ResizeChart();
    Chart->SetChartHeader("Flight Profile");
    // The chart holds 500 points; a longer plan shows its first 500 items.
    const int count = std::min(PlanGetCount(), XGraph::MaxPoints);
    for (int k = 0; k < count; ++k) {
        PlanItem item;
        PlanGetItem(&item, k);
        const double altitude = item.Alt;
        Chart->SetChartValue(1, k + 1, altitude);
        // The name is taken from its fixed-size record field before trailing spaces are trimmed.
        Chart->SetPointLabel(k + 1, ProfilePointLabel(RecordText(item.Name, sizeof item.Name), altitude));
    }
    Chart->RecomputeChart();
    // Whatever the default type, the chart opens as lines.
    Chart->ShowAsLines();
    if (QWidget* focus = focusWidget()) focus->clearFocus();
}

void TtFrmBend::ColorComboBoxChange() {
    int error = 0;
    // Same scheme write as FormActivate, then a redraw in the new colour without refilling the
    // chart.
    if (!SetSchemeColor(1, 1, ColorValue(), &error)) ShowSysError("Can't write " + qs(CompassIniPath()), error);
    Chart->RedrawChart();
    ColorComboBox->clearFocus();
}

QPrinter& TtFrmBend::Printer() {
    // Made once and kept, so choices made in the print dialog carry over to later prints from this
    // window.
    if (!printer_) {
        // At the screen's resolution the chart's lines and texts come out on
        // paper as they look on the screen.
        printer_ = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        // With no printer installed, or none named, output goes to a PDF file in the home folder.
        if (QPrinterInfo::availablePrinters().isEmpty() || printer_->printerName().isEmpty()) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(QDir::home().filePath("KRV Flight Profile.pdf"));
        }
    }
    return *printer_;
}

void TtFrmBend::btnPrintClick() {
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, this);
    // Cancelling the print dialog prints nothing.
    if (RunPlanDialog(dialog) != QDialog::Accepted) return;
    printer.setDocName("KRV Flight Profile");
    // The error names the PDF file or the printer, whichever the output went to.
    if (!PrintWhole(printer, [&] { return Chart->PrintChart(printer); })) {
        const QString where =
            printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
        ShowError("Can't print the chart on " + where);
    }
}
