// Symbols merged per pixel: the masks and bounds they rest on, and whole
// paints of a crowded generated database with merging on and off, which must
// give the same pixels at every zoom level in both projections. With
// KRV_SCREENSHOTS set, both pictures of every compared paint are saved there.
#include "maptest.h"
#include "navitems.h"

#include "layerdraw.h"
#include "pixelmerge.h"

#include <QDir>
#include <QFont>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using maptest::setView;
using namespace maplayer;

namespace {

class PixelMerge : public testing::Test {
protected:
    void SetUp() override { maptest::needApp(); }
};

// ---- the mask ------------------------------------------------------------------

TEST_F(PixelMerge, MaskAgreesWithAPlainGrid) {
    // Not aligned to 64 columns, partly left of zero.
    const QRect region(-37, 5, 203, 41);
    PixelMask mask;
    mask.Reset(region);
    std::vector<char> plain(size_t(region.width() * region.height()), 0);
    auto at = [&](int x, int y) -> char& {
        return plain[size_t((y - region.top()) * region.width() + x - region.left())];
    };
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> px(region.left() - 20, region.right() + 20),
        py(region.top() - 8, region.bottom() + 8), size(-3, 90), hsize(-2, 12);
    auto randomRect = [&] { return QRect(px(rng), py(rng), size(rng), hsize(rng)); };
    auto plainAllSet = [&](const QRect& r) {
        for (int y = r.top(); y < r.top() + r.height(); ++y)
            for (int x = r.left(); x < r.left() + r.width(); ++x)
                if (region.contains(x, y) && !at(x, y)) return false;
        return true;
    };
    int full = 0, partial = 0;
    for (int round = 0; round < 400; ++round) {
        if (round % 3 == 0) {
            const QRect r = randomRect();
            mask.SetRect(r);
            for (int y = r.top(); y < r.top() + r.height(); ++y)
                for (int x = r.left(); x < r.left() + r.width(); ++x)
                    if (region.contains(x, y)) at(x, y) = 1;
        } else if (round % 3 == 1) {
            const int x = px(rng), y = py(rng);
            const bool wasClear = !region.contains(x, y) || !at(x, y);
            EXPECT_EQ(mask.Claim(x, y), wasClear) << x << "," << y;
            if (region.contains(x, y)) at(x, y) = 1;
        }
        const QRect q = randomRect();
        const bool want = plainAllSet(q);
        (want ? full : partial) += 1;
        ASSERT_EQ(mask.AllSet(q), want) << q.x() << "," << q.y() << " " << q.width() << "x" << q.height();
    }
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ASSERT_EQ(mask.Test(x, y), bool(at(x, y))) << x << "," << y;
    // Both answers were asked for many times.
    EXPECT_GT(full, 40);
    EXPECT_GT(partial, 40);
    // Outside the region nothing is seen: always set, always free to draw.
    EXPECT_TRUE(mask.AllSet(QRect(region.right() + 1, region.top(), 30, 30)));
    EXPECT_TRUE(mask.Claim(region.left() - 1, region.top()));
    EXPECT_TRUE(mask.Claim(region.left() - 1, region.top()));
}

// The column cover answers as the plain grid: every pixel of the columns
// and the fixed number of rows set, pixels outside the region not seen;
// queries reach over every edge (above the top, below the bottom, beside).
TEST_F(PixelMerge, ColumnCoverAgreesWithAPlainGrid) {
    const QRect region(-37, 5, 203, 61);
    for (int32_t height : {1, 7, 23}) {
        SCOPED_TRACE(height);
        ColumnCover cover;
        ASSERT_TRUE(cover.Reset(region, height));
        std::vector<char> plain(size_t(region.width() * region.height()), 0);
        auto at = [&](int x, int y) -> char& {
            return plain[size_t((y - region.top()) * region.width() + x - region.left())];
        };
        std::mt19937 rng(uint32_t(17 + height));
        std::uniform_int_distribution<int> px(region.left() - 20, region.right() + 20),
            py(region.top() - 30, region.bottom() + 8), size(-3, 70), hsize(-2, 20), wide(0, 90);
        auto plainCovered = [&](int x0, int x1, int y) {
            for (int yy = y; yy < y + height; ++yy)
                for (int x = x0; x <= x1; ++x)
                    if (region.contains(x, yy) && !at(x, yy)) return false;
            return true;
        };
        int full = 0, partial = 0;
        for (int round = 0; round < 600; ++round) {
            if (round % 2 == 0) {
                const QRect r(px(rng), py(rng), size(rng), hsize(rng));
                cover.SetRect(r);
                for (int y = r.top(); y < r.top() + r.height(); ++y)
                    for (int x = r.left(); x < r.left() + r.width(); ++x)
                        if (region.contains(x, y)) at(x, y) = 1;
            }
            const int x0 = px(rng), x1 = x0 + wide(rng), y = py(rng);
            const bool want = plainCovered(x0, x1, y);
            (want ? full : partial) += 1;
            ASSERT_EQ(cover.Covered(x0, x1, y), want) << x0 << ".." << x1 << " from " << y << " round " << round;
        }
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                ASSERT_EQ(cover.Test(x, y), bool(at(x, y))) << x << "," << y;
        EXPECT_GT(full, 40);
        EXPECT_GT(partial, 40);
    }
    ColumnCover cover;
    EXPECT_FALSE(cover.Reset(region, 0));
    EXPECT_FALSE(cover.Reset(region, 251));
}

// ---- the label bounds ------------------------------------------------------------

TEST(PixelMergeBounds, FixedTwoCharsIsAtLeastWhatPrintfWrites) {
    const double values[] = {0,      0.004,  -0.004, 9.994,  9.995,   99.999, 108.0, 117.95, -117.95, 350,
                             1750.5, 999.995, 1e6,   -1e15,  1.5e300, 1e-300, NAN,   INFINITY, -INFINITY};
    for (double v : values) {
        for (int width : {0, 6}) {
            char buf[400];
            const int n =
                width ? std::snprintf(buf, sizeof buf, "%6.2f", v) : std::snprintf(buf, sizeof buf, "%.2f", v);
            const int bound = FixedTwoChars(v, width);
            EXPECT_GE(bound, n) << buf;
            EXPECT_LE(bound, n + 2) << buf;  // close enough to be useful
        }
    }
}

// Every pixel a text written with TextOut changes lies within the reach the
// font's metrics give from its characters' advances, which lies within the
// reach from its length alone, and its cell is no wider than either bound: in every
// face style, whatever font the machine resolves the family to. The reach
// measured from the text's own pixels holds them too.
TEST_F(PixelMerge, LabelReachHoldsTheInkOfEveryText) {
    QString latin;
    for (int c = 33; c < 256; ++c) latin += QChar(c);
    QStringList texts = {"N0001 (112.50)", "WWWWW (1750.50)", "MM", "jjjj", "Atis", "ÅÉÎÕÜ", "|{}[]@%"};
    for (int at = 0; at < latin.size(); at += 12) texts << latin.mid(at, 12);
    struct Style {
        int size;
        bool bold, italic, underline;
    } styles[] = {{8, false, false, false}, {8, true, true, true}, {14, false, true, false}, {20, true, false, true}};
    for (const Style& st : styles) {
        QFont font("Arial");
        font.setPointSize(st.size);
        font.setBold(st.bold);
        font.setItalic(st.italic);
        font.setUnderline(st.underline);
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString() + " size " + std::to_string(st.size));
            QImage img = maptest::blankImage(700, 200, Qt::white);
            QPainter p(&img);
            p.setFont(font);
            const LabelInk& ink = LabelInk::Of(p);
            TextOut(p, 100, 60, text, clBlack, TColor(0x00FFFF));  // on yellow
            const QSize cell = TextSize(p, text);
            const QRect reach = ink.Reach(100, 60, int32_t(text.size()));
            const QRect textReach = ink.Reach(100, 60, text);
            const QRect measured = MeasuredTextReach(p, text).translated(100, 60);
            p.end();
            EXPECT_LE(cell.width(), ink.Width(int32_t(text.size())));
            EXPECT_LE(cell.width(), ink.TextWidth(text));
            EXPECT_LE(ink.TextWidth(text), ink.Width(int32_t(text.size())));
            EXPECT_TRUE(reach.contains(textReach));
            EXPECT_EQ(cell.height(), ink.height);
            int changed = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) != QColor(Qt::white).rgb()) {
                        ++changed;
                        ASSERT_TRUE(textReach.contains(x, y)) << x << "," << y;
                        ASSERT_TRUE(measured.contains(x, y)) << x << "," << y;
                    }
            EXPECT_GE(changed, cell.width() * cell.height());
        }
    }
}

