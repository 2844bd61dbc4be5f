// The device context's drawing rules, checked pixel by pixel on an image.
#include "platform/gui/device_context.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr ColorRef white = rgb(255, 255, 255);
constexpr ColorRef black = rgb(0, 0, 0);

QImage blank(int w = 100, int h = 100) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

ColorRef at(const QImage& img, int x, int y) {
    QRgb p = img.pixel(x, y);
    return rgb(qRed(p), qGreen(p), qBlue(p));
}

// How many pixels of a colour lie inside a box (right and bottom outside).
int count(const QImage& img, ColorRef c, int l = 0, int t = 0, int r = -1, int b = -1) {
    if (r < 0)
        r = img.width();
    if (b < 0)
        b = img.height();
    int n = 0;
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            n += at(img, x, y) == c;
    return n;
}

TEST(DeviceContextLines, LineToDrawsFromTheCurrentPositionButNotTheEndPoint) {
    struct Case {
        int x1, y1, x2, y2;
        int pixels; // black pixels drawn
    };
    const std::vector<Case> cases = {
        {10, 10, 20, 10, 10}, // right
        {20, 12, 10, 12, 10}, // left
        {30, 10, 30, 25, 15}, // down
        {32, 25, 32, 10, 15}, // up
        {40, 40, 50, 50, 10}, // diagonal
        {60, 60, 60, 60, 0},  // nothing
    };
    for (const Case& c : cases) {
        QImage img = blank();
        {
            DeviceContext dc(img);
            dc.move_to(c.x1, c.y1);
            dc.line_to(c.x2, c.y2);
        }
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        EXPECT_EQ(count(img, black), c.pixels);
        EXPECT_EQ(at(img, c.x2, c.y2), white) << "end point drawn";
        if (c.pixels > 0) {
            EXPECT_EQ(at(img, c.x1, c.y1), black) << "start point missing";
        }
    }
}

TEST(DeviceContextLines, ConnectedLinesLeaveNoGapAtTheCorner) {
    // The tree map's corner piece: down, then right.
    QImage img = blank();
    {
        DeviceContext dc(img);
        dc.move_to(5, 0);
        dc.line_to(5, 8);
        dc.line_to(13, 8);
    }
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(at(img, 5, y), black) << y;
    for (int x = 5; x < 13; ++x)
        EXPECT_EQ(at(img, x, 8), black) << x;
    EXPECT_EQ(at(img, 13, 8), white);
    EXPECT_EQ(count(img, black), 16);
}

TEST(DeviceContextShapes, RectangleOutlinesInsideItsRightAndBottomEdges) {
    QImage img = blank();
    {
        DeviceContext dc(img);
        Brush old = dc.select_object(Brush::solid(rgb(255, 0, 0)));
        dc.rectangle(10, 20, 30, 25); // x 10..29, y 20..24
        dc.select_object(old);
    }
    for (int x = 10; x < 30; ++x) {
        EXPECT_EQ(at(img, x, 20), black) << x;
        EXPECT_EQ(at(img, x, 24), black) << x;
        EXPECT_EQ(at(img, x, 25), white) << x;
    }
    EXPECT_EQ(at(img, 29, 22), black);
    EXPECT_EQ(at(img, 30, 22), white);
    EXPECT_EQ(at(img, 9, 22), white);
    EXPECT_EQ(count(img, rgb(255, 0, 0)), 18 * 3);
}

TEST(DeviceContextShapes, FillRectCoversExactlyItsRectangle) {
    QImage img = blank();
    {
        DeviceContext dc(img);
        dc.fill_rect({3, 4, 13, 6}, Brush::solid(palette_index(4)));
    }
    EXPECT_EQ(count(img, rgb(0, 0, 128)), 20);
    EXPECT_EQ(at(img, 3, 4), rgb(0, 0, 128));
    EXPECT_EQ(at(img, 12, 5), rgb(0, 0, 128));
    EXPECT_EQ(at(img, 13, 5), white);
}

