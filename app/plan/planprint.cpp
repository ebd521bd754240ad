/*
 * Prints the plan as a navigation log through Qt. PrintFlightPlanReport names the PDF file when
 * the printer writes one and hands PrintPlanLog to PrintWhole; PrintPlanLog copies the plan items,
 * opens a QPainter on the device and drives a LogJob. The job keeps a vertical cursor y_ and a
 * per-page usableBottom_ that startPage resets, so drawing follows a startPage call and checks the
 * cursor against that bottom first. Log pages come first, one row per item under a header band,
 * then a footer and, when asked, pages of navaids near the first and last items.
 */
#include "planprint.h"

#include "shell/dialogs.h"
#include "shell/printwhole.h"
#include "shell/product.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- cell texts ----

QString LogKindText(int type) {
    // SID and STAR variants fold into their base kind; LogFreqText relies on these texts, and
    // every other type except airports prints as "UNK".
    switch (type) {
    case NAV_NDB: case NAV_SID_NDB: case NAV_STAR_NDB: return "NDB";
    case NAV_VOR: case NAV_SID_VOR: case NAV_STAR_VOR: return "VOR";
    case NAV_APT: return "APT";
    case NAV_FIX: case NAV_SID_FIX: case NAV_STAR_FIX: return "INTX";
    default: return "UNK";
    }
}

QString LogAltText(double alt) {
    // From 18000 up the altitude prints as a flight level: 24000 gives "FL240".
    if (alt >= 18000) return FormatQ("FL%0.0f", alt / 100);
    return FormatQ("%0.0f", alt);
}

QString LogFreqText(int type, double freq) {
    const QString kind = LogKindText(type);
    // The decimals follow the folded kind, so SID and STAR navaids print like plain NDBs and VORs.
    if (kind == "NDB") return FormatQ("%0.1f", freq);
    if (kind == "VOR") return FormatQ("%0.2f", freq);
    return "n/a";
}

QString LogTimeText(double minutes) {
    // Whole minutes; a value no computation gives (not a number, negative,
    // beyond a year) prints as 00:00 rather than overflowing.
    long long whole = 0;
    // Fractions of a minute are dropped: 135.9 minutes prints as 02:15.
    if (std::isfinite(minutes) && minutes > 0 && minutes < 525600.0 * 100) whole = static_cast<long long>(minutes);
    return FormatQ("%0.2d:%0.2d", whole / 60, whole % 60);
}

QString LogProperCase(const QString& name) {
    QString out = name;
    bool wordStart = true;
    // A letter after any character that is neither letter nor digit starts a word, and a digit
    // clears the word start, so "4TH O'HARE" becomes "4th O'Hare".
    for (QChar& c : out) {
        if (c.isLetter()) {
            c = wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        } else {
            wordStart = !c.isDigit();
        }
    }
    return out;
}

// ---- closest navaids ----

double LogGreatCircleMetres(double lat1, double lon1, double lat2, double lon2) {
    constexpr double radius = 6367311.808277459;
    constexpr double rad = M_PI / 180.0;
    const double dPhi = (lat2 - lat1) * rad, dLambda = (lon2 - lon1) * rad;
    // Haversine form; the clamp keeps rounding from pushing s outside [0, 1], where sqrt or asin
    // would give NaN.
    const double s = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                     std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
    return 2 * radius * std::asin(std::sqrt(std::clamp(s, 0.0, 1.0)));
}

std::vector<BglItem> ClosestNavaids(double lat, double lon) {
    std::vector<BglItem> out;
    // Each kind has its own limit in metres; results come out ILS first, then NDB, then VOR, each
    // in the order of its sub-array.
    const std::pair<int, double> kinds[] = {{NAV_ILS, 7001}, {NAV_NDB, 20001}, {NAV_VOR, 40001}};
    for (const auto& [type, limit] : kinds) {
        const int count = GetSubArrayCount(type);
        for (int i = 0; i < count; ++i) {
            BglItem b;
            GetSubArray(type, i, &b);
            const double bLat = b.Lat, bLon = b.Lon;
            // A cheap half-degree test on latitude and longitude skips most records before the
            // great-circle distance is computed.
            if (!(std::fabs(bLat - lat) < 0.5 && std::fabs(bLon - lon) < 0.5)) continue;
            if (LogGreatCircleMetres(lat, lon, bLat, bLon) < limit) out.push_back(b);
        }
    }
    return out;
}