// The width bound taken from a record's bytes (kept per record by the
// culling index) is never narrower than the advance bound of the label the
// layers write: odd identifiers (blanks, high Latin-1 bytes, a full field
// without NUL) and odd frequencies, in plain and wide faces.
TEST_F(PixelMerge, RecordWidthBoundHoldsTheLabelsOfTheLayers) {
    const char* ids[] = {"", "A", "N0001", "WWWWWW", "M M  ", "\xC6\xC5\xD8", "  ", "|@%{}"};
    const double freqs[] = {0, -0.004, 112.5, -117.95, 350, 1750.5, 9.995, 1e9, NAN, INFINITY, -INFINITY};
    for (int size : {8, 20}) {
        QFont font("Arial");
        font.setPointSize(size);
        font.setBold(size > 10);
        QImage img = maptest::blankImage(10, 10, Qt::white);
        QPainter p(&img);
        p.setFont(font);
        const LabelInk& ink = LabelInk::Of(p);
        for (const char* idText : ids)
            for (double freq : freqs) {
                BglItem item = krvtest::navaid(NAV_VOR, "", 0, 0);
                std::memcpy(item.Id, idText, std::min(std::strlen(idText), sizeof item.Id));
                if (std::strlen(idText) >= sizeof item.Id) std::memcpy(item.Id, idText, sizeof item.Id);
                item.Freq = freq;
                const QString id = FieldText(item.Id);
                const QString vorFreq = Fmt("%.2f", freq), ndbFreq = Fmt("%6.2f", freq);
                struct Case {
                    bool ids, freqs;
                    int field;
                    QString text;
                } cases[] = {{true, true, 0, id + " (" + vorFreq + ")"}, {true, false, 0, id},
                             {false, true, 0, vorFreq},                    {true, true, 6, Fmt("%s (%6.2f)", id, freq)},
                             {false, true, 6, ndbFreq}};
                for (const Case& c : cases) {
                    SCOPED_TRACE(c.text.toStdString());
                    EXPECT_GE(LabelWidthBound(ink, c.ids, c.freqs, c.field, item), ink.TextWidth(c.text));
                    EXPECT_GE(LabelWidthBound(ink, c.ids, c.freqs, c.field, item), TextSize(p, c.text).width());
                }
            }
    }
}