TEST(DeviceContextShapes, PieRunsCounterClockwiseFromTheFirstRayToTheSecond) {
    // The box (0, 0)-(100, 100) has its centre at (50, 50). From the ray at 0 degrees (three
    // o'clock) to the ray at 90 degrees (twelve o'clock): the upper right quarter.
    QImage img = blank();
    {
        DeviceContext dc(img);
        dc.select_object(Brush::stock(BLACK_BRUSH));
        dc.pie(0, 0, 100, 100, 100, 50, 50, 0);
    }
    EXPECT_EQ(at(img, 75, 25), black);
    EXPECT_EQ(at(img, 25, 25), white);
    EXPECT_EQ(at(img, 25, 75), white);
    EXPECT_EQ(at(img, 75, 75), white);
    EXPECT_EQ(count(img, black, 0, 0, 48, 100), 0);
    EXPECT_EQ(count(img, black, 0, 53, 100, 100), 0);

    // The same rays the other way round: three quarters, all but the upper right.
    QImage rest = blank();
    {
        DeviceContext dc(rest);
        dc.select_object(Brush::stock(BLACK_BRUSH));
        dc.pie(0, 0, 100, 100, 50, 0, 100, 50);
    }
    EXPECT_EQ(at(rest, 75, 25), white);
    EXPECT_EQ(at(rest, 25, 25), black);
    EXPECT_EQ(at(rest, 25, 75), black);
    EXPECT_EQ(at(rest, 75, 75), black);
}

TEST(DeviceContextShapes, PieAnglesFollowTheBoxNotTheCircle) {
    // On a wide box a ray through the corner (200, 0) of (0, 0)-(200, 100) is the diagonal of
    // the box: 45 degrees on the ellipse's parameter. A pie from 0 to that ray fills the
    // point just below the diagonal and not the one just above it.
    QImage img = blank(200, 100);
    {
        DeviceContext dc(img);
        dc.select_object(Brush::stock(BLACK_BRUSH));
        dc.pie(0, 0, 200, 100, 200, 50, 200, 0);
    }
    EXPECT_EQ(at(img, 150, 30), black); // below the diagonal (y 25 at x 150)
    EXPECT_EQ(at(img, 140, 15), white); // above it
    EXPECT_EQ(at(img, 150, 60), white); // below the centre line
}

// A chord whose two points coincide: the whole ellipse in the box, the gauge's hub.
QImage whole_ellipse(int l, int t, int r, int b) {
    QImage img = blank();
    {
        DeviceContext dc(img);
        dc.select_object(Brush::stock(BLACK_BRUSH));
        dc.chord(l, t, r, b, 5, 5, 5, 5);
    }
    return img;
}

TEST(DeviceContextShapes, EllipseStaysInsideItsBox) {
    QImage img = whole_ellipse(10, 10, 50, 30);
    EXPECT_EQ(count(img, black, 0, 0, 100, 10), 0);
    EXPECT_EQ(count(img, black, 50, 0, 100, 100), 0);
    EXPECT_EQ(count(img, black, 0, 30, 100, 100), 0);
    EXPECT_EQ(count(img, black, 0, 0, 10, 100), 0);
    // It reaches every edge of the box.
    EXPECT_GT(count(img, black, 10, 10, 11, 30), 0);
    EXPECT_GT(count(img, black, 49, 10, 50, 30), 0);
    EXPECT_GT(count(img, black, 10, 10, 50, 11), 0);
    EXPECT_GT(count(img, black, 10, 29, 50, 30), 0);
    EXPECT_EQ(at(img, 30, 20), black);
}

TEST(DeviceContextShapes, ChordWithCoincidingPointsIsTheWholeEllipse) {
    struct Case {
        int l, t, r, b;
    };
    // The gauge's hub, and a wide box.
    for (const Case c : {Case{71, 92, 79, 100}, Case{10, 10, 50, 30}}) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
        QImage img = whole_ellipse(c.l, c.t, c.r, c.b);
        // Its four quarters hold the same ink, and the centre is filled.
        const int mx = (c.l + c.r) / 2, my = (c.t + c.b) / 2;
        const int quarter = count(img, black, c.l, c.t, mx, my);
        EXPECT_GT(quarter, 0);
        EXPECT_EQ(count(img, black, mx, c.t, c.r, my), quarter);
        EXPECT_EQ(count(img, black, c.l, my, mx, c.b), quarter);
        EXPECT_EQ(count(img, black, mx, my, c.r, c.b), quarter);
        EXPECT_EQ(count(img, black), 4 * quarter);
        EXPECT_EQ(at(img, mx, my), black);
    }
}

