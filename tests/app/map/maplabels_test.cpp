// Label placement: where labels go, and the grid giving exactly the places of
// testing every rectangle.
#include "maplabels.h"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <random>

namespace {

// The placement rule written out plainly: every count walks every rectangle.
class ReferencePlacer {
public:
    std::vector<TRect> rects;

    int overlaps(const TRect& r) const {
        int n = 0;
        for (const TRect& q : rects)
            n += r.right >= q.left && q.right >= r.left && r.bottom >= q.top && q.bottom >= r.top;
        return n;
    }
    void place(int ax, int ay, bool rotational, TRect& rect) {
        if (overlaps(rect) == 0) {
            rects.push_back(rect);
            return;
        }
        double dist = std::hypot(double(rect.left - ax), double(rect.top - ay));
        const double angle0 = std::atan2(double(rect.top - ay), double(rect.left - ax));
        dist = std::max(dist, double(rect.bottom - rect.top));
        bool haveBest = false;
        int bestCount = 0;
        TRect best = rect;
        auto candidate = [&](double a, double r) {
            TRect c;
            c.left = ax + int(std::cos(a) * r);
            c.top = ay + int(std::sin(a) * r);
            c.right = c.left + (rect.right - rect.left);
            c.bottom = c.top + (rect.bottom - rect.top);
            const int n = overlaps(c);
            if (!haveBest || n < bestCount) {
                best = c;
                bestCount = n;
                haveBest = true;
            }
            return n == 0;
        };
        const double deg = std::numbers::pi / 180;
        bool done = false;
        if (rotational) {
            for (double a = 15; a <= 90 && !done; a += 7.5)
                done = candidate(angle0 + a * deg, dist) || candidate(angle0 - a * deg, dist);
        } else {
            for (double f = 1; f < 5 && !done; f *= 1.15)
                for (double a = -75; a < 0 && !done; a += 7.5) done = candidate(a * deg, f * dist);
        }
        rect = best;
        rects.push_back(rect);
    }
};

TRect labelAt(int left, int top, int w = 40, int h = 12) { return {left, top, left + w, top + h}; }

TEST(LabelPlacement, FreeLabelStaysWhereItIs) {
    for (bool indexed : {true, false}) {
        LabelPlacer p;
        p.SetIndexed(indexed);
        p.Reset(0, 0, 800, 600);
        p.AddLabelRect({100, 100, 101, 101});
        TRect r = labelAt(100, 104);
        p.idPlacement(100, 100, false, r);
        EXPECT_EQ(r, labelAt(100, 104));
        EXPECT_EQ(p.Count(), 2);
        // Touching counts as overlapping.
        EXPECT_EQ(p.OverLaps({140, 116, 150, 120}), 1);
        EXPECT_EQ(p.OverLaps({141, 117, 150, 120}), 0);
    }
}

TEST(LabelPlacement, CoveredLabelMovesUpRightAlongGrowingArcs) {
    for (bool indexed : {true, false}) {
        LabelPlacer p;
        p.SetIndexed(indexed);
        p.Reset(0, 0, 800, 600);
        const int ax = 400, ay = 300;
        // A label already sits on the default place.
        p.AddLabelRect(labelAt(ax, ay + 4));
        TRect r = labelAt(ax, ay + 4);
        p.idPlacement(ax, ay, false, r);
        EXPECT_EQ(p.OverLaps(r), 1);  // itself, now in the list
        EXPECT_GE(r.left, ax);
        EXPECT_LT(r.top, ay);
        const double dist0 = std::hypot(r.left - ax, r.top - ay);
        EXPECT_NEAR(dist0, 12, 1.5);  // the first arc: the label's height

        // Block the space up-right of the anchor up to 40 pixels away: the
        // next label must go further out, still up-right, and free.
        p.Reset(0, 0, 800, 600);
        p.AddLabelRect(labelAt(ax, ay + 4));
        p.AddLabelRect({ax - 5, ay - 40, ax + 40, ay + 3});
        r = labelAt(ax, ay + 4);
        p.idPlacement(ax, ay, false, r);
        const double dist1 = std::hypot(r.left - ax, r.top - ay);
        EXPECT_GT(dist1, dist0 * 1.15 * 1.15);
        EXPECT_GE(r.left, ax);
        EXPECT_LT(r.top, ay);
        p.Clear();
        p.AddLabelRect(labelAt(ax, ay + 4));
        p.AddLabelRect({ax - 5, ay - 40, ax + 40, ay + 3});
        EXPECT_EQ(p.OverLaps(r), 0);
    }
}

TEST(LabelPlacement, NoFreePlaceTakesTheLeastCoveredCandidate) {
    LabelPlacer p;
    p.Reset(0, 0, 800, 600);
    // Everything around is covered once; the default place twice.
    p.AddLabelRect({0, 0, 800, 600});
    p.AddLabelRect(labelAt(400, 304));
    TRect r = labelAt(400, 304);
    p.idPlacement(400, 300, false, r);
    ReferencePlacer ref;
    ref.rects = {{0, 0, 800, 600}, labelAt(400, 304)};
    TRect want = labelAt(400, 304);
    ref.place(400, 300, false, want);
    EXPECT_EQ(r, want);
    EXPECT_NE(r, labelAt(400, 304));
}

TEST(LabelPlacement, RotationalLabelTurnsAroundItsAnchorAtTheSameDistance) {
    LabelPlacer p;
    p.Reset(0, 0, 800, 600);
    const int tx = 300, ty = 300;
    const TRect start = labelAt(tx + 30, ty - 6);
    p.AddLabelRect(start);
    TRect r = start;
    p.idPlacement(tx, ty, true, r);
    EXPECT_NE(r, start);
    EXPECT_NEAR(std::hypot(r.left - tx, r.top - ty), std::hypot(30, 6), 1.5);
}

// The grid and the plain walk choose the same places as the rule written out,
// on crowded canvases with labels spilling over the edges, big rectangles,
// empty and inverted ones.
TEST(LabelPlacement, GridGivesThePlacesOfThePlainWalk) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const int w = 200 + int(rng() % 900), h = 150 + int(rng() % 700);
        const int count = 50 + int(rng() % 900);
        std::uniform_int_distribution<int> px(-60, w + 60), py(-60, h + 60), lw(0, 70), lh(0, 16);
        LabelPlacer grid, plain;
        plain.SetIndexed(false);
        grid.Reset(0, 0, w, h);
        plain.Reset(0, 0, w, h);
        ReferencePlacer ref;
        for (int i = 0; i < count; ++i) {
            const int ax = px(rng), ay = py(rng);
            const TRect symbol{ax, ay, ax + 1, ay + 1};
            if (rng() % 50 == 0) {  // now and then a huge or inverted one
                const TRect odd = rng() % 2 ? TRect{-500, -500, w + 500, h / 2} : TRect{ax + 30, ay + 30, ax, ay};
                grid.AddLabelRect(odd);
                plain.AddLabelRect(odd);
                ref.rects.push_back(odd);
            }
            grid.AddLabelRect(symbol);
            plain.AddLabelRect(symbol);
            ref.rects.push_back(symbol);
            const bool rotational = rng() % 4 == 0;
            TRect a = labelAt(ax + int(rng() % 7) - 3, ay + 4, lw(rng), lh(rng)), b = a, c = a;
            grid.idPlacement(ax, ay, rotational, a);
            plain.idPlacement(ax, ay, rotational, b);
            ref.place(ax, ay, rotational, c);
            ASSERT_EQ(a, c) << "seed " << seed << " label " << i;
            ASSERT_EQ(b, c) << "seed " << seed << " label " << i;
        }
        EXPECT_EQ(grid.Rects(), ref.rects);
        // Counts of arbitrary rectangles agree as well.
        for (int i = 0; i < 500; ++i) {
            const int x = px(rng), y = py(rng);
            const TRect q{x, y, x + lw(rng) * 3, y + lh(rng) * 3};
            ASSERT_EQ(grid.OverLaps(q), ref.overlaps(q));
        }
    }
}

TEST(LabelPlacement, LargeCanvasAndFarAwayRectangles) {
    LabelPlacer p;
    p.Reset(100, 50, 20000, 15000);  // a print job's canvas at an offset
    p.AddLabelRect({INT32_MIN, INT32_MIN, INT32_MIN + 5, INT32_MIN + 5});
    p.AddLabelRect({INT32_MAX - 5, 0, INT32_MAX, 10});
    EXPECT_EQ(p.OverLaps({INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}), 1);
    EXPECT_EQ(p.OverLaps({INT32_MAX, 10, INT32_MAX, 10}), 1);
    EXPECT_EQ(p.OverLaps({0, 0, 10, 10}), 0);
    TRect r{INT32_MAX - 5, 0, INT32_MAX, 10};
    p.idPlacement(INT32_MAX - 20, 5, false, r);  // no overflow far out
    EXPECT_EQ(p.Count(), 3);
    p.Clear();
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(p.OverLaps({INT32_MAX - 5, 0, INT32_MAX, 10}), 0);
}

}  // namespace