// A short line drawn anywhere on a clipped canvas sets exactly its stamp.
TEST_F(PixelMerge, LineStampsAreThePixelsOfTheLines) {
    for (Qt::PenCapStyle cap : {Qt::SquareCap, Qt::FlatCap, Qt::RoundCap}) {
        const QPen pen(Qt::blue, 1, Qt::SolidLine, cap);
        LineStamps stamps;
        ASSERT_TRUE(stamps.Prepare(pen));
        EXPECT_FALSE(LineStamps().Prepare(QPen(Qt::blue, 1, Qt::DashLine)));
        EXPECT_FALSE(LineStamps().Prepare(QPen(Qt::blue, 3)));
        EXPECT_EQ(stamps.Stamp(LineStamps::kReach + 1, 0), nullptr);
        std::mt19937 rng{unsigned(cap)};
        std::uniform_int_distribution<int> pos(10, 60);
        for (int dy = -LineStamps::kReach; dy <= LineStamps::kReach; ++dy)
            for (int dx = -LineStamps::kReach; dx <= LineStamps::kReach; ++dx) {
                const int x = pos(rng), y = pos(rng);
                QImage img = maptest::blankImage(80, 80, Qt::white);
                {
                    QPainter p(&img);
                    p.setClipRect(QRect(2, 3, 75, 74));
                    p.setPen(pen);
                    p.drawLine(x, y, x + dx, y + dy);
                }
                const std::vector<QPoint>* stamp = stamps.Stamp(dx, dy);
                ASSERT_NE(stamp, nullptr);
                QImage want = maptest::blankImage(80, 80, Qt::white);
                for (const QPoint& o : *stamp) want.setPixelColor(x + o.x(), y + o.y(), Qt::blue);
                EXPECT_EQ(img, want) << dx << "," << dy << " cap " << int(cap);
            }
    }
}