TEST(DeviceContextShapes, ChordCutsAlongTheLineBetweenItsPoints) {
    // From three o'clock to nine o'clock counter-clockwise: the upper half.
    QImage img = blank();
    {
        DeviceContext dc(img);
        dc.select_object(Brush::stock(BLACK_BRUSH));
        dc.chord(0, 0, 100, 100, 100, 50, 0, 50);
    }
    EXPECT_EQ(at(img, 50, 20), black);
    EXPECT_EQ(at(img, 50, 80), white);
}

TEST(DeviceContextText, TextSitsAtItsTopLeftOnAnOpaqueBackground) {
    QImage img = blank();
    img.fill(Qt::red);
    TextMetrics tm;
    Size extent;
    {
        DeviceContext dc(img);
        tm = dc.get_text_metrics();
        extent = dc.get_text_extent("Hi");
        dc.text_out(10, 20, "Hi");
    }
    // The cells are white, the glyphs black, and nothing lands outside the cells.
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            bool inside = x >= 10 && x < 10 + extent.cx && y >= 20 && y < 20 + tm.tmHeight;
            ColorRef c = at(img, x, y);
            if (!inside) {
                ASSERT_EQ(c, rgb(255, 0, 0)) << x << "," << y;
            } else {
                ASSERT_TRUE(c == white || c == black) << x << "," << y;
            }
            ink += inside && c == black;
        }
    EXPECT_GT(ink, 10);
    // "H" has its stem in the first columns of the cell, from the top of the capitals on.
    EXPECT_EQ(count(img, black, 10, 20, 13, 20 + tm.tmAscent),
              count(img, black, 10, 20, 13, 20 + tm.tmHeight));
    EXPECT_GT(count(img, black, 10, 20, 13, 20 + tm.tmAscent), 0);
    EXPECT_EQ(extent.cy, tm.tmHeight);
}

TEST(DeviceContextText, TransparentTextLeavesTheBackgroundAndColoursFollowTheContext) {
    QImage img = blank();
    img.fill(Qt::red);
    {
        DeviceContext dc(img);
        EXPECT_EQ(dc.set_bk_mode(TRANSPARENT), OPAQUE);
        EXPECT_EQ(dc.set_text_color(rgb(0, 0, 255)), black);
        dc.text_out(0, 0, "W");
    }
    EXPECT_EQ(count(img, white), 0);
    EXPECT_GT(count(img, rgb(0, 0, 255)), 5);

    QImage grey = blank();
    {
        DeviceContext dc(grey);
        EXPECT_EQ(dc.set_bk_color(rgb(120, 120, 120)), white);
        dc.set_text_color(white);
        dc.text_out(1, 1, " ");
    }
    EXPECT_EQ(count(grey, rgb(120, 120, 120)), 4 * DeviceContext(grey).get_text_metrics().tmHeight);
}