// ---- printing ----

namespace {

QString fieldText(const char* field, size_t size) {
    // Latin-1 text up to the first zero byte or the end of the fixed field, whichever comes first.
    return QString::fromLatin1(field, qsizetype(strnlen(field, size)));
}

QString idOf(const PlanItem& p) { return fieldText(p.Id, sizeof p.Id).trimmed(); }
QString nameOf(const PlanItem& p) { return fieldText(p.Name, sizeof p.Name).trimmed(); }

QFont logFont(const char* family, QFont::StyleHint hint, qreal points, bool bold = false, bool italic = false) {
    QFont f(family);
    f.setStyleHint(hint);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// One print job of the log: the page, its usable bottom and the fonts.
class LogJob {
public:
    // left_ and top_ are the printable area's offsets within the full page; right_ and bottom_
    // come from its size less two pixels, and colX, navX and every page break measure from these
    // four.
    LogJob(QPagedPaintDevice& device, QPainter& canvas, const PrintFlightPlanOptions& options,
           const std::vector<PlanItem>& items, const QDateTime& when)
        : device_(device), canvas_(canvas), options_(options), items_(items), when_(when) {
        const int dpi = device.logicalDpiY();
        const QRect full = device.pageLayout().fullRectPixels(dpi);
        const QRect paint = device.pageLayout().paintRectPixels(dpi);
        left_ = paint.left() - full.left();
        top_ = paint.top() - full.top();
        right_ = paint.width() - 2;
        bottom_ = paint.height() - 2;

        arial12_ = logFont("Arial", QFont::SansSerif, 12);
        arial12Bold_ = logFont("Arial", QFont::SansSerif, 12, true);
        arial12BoldItalic_ = logFont("Arial", QFont::SansSerif, 12, true, true);
        arial8_ = logFont("Arial", QFont::SansSerif, 8);
        arial6_ = logFont("Arial", QFont::SansSerif, 6);
        courier12Bold_ = logFont("Courier New", QFont::TypeWriter, 12, true);
        courier12_ = logFont("Courier New", QFont::TypeWriter, 12);
        times12_ = logFont("Times New Roman", QFont::Serif, 12);
        // A log row holds two text lines, its upper and lower halves, plus 20 pixels; the header
        // band holds two lines of the serif font plus 30.
        rowHeight_ = 2 * height(arial12Bold_, "PP") + 20;
        bandHeight_ = 2 * height(times12_, "PP") + 30;
    }

    // When the page leaves no room, PrintPlanLog gives up before drawing anything.
    bool usable() const { return right_ > left_ && bottom_ > top_; }

    void printLog() {
        startPage(true);
        // ITEMS is never empty here, as PrintPlanLog checks. The remaining distance starts at the
        // last item's total and drops by each leg after its row: with legs 0, 50, 30 and a total
        // of 80, rows 1 and 2 show 80 and 30.
        double remaining = items_.back().TotalDist;
        for (size_t i = 0; i < items_.size(); ++i) {
            // The break is checked before each row, so no row is split across pages; each new log
            // page repeats the title line and header band.
            if (y_ + rowHeight_ > usableBottom_) startPage(true);
            drawRow(items_[i], i == 0, remaining);
            remaining -= items_[i].LegDist;
            y_ += rowHeight_;
        }
        printFooter();
    }

    void printClosestNavaids(const PlanItem& item) {
        const QString title = idOf(item) + " - closest navaids";
        const std::vector<BglItem> navaids = ClosestNavaids(item.Lat, item.Lon);
        const int rowHeight = height(arial12_, "PP") + 8;
        // The navaid list always starts on a page of its own, and each further page repeats its
        // title and header band.
        startNavaidPage(title);
        for (const BglItem& b : navaids) {
            if (y_ + rowHeight > usableBottom_) startNavaidPage(title);
            drawNavaidRow(b, rowHeight);
            y_ += rowHeight;
        }
    }

private:
    int height(const QFont& font, const QString& text) const {
        (void)text;  // the height of a line of the font
        return int(std::ceil(QFontMetricsF(font, &device_).height()));
    }
    int width(const QFont& font, const QString& text) const {
        return int(std::ceil(QFontMetricsF(font, &device_).horizontalAdvance(text)));
    }
    // Eight equal columns: column c starts c/8 of the way across, and column 8 is the right edge.
    int colX(int column) const { return left_ + int(std::lround(column * (right_ - left_) / 8.0)); }

    void text(const QRect& box, int flags, const QFont& font, const QString& s) {
        canvas_.setFont(font);
        // TextDontClip lets a text wider than its box print whole instead of being cut at the cell
        // edge.
        canvas_.drawText(box, flags | Qt::TextDontClip | Qt::TextSingleLine, s);
    }

    // A new page (the first one is there already) with the page number, the
    // title line and, on log pages, the column header band.
    void startPage(bool logHeader) {
        // Opening the painter already supplied the first page, so only later pages ask the device
        // for a new one.
        if (pageNumber_ > 0) device_.newPage();
        ++pageNumber_;
        canvas_.setPen(QPen(Qt::black, 0));
        canvas_.setBrush(Qt::NoBrush);
        // The page number at the foot shrinks the usable area; it is recomputed on every page.
        usableBottom_ = bottom_;
        if (options_.printNumbers) {
            const QString number = "Page " + QString::number(pageNumber_);
            const int h = height(arial8_, number);
            text(QRect(left_, bottom_ - h, right_ - left_, h), Qt::AlignHCenter | Qt::AlignBottom, arial8_, number);
            usableBottom_ -= h + 10;
        }
        int y = top_;
        const int h = height(arial12BoldItalic_, "PP");
        auto titlePart = [&](int x, const QString& label, const PlanItem& item) {
            text(QRect(x, y, width(arial12_, label), h), Qt::AlignLeft | Qt::AlignVCenter, arial12_, label);
            QString id = idOf(item);
            // An item without an ID prints as "---".
            if (id.isEmpty()) id = "---";
            text(QRect(x + width(arial12_, label), y, width(arial12BoldItalic_, id), h), Qt::AlignLeft | Qt::AlignVCenter,
                 arial12BoldItalic_, id);
        };
        // The departure is the first plan item and the arrival the last, the arrival starting at
        // mid-page.
        titlePart(left_, "Departure: ", items_.front());
        titlePart(left_ + (right_ - left_) / 2, "Arrival: ", items_.back());
        y_ = y + h + 10;
        if (logHeader) drawLogBand();
    }

    void drawBandBackground(int bandTop) {
        canvas_.fillRect(QRect(left_, bandTop, right_ - left_, bandHeight_), QColor(192, 192, 192));
        canvas_.setPen(QPen(Qt::black, 0));
        canvas_.setBrush(Qt::NoBrush);
        canvas_.drawRect(QRect(left_, bandTop, right_ - left_, bandHeight_));
    }
    void drawBandBar(int bandTop) {
        canvas_.fillRect(QRect(left_, bandTop + bandHeight_ - 2, right_ - left_, 2), Qt::black);
    }

    void drawLogBand() {
        const int top = y_;
        drawBandBackground(top);
        const int half = bandHeight_ / 2;
        // Columns 3 and 7 have no single label and are split in halves: Hdg over Freq, and Time
        // over the plan's total time taken from the last item.
        static const char* const single[8] = {"Legs", "Leg type", "Alt", nullptr, "Dist NM", "Spd KTS", "Fuel", nullptr};
        for (int c = 0; c < 8; ++c) {
            const int x = colX(c), w = colX(c + 1) - x;
            if (c > 0) canvas_.drawLine(x, top, x, top + bandHeight_);
            if (single[c]) {
                text(QRect(x, top, w, bandHeight_), Qt::AlignCenter, times12_, single[c]);
                continue;
            }
            canvas_.drawLine(x, top + half, x + w, top + half);
            const QString upper = c == 3 ? "Hdg" : "Time";
            const QString lower = c == 3 ? QString("Freq") : LogTimeText(items_.back().TotalTime);
            text(QRect(x, top, w, half), Qt::AlignCenter, times12_, upper);
            text(QRect(x, top + half, w, bandHeight_ - half), Qt::AlignCenter, times12_, lower);
        }
        drawBandBar(top);
        y_ = top + bandHeight_;
    }

    void drawRow(const PlanItem& item, bool departure, double remaining) {
        const int top = y_, half = rowHeight_ / 2;
        const QRect row(left_, top, right_ - left_, rowHeight_);
        // The first item is the departure row: shaded, with columns 4 to 7 split and labelled
        // instead of holding leg values.
        if (departure) canvas_.fillRect(row, QColor(192, 192, 192));
        canvas_.setPen(QPen(Qt::black, 0));
        canvas_.setBrush(Qt::NoBrush);
        canvas_.drawRect(row);
        for (int c = 1; c < 8; ++c) canvas_.drawLine(colX(c), top, colX(c), top + rowHeight_);
        canvas_.setPen(QPen(Qt::black, 0, Qt::DotLine));
        for (int c = 0; c < 8; ++c)
            if (c == 0 || c == 3 || (departure && c >= 4)) canvas_.drawLine(colX(c), top + half, colX(c + 1), top + half);
        canvas_.setPen(QPen(Qt::black, 0));

        auto upper = [&](int c) { return QRect(colX(c), top, colX(c + 1) - colX(c), half); };
        auto lower = [&](int c) { return QRect(colX(c), top + half, colX(c + 1) - colX(c), rowHeight_ - half); };
        const int type = item.Type;
        const double alt = item.Alt, freq = item.Freq;
        text(upper(0), Qt::AlignCenter, courier12Bold_, idOf(item));
        text(lower(0).adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, arial6_, LogProperCase(nameOf(item)));
        text(upper(1), Qt::AlignCenter, arial12_, LogKindText(type));
        text(upper(2), Qt::AlignCenter, arial12_, LogAltText(alt));
        text(lower(3), Qt::AlignCenter, courier12_, LogFreqText(type, freq));
        if (departure) {
            // Upper and lower labels for columns 4 to 7, in that order.
            static const char* const labels[4][2] = {{"ACT", "REM"}, {"EST", "ACT"}, {"EST", "ACT"}, {"EST", "ACT"}};
            for (int c = 4; c < 8; ++c) {
                text(upper(c), Qt::AlignCenter, arial12_, labels[c - 4][0]);
                text(lower(c), Qt::AlignCenter, arial12_, labels[c - 4][1]);
            }
            // The departure has no leg, so none of the leg values follow.
            return;
        }
        const double heading = item.Heading, legDist = item.LegDist, speed = item.GroundSpeed,
                     fuel = item.LegFuel, legTime = item.LegTime;
        text(upper(3), Qt::AlignCenter, arial12_, FormatQ("%0.0f", heading));
        text(upper(4), Qt::AlignCenter, arial12_, FormatQ("%0.0f", legDist));
        // The lower half of the distance column holds, in bold, the distance still to go from the
        // start of this leg.
        text(lower(4), Qt::AlignCenter, arial12Bold_, FormatQ("%0.0f", remaining));
        text(upper(5), Qt::AlignCenter, arial12_, FormatQ("%0.0f", speed));
        text(upper(6), Qt::AlignCenter, arial12_, FormatQ("%0.0f", fuel));
        text(upper(7), Qt::AlignCenter, arial12_, LogTimeText(legTime));
    }

    void printFooter() {
        const QDateTime& t = when_;
        // The date is written month, day, year.
        const QString footer =
            FormatQ("Generated by %s on %0.2d-%0.2d-%0.4d at %0.2d:%0.2d:%0.2d", QString(ApplicationTitle()),
                    t.date().month(), t.date().day(), t.date().year(), t.time().hour(), t.time().minute(),
                    t.time().second());
        const int h = height(arial12Bold_, footer);
        // A footer that does not fit goes on a new page, which gets the title line but no log
        // header band.
        if (y_ + 5 + h > usableBottom_) startPage(false);
        text(QRect(left_, y_ + 5, right_ - left_, h), Qt::AlignHCenter | Qt::AlignTop, arial12Bold_, footer);
        y_ += 5 + h;
    }

    // Closest-navaid pages: widths of 1, 2, 1, 1, 1 sixths.
    int navX(int column) const {
        // Edges in sixths of the width: ICAO takes one, Name two, and Type, Freq and Range one
        // each.
        static const int edges[6] = {0, 1, 3, 4, 5, 6};
        return left_ + int(std::lround(edges[column] * (right_ - left_) / 6.0));
    }

    void startNavaidPage(const QString& title) {
        // The log band is left out; this page draws its own band with the navaid columns instead.
        startPage(false);
        const int h = height(arial12Bold_, title);
        text(QRect(left_, y_, right_ - left_, h), Qt::AlignHCenter | Qt::AlignTop, arial12Bold_, title);
        y_ += h + 10;
        const int top = y_;
        drawBandBackground(top);
        static const char* const headers[5] = {"ICAO", "Name", "Type", "Freq", "Range"};
        for (int c = 0; c < 5; ++c) {
            if (c > 0) canvas_.drawLine(navX(c), top, navX(c), top + bandHeight_);
            text(QRect(navX(c), top, navX(c + 1) - navX(c), bandHeight_), Qt::AlignCenter, times12_, headers[c]);
        }
        drawBandBar(top);
        y_ = top + bandHeight_;
    }

    void drawNavaidRow(const BglItem& b, int rowHeight) {
        const int type = b.Type;
        const double freq = b.Freq, range = b.Range;
        // Every navaid that is not ILS or VOR is labelled NDB, and only NDB frequencies get one
        // decimal; the ID is upper-cased and the name put in proper case.
        const QString cells[5] = {
            fieldText(b.Id, sizeof b.Id).trimmed().toUpper(),
            LogProperCase(fieldText(b.Name, sizeof b.Name).trimmed()),
            type == NAV_ILS ? "ILS" : type == NAV_VOR ? "VOR" : "NDB",
            FormatQ(type == NAV_NDB ? "%0.1f" : "%0.2f", freq),
            FormatQ("%0.0f", range),
        };
        canvas_.setPen(QPen(Qt::black, 0));
        canvas_.drawRect(QRect(left_, y_, right_ - left_, rowHeight));
        for (int c = 0; c < 5; ++c) {
            if (c > 0) canvas_.drawLine(navX(c), y_, navX(c), y_ + rowHeight);
            // Four pixels of padding on each side; only the name column is left-aligned.
            const QRect box(navX(c) + 4, y_, navX(c + 1) - navX(c) - 8, rowHeight);
            text(box, (c == 1 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, arial12_, cells[c]);
        }
    }

    QPagedPaintDevice& device_;
    QPainter& canvas_;
    const PrintFlightPlanOptions& options_;
    const std::vector<PlanItem>& items_;
    const QDateTime when_;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    int usableBottom_ = 0, y_ = 0, pageNumber_ = 0;
    int rowHeight_ = 0, bandHeight_ = 0;
    QFont arial12_, arial12Bold_, arial12BoldItalic_, arial8_, arial6_, courier12Bold_, courier12_, times12_;
};

}  // namespace

bool PrintPlanLog(QPagedPaintDevice& device, const PrintFlightPlanOptions& options, const QDateTime& when) {
    // A negative count is taken as an empty plan; the items are copied once so the job works on a
    // fixed list.
    std::vector<PlanItem> items(size_t(std::max(PlanGetCount(), 0)));
    for (size_t i = 0; i < items.size(); ++i) PlanGetItem(&items[i], int(i));
    // An empty plan prints nothing and reports failure before any painter is opened.
    if (items.empty()) return false;

    QPainter canvas;
    if (!canvas.begin(&device)) return false;
    LogJob job(device, canvas, options, items, when);
    // The painter is ended on this failure path as well before returning.
    if (!job.usable()) {
        canvas.end();
        return false;
    }
    job.printLog();
    if (options.printNavs) {
        // Closest navaids are listed for the departure and then the arrival; with a one-item plan
        // the same point is listed twice.
        job.printClosestNavaids(items.front());
        job.printClosestNavaids(items.back());
    }
    // The result of ending the painter is the return value, so a failure while finishing the
    // output counts as a failed print.
    return canvas.end();
}

bool PrintFlightPlanReport(QPrinter& printer, const PrintFlightPlanOptions& options) {
    // Only PDF output asks for a file; the printer's current file name is offered, or one in the
    // home directory when there is none.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        FileDialogOptions dlg;
        dlg.title = "Print flight plan to file";
        dlg.filter = "PDF Files (*.pdf)|*.pdf";
        dlg.defaultExt = "pdf";
        dlg.fileName = printer.outputFileName().isEmpty() ? QDir::home().filePath("KRV Flight Plan.pdf")
                                                          : printer.outputFileName();
        // A cancelled dialog returns false without an error message.
        if (!ChooseSaveFile(dlg)) return false;
        printer.setOutputFileName(dlg.fileName);
    }
    printer.setDocName("KRV Flight Plan");
    // When PrintWhole fails, the error names the PDF file or the printer, whichever was the
    // target.
    if (PrintWhole(printer, [&] { return PrintPlanLog(printer, options); })) return true;
    const QString where =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
    ShowError("Can't print the flight plan on " + where);
    return false;
}