// ---- whole paints ------------------------------------------------------------------

const int kKinds[] = {NAV_NDB, NAV_VOR, NAV_APT, NAV_FIX, NAV_ILS, NAV_ATIS,
                      NAV_IM,  NAV_MM,  NAV_OM,  NAV_RWY, NAV_JRT, NAV_VAWY};

// A record of KIND at (LAT, LON) with texts, frequency, variation, course and
// extent drawn from RNG (so neighbours differ in their symbols and labels).
BglItem record(int kind, double lat, double lon, int n, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    char id[8], name[32];
    std::snprintf(id, sizeof id, "%c%03d", 'A' + n % 26, n % 1000);
    std::snprintf(name, sizeof name, "PLACE %d", n);
    BglItem b = krvtest::navaid(kind, id, lat, lon, name);
    b.Freq = kind == NAV_NDB ? 190 + std::floor(u(rng) * 1560) + (n % 2) * 0.5 : 108 + std::floor(u(rng) * 2000) / 200;
    if (n % 97 == 0) b.Freq = -b.Freq;  // odd data draws too
    b.MagDev = u(rng) * 40 - 20;
    b.Course = u(rng) * 360;
    b.Range = 20 + u(rng) * 100;
    if (kind == NAV_RWY) {
        b.Freq = n % 5;  // surface, one code without a colour
        b.Range = 2000 + u(rng) * 10000;
        b.MagDev = 60 + u(rng) * 150;
    } else if (kind == NAV_JRT || kind == NAV_VAWY) {
        b.Course = std::clamp(lat + u(rng) - 0.5, -90.0, 90.0);
        b.Range = std::clamp(lon + u(rng) - 0.5, -180.0, 180.0);
    }
    return b;
}

// The world at large, a crowded city around (47.5, 8.5), and piles of
// records at the very same points.
std::vector<BglItem> crowdedDatabase() {
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180), near(-1, 1);
    std::vector<BglItem> items;
    int n = 0;
    for (int i = 0; i < 4800; ++i, ++n) items.push_back(record(kKinds[n % 12], lat(rng), lon(rng), n, rng));
    for (int i = 0; i < 1200; ++i, ++n) {
        const double spread = i % 2 ? 0.3 : 0.02;
        items.push_back(record(kKinds[n % 12], 47.5 + near(rng) * spread, 8.5 + near(rng) * spread * 1.4, n, rng));
    }
    for (int pile = 0; pile < 6; ++pile)
        for (int i = 0; i < 24; ++i, ++n)
            items.push_back(record(kKinds[(pile + i) % 12], 47.5 + 0.004 * pile, 8.5 - 0.005 * pile, n, rng));
    return items;
}