TEST(DeviceContextText, SystemFontGivesTheColumnWidthsOfPaddedNumbers) {
    QImage img = blank();
    DeviceContext dc(img);
    EXPECT_EQ(dc.get_text_extent("0").cx, 8);
    EXPECT_EQ(dc.get_text_extent(" ").cx, 4);
    EXPECT_EQ(dc.get_text_extent("0123456789").cx, 80);
    // Text advances character by character: no kerning pair or ligature changes a width.
    EXPECT_EQ(dc.get_text_extent("AV").cx, dc.get_text_extent("A").cx + dc.get_text_extent("V").cx);
    EXPECT_EQ(dc.get_text_extent("fi").cx, dc.get_text_extent("f").cx + dc.get_text_extent("i").cx);
    // A padded number is as wide as the same count of digits, whatever the digits.
    EXPECT_EQ(dc.get_text_extent("  1,234").cx, dc.get_text_extent("  9,876").cx);
    EXPECT_EQ(dc.get_text_extent("  12").cx, dc.get_text_extent("1234").cx - 8);
    TextMetrics tm = dc.get_text_metrics();
    EXPECT_LE(tm.tmHeight, 15); // rows of 15 pixels do not overlap
    EXPECT_GE(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(dc.get_device_caps(LOGPIXELSY), 96);
}

TEST(DeviceContextText, LogFontHeightsAndFacesMapOntoTheMachinesFonts) {
    QImage img = blank();
    DeviceContext dc(img);
    LogFont lf;
    lf.height = -9; // 7 points at 96 dots per inch
    lf.weight = FW_MEDIUM;
    lf.pitch_and_family = VARIABLE_PITCH;
    lf.face_name = "Arial";
    Font bar = Font::from_logfont(lf);
    Font old = dc.select_object(bar);
    TextMetrics small = dc.get_text_metrics();
    EXPECT_EQ(small.tmHeight - small.tmInternalLeading, 9);
    EXPECT_LT(dc.get_text_extent("ROOT").cx, 36);
    EXPECT_EQ(dc.select_object(old).logfont().face_name, "Arial");

    LogFont mono;
    mono.face_name = "Courier New";
    mono.height = 20; // cell height
    dc.select_object(Font::from_logfont(mono));
    TextMetrics m = dc.get_text_metrics();
    EXPECT_NEAR(m.tmHeight, 20, 1);
    EXPECT_EQ(dc.get_text_extent("iiii").cx, dc.get_text_extent("MMMM").cx);
}

TEST(DeviceContextObjects, SelectingGivesBackThePreviousObject) {
    QImage img = blank();
    DeviceContext dc(img);
    Brush red = Brush::solid(rgb(255, 0, 0));
    Brush first = dc.select_object(red);
    EXPECT_EQ(first.color(), white); // the default white brush
    EXPECT_EQ(dc.select_object(first).color(), rgb(255, 0, 0));
    EXPECT_EQ(dc.current_brush().color(), white);
    EXPECT_EQ(dc.set_map_mode(MM_TEXT), MM_TEXT);
}

TEST(DeviceContextObjects, PaletteIndexesNameTheDefaultPalette) {
    // The drive list's colours: dark blue text on dark green, yellow for the others.
    EXPECT_EQ(resolve_color(palette_index(2)), rgb(0, 128, 0));
    EXPECT_EQ(resolve_color(palette_index(4)), rgb(0, 0, 128));
    EXPECT_EQ(resolve_color(palette_index(15)), rgb(255, 255, 0));
    EXPECT_EQ(resolve_color(palette_index(19)), rgb(255, 255, 255));
    EXPECT_EQ(resolve_color(palette_index(20)), rgb(0, 0, 0));
    EXPECT_EQ(resolve_color(rgb(1, 2, 3)), rgb(1, 2, 3));
}

TEST(DeviceContextOrigin, ViewportOriginMovesTheDrawing) {
    QImage img = blank();
    {
        DeviceContext dc(img);
        EXPECT_EQ(dc.set_viewport_org(-16, 5), (Point{0, 0}));
        dc.fill_rect({20, 0, 21, 1}, Brush::stock(BLACK_BRUSH));
        EXPECT_EQ(dc.set_viewport_org(-15, 5), (Point{-16, 5}));
        EXPECT_EQ(dc.viewport_org(), (Point{-15, 5}));
    }
    EXPECT_EQ(at(img, 4, 5), black);
    EXPECT_EQ(count(img, black), 1);
}

TEST(DeviceContextOrigin, IsotropicUnitsScaleTheDrawingEquallyOnBothAxesUntilMmText) {
    QImage img = blank(60, 40);
    {
        DeviceContext dc(img);
        dc.set_viewport_org(10, 4);
        EXPECT_EQ(dc.set_map_mode(MM_ISOTROPIC), MM_TEXT);
        EXPECT_EQ(dc.set_window_ext(40, 10), (Size{1, 1}));
        // 20 / 40 across and 20 / 10 down: the smaller, half a device unit, on both axes.
        EXPECT_EQ(dc.set_viewport_ext(20, 20), (Size{1, 1}));
        EXPECT_EQ(dc.set_window_ext(0, 10), (Size{40, 10})) << "a zero extent is ignored";
        dc.fill_rect({0, 0, 20, 10}, Brush::solid(rgb(0, 0, 255)));
        EXPECT_EQ(dc.set_map_mode(MM_TEXT), MM_ISOTROPIC);
        dc.fill_rect({0, 0, 2, 2}, Brush::solid(rgb(255, 0, 0)));
    }
    EXPECT_EQ(count(img, rgb(0, 0, 255)), 10 * 5 - 4);
    EXPECT_EQ(at(img, 19, 8), rgb(0, 0, 255));
    EXPECT_EQ(count(img, rgb(255, 0, 0)), 4);
    EXPECT_EQ(at(img, 10, 4), rgb(255, 0, 0));
}

TEST(DeviceContextMemory, BitBltCopiesFromABitmapSelectedIntoAMemoryContext) {
    QImage img = blank(60, 40);
    {
        DeviceContext dc(img);
        auto mem = dc.create_compatible();
        Bitmap bmp(18, 18);
        Bitmap none = mem->select_object(bmp);
        EXPECT_EQ(none.width(), 1);
        mem->fill_rect({0, 0, 18, 18}, Brush::solid(rgb(0, 0, 255)));
        mem->fill_rect({0, 9, 18, 10}, Brush::solid(rgb(255, 0, 0))); // not in the part copied
        dc.bit_blt(10, 4, bmp.width(), bmp.height() - 9, *mem, 0, 0, SRCCOPY);
        mem->select_object(none);
    }
    EXPECT_EQ(count(img, rgb(0, 0, 255)), 18 * 9);
    EXPECT_EQ(at(img, 10, 4), rgb(0, 0, 255));
    EXPECT_EQ(at(img, 27, 12), rgb(0, 0, 255));
    EXPECT_EQ(at(img, 28, 12), white);
    EXPECT_EQ(at(img, 10, 13), white);
    EXPECT_EQ(count(img, rgb(255, 0, 0)), 0);
}

TEST(DeviceContextMemory, DrawingIntoAMemoryBitmapChangesTheBitmap) {
    QImage img = blank(20, 20);
    DeviceContext dc(img);
    auto mem = dc.create_compatible();
    Bitmap bmp(4, 4);
    mem->select_object(bmp);
    mem->fill_rect({0, 0, 2, 2}, Brush::stock(BLACK_BRUSH));
    EXPECT_EQ(mem->get_pixel(1, 1), black);
    EXPECT_EQ(mem->get_pixel(3, 3), white);
}

} // namespace