QImage paintScene(MapScene& s, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    PaintTarget t;
    t.width = w;
    t.height = h;
    DrawMapPaint(s, p, t);
    return img;
}

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TEST_F(PixelMerge, CrowdedDatabasePaintsTheSamePixelsAtEveryLevel) {
    maptest::loadDatabase(crowdedDatabase());
    const char* shots = std::getenv("KRV_SCREENSHOTS");
    struct Labels {
        const char* name;
        bool ids, freqs, large;
        int levels;  // compare levels 1..LEVELS
    } labelCases[] = {{"idfreq", true, true, false, MapView::MaxZoomLevel},
                      {"plain", false, false, false, 9},
                      {"ids-large", true, false, true, 7},
                      {"freqs", false, true, false, 7}};
    int64_t mergedAtLevel1 = 0, mergedBeyond = 0;
    for (const Labels& lc : labelCases)
        for (bool flat : {true, false})
            for (int zoom = 1; zoom <= lc.levels; ++zoom) {
                const std::string name = std::string(lc.name) + (flat ? "-flat-" : "-round-") + std::to_string(zoom);
                SCOPED_TRACE(name);
                MapScene on, off;
                off.MergeSymbols = false;
                for (MapScene* s : {&on, &off}) {
                    s->FirstPaint = false;
                    MapToggles& t = s->toggles;
                    t.ShowVor = t.ShowNdb = t.ShowAirports = t.ShowFixes = t.ShowIls = t.ShowAtis = true;
                    t.ShowIm = t.ShowMm = t.ShowOm = t.ShowZones = t.ShowJRoutes = t.ShowVAwys = true;
                    t.ShowIds = lc.ids;
                    t.ShowFreqs = lc.freqs;
                    s->view.LargeSymbols = lc.large;
                    setView(s->view, flat, 400, 300, zoom, 47.5, 8.5);
                }
                const QImage want = paintScene(off, 400, 300);
                const QImage got = paintScene(on, 400, 300);
                if (shots) {
                    want.save(QDir(shots).filePath(QString("merge-%1-off.png").arg(name.c_str())));
                    got.save(QDir(shots).filePath(QString("merge-%1-on.png").arg(name.c_str())));
                }
                EXPECT_EQ(off.MergedRecords, 0);
                EXPECT_EQ(differingPixels(got, want), 0);
                (zoom == 1 ? mergedAtLevel1 : mergedBeyond) += on.MergedRecords;
                if (zoom == 1) {
                    // The city and the piles fall on a handful of pixels.
                    EXPECT_GT(on.MergedRecords, 600);
                }
            }
    EXPECT_GT(mergedAtLevel1, 8 * 600);
    EXPECT_GT(mergedBeyond, 1000);
}

// The label width bounds kept per record follow what they depend on: the
// toggles and the records (changed through the engine between paints of the
// same scene). A bound kept from before would leave out records whose wider
// labels show.
TEST_F(PixelMerge, KeptLabelBoundsFollowTheTogglesAndTheRecords) {
    maptest::loadDatabase(crowdedDatabase());
    MapScene on, off;
    off.MergeSymbols = false;
    for (MapScene* s : {&on, &off}) {
        s->FirstPaint = false;
        s->toggles.ShowVor = s->toggles.ShowNdb = true;
        setView(s->view, true, 400, 300, 1, 47.5, 8.5);
    }
    auto compare = [&](const char* step, bool ids, bool freqs) {
        SCOPED_TRACE(step);
        for (MapScene* s : {&on, &off}) {
            s->toggles.ShowIds = ids;
            s->toggles.ShowFreqs = freqs;
            s->MergedRecords = 0;
        }
        const QImage want = paintScene(off, 400, 300);
        const QImage got = paintScene(on, 400, 300);
        EXPECT_EQ(differingPixels(got, want), 0);
        EXPECT_GT(on.MergedRecords, 0);
    };
    // Narrow labels first, so that a bound kept from them would be too
    // narrow for the next.
    compare("identifiers", true, false);
    compare("ids and frequencies", true, true);
    compare("frequencies", false, true);
    compare("identifiers again", true, false);
    // Every VOR and NDB gets a wide identifier and a long frequency.
    const BglItem* items = GetNavDatabasePtr();
    for (int i = 0; i < GetBglItemsCount(); ++i) {
        BglItem b = items[i];
        const int16_t type = b.Type;
        if (type != NAV_VOR && type != NAV_NDB) continue;
        std::memcpy(b.Id, "WWWWW", 6);
        b.Freq = 11750.25;
        SetBglItem(&b, i);
    }
    compare("wider labels", true, true);
}

// Merging paints nothing differently where it does not apply: a canvas with
// a transform draws every record.
TEST_F(PixelMerge, TransformedCanvasDrawsEveryRecord) {
    maptest::loadDatabase(crowdedDatabase());
    MapScene s;
    s.FirstPaint = false;
    s.toggles.ShowVor = s.toggles.ShowFixes = s.toggles.ShowIds = true;
    setView(s.view, true, 480, 360, 1, 47.5, 8.5);
    QImage img(960, 720, QImage::Format_RGB32);
    QPainter p(&img);
    p.scale(2, 2);
    PaintTarget t;
    t.width = 480;
    t.height = 360;
    DrawMapPaint(s, p, t);
    EXPECT_EQ(s.MergedRecords, 0);
    p.resetTransform();
    DrawMapPaint(s, p, t);
    EXPECT_GT(s.MergedRecords, 100);
}

}  // namespace