TEST(DeviceContextText, ClippedUtf8EndsACutTextWithDotsAndNeverSplitsACharacter) {
    QImage image(10, 10, QImage::Format_RGB32);
    DeviceContext dc(image);
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e aus K\xC3\xB6ln \xF0\x9F\x98\x80 und mehr";
    const int whole = dc.get_text_extent_utf8(text).cx;
    EXPECT_EQ(dc.clipped_utf8(text, whole), text);
    for (int width = whole - 1; width > 0; width -= 3) {
        const std::string shown = dc.clipped_utf8(text, width);
        SCOPED_TRACE(width);
        ASSERT_TRUE(shown.ends_with("..."));
        const std::string kept = shown.substr(0, shown.size() - 3);
        // A beginning of the text, whole characters only, that fits with the dots...
        ASSERT_TRUE(text.starts_with(kept));
        ASSERT_TRUE(kept.size() == text.size() ||
                    (static_cast<unsigned char>(text[kept.size()]) & 0xC0) != 0x80);
        EXPECT_LE(dc.get_text_extent_utf8(shown).cx, std::max(width, dc.get_text_extent("...").cx));
        // ...and the longest such beginning.
        if (kept.size() < text.size()) {
            size_t next = kept.size() + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
                ++next;
            }
            EXPECT_GT(dc.get_text_extent_utf8(text.substr(0, next) + "...").cx, width);
        }
    }
}
