// Draws every picture the program carries: the ribbon's button faces, the
// window icons, the drive bitmap of the drive selection dialog and the desktop
// icon. The PNGs it writes are committed beside it; run the CMake target
// brim_redraw_resources after changing a picture here.
//
//   draw_resources <output directory>
//
// writes <dir>/bitmaps/<n>.png (button faces 63 x 39 and bitmap 103, 18 x 18),
// <dir>/icons/<n>.png (32 x 32) and <dir>/desktop/brimview-<size>.png.
// Faces, icons and bitmap 103 use only the 16 standard VGA colours.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// The 16 standard VGA colours.
const QColor black(0, 0, 0);
const QColor maroon(128, 0, 0);
const QColor green(0, 128, 0);
const QColor olive(128, 128, 0);
const QColor navy(0, 0, 128);
const QColor purple(128, 0, 128);
const QColor teal(0, 128, 128);
const QColor silver(192, 192, 192);
const QColor grey(128, 128, 128);
const QColor red(255, 0, 0);
const QColor lime(0, 255, 0);
const QColor yellow(255, 255, 0);
const QColor blue(0, 0, 255);
const QColor fuchsia(255, 0, 255);
const QColor aqua(0, 255, 255);
const QColor white(255, 255, 255);

// The position here is the colour's index in the saved pictures' colour table. The array copies
// the constants above it, so it must stay below them: within one source file such objects are
// initialised from top to bottom.
const std::array<QColor, 16> vga = {black, maroon, green, olive,  navy, purple,  teal, silver,
                                    grey,  red,    lime,  yellow, blue, fuchsia, aqua, white};

// Maps every pixel to the nearest VGA colour (alpha is kept as fully opaque
// or fully clear) and stores the picture with an indexed colour table.
QImage to_vga(const QImage& source, bool keep_transparency) {
    // ARGB32 holds colour channels that are not multiplied by alpha, so the distances below
    // compare the plain colour even for a half-clear pixel.
    QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    QList<QRgb> table;
    for (const QColor& c : vga)
        table.push_back(c.rgb());
    // The clear colour follows the 16 VGA entries and so gets index 16, the number written for
    // clear pixels below.
    if (keep_transparency)
        table.push_back(qRgba(0, 0, 0, 0));
    QImage out(argb.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            QRgb p = argb.pixel(x, y);
            // Alpha 127 becomes clear and 128 opaque. Without keep_transparency the alpha is
            // ignored and the pixel is matched by its colour alone.
            if (keep_transparency && qAlpha(p) < 128) {
                out.setPixel(x, y, 16);
                continue;
            }
            int best = 0;
            // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first
            // colour tried is taken as the first best.
            int best_distance = 1 << 30;
            for (int i = 0; i < 16; ++i) {
                int dr = qRed(p) - vga[i].red();
                int dg = qGreen(p) - vga[i].green();
                int db = qBlue(p) - vga[i].blue();
                int d = dr * dr + dg * dg + db * db;
                // A tie keeps the lower index: (64, 0, 0) is 4096 away from both black and maroon
                // and becomes black.
                if (d < best_distance) {
                    best_distance = d;
                    best = i;
                }
            }
            out.setPixel(x, y, static_cast<uint>(best));
        }
    }
    return out;
}

// A 3 x 5 pixel capital alphabet for the words that must fit on a face.
const std::map<char, std::array<const char*, 5>> tiny_glyphs = {
    {'S', {"###", "#..", "###", "..#", "###"}}, {'E', {"###", "#..", "##.", "#..", "###"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}}, {'C', {"###", "#..", "#..", "#..", "###"}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}}, {' ', {"...", "...", "...", "...", "..."}},
};

// Draws text with its top-left corner at x, y. A glyph is 3 pixels wide and the step is 4, which
// leaves one pixel between letters: 12 letters take 47 pixels. The lookup uses at(), so a
// character without a glyph in the table throws std::out_of_range; add the glyph before using a
// new letter.
void tiny_text(QPainter& p, int x, int y, const char* text, const QColor& colour) {
    for (const char* c = text; *c != '\0'; ++c, x += 4) {
        const auto& glyph = tiny_glyphs.at(*c);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (glyph[static_cast<size_t>(row)][col] == '#')
                    p.fillRect(x + col, y + row, 1, 1, colour);
    }
}

// Antialiasing is off so that letters have hard edges in the pen's colour and to_vga finds no
// blended pixels to round. Qt takes another family when DejaVu Sans is not installed, which
// changes the letters in the pictures.
QFont face_font(int pixel_size, bool bold) {
    QFont f("DejaVu Sans");
    f.setPixelSize(pixel_size);
    f.setBold(bold);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// ---------------------------------------------------------------------------
// Pictures on the button faces. Each draws into a 53 x 29 area whose top-left
// corner is the painter's origin.

void draw_pie(QPainter& p, bool with_numeral) {
    const QRect box(8, 0, 37, 29);
    const std::array<QColor, 6> colours = {red, yellow, lime, aqua, blue, fuchsia};
    const std::array<int, 6> spans = {100, 70, 60, 50, 45, 35}; // degrees, summing to 360
    // Angles start at 12 o'clock and run anticlockwise, and drawPie wants sixteenths of a degree.
    // The first slice is drawn from 1440 over 1600, and the next one starts at 190 degrees. The
    // spans must add up to 360, or a gap or an overlap appears.
    int start = 90;
    p.setPen(black);
    for (size_t i = 0; i < colours.size(); ++i) {
        p.setBrush(colours[i]);
        p.drawPie(box, start * 16, spans[i] * 16);
        start += spans[i];
    }
    if (with_numeral) {
        // The white disc is painted over the finished slices, where their tips meet, so that the
        // numeral stands on a plain ground.
        p.setBrush(white);
        p.drawEllipse(QRect(19, 8, 14, 13));
        p.setFont(face_font(11, true));
        p.drawText(QRect(19, 8, 15, 14), Qt::AlignCenter, "1");
    }
}

// dx moves the whole tree sideways, ground line included, to make room for a second picture. The
// trunk comes first because the crown has to cover its top: the trunk starts at y 19 and the
// clumps reach down to 22.
void draw_tree(QPainter& p, int dx) {
    // trunk
    p.setPen(black);
    p.setBrush(maroon);
    p.drawRect(dx + 23, 19, 6, 9);
    // crown: overlapping clumps, dark below and light on top
    p.setBrush(green);
    p.drawEllipse(dx + 11, 8, 16, 14);
    p.drawEllipse(dx + 25, 8, 16, 14);
    p.drawEllipse(dx + 16, 0, 20, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(lime);
    p.drawEllipse(dx + 20, 3, 7, 5);
    p.drawEllipse(dx + 14, 11, 5, 4);
    p.drawEllipse(dx + 29, 11, 5, 4);
    // ground
    p.setPen(black);
    p.drawLine(dx + 12, 28, dx + 40, 28);
}

void draw_lightning(QPainter& p) {
    const QPolygon bolt({QPoint(44, 0), QPoint(33, 12), QPoint(39, 13), QPoint(28, 27),
                         QPoint(44, 10), QPoint(38, 9), QPoint(48, 0)});
    p.setPen(maroon);
    p.setBrush(red);
    p.drawPolygon(bolt);
    // The light line lies just inside the bolt's upper left edge, so it must be drawn after the
    // red filling.
    p.setPen(yellow);
    p.drawLine(44, 1, 35, 11);
}

void draw_bars(QPainter& p) {
    const std::array<QColor, 6> colours = {red, yellow, lime, aqua, blue, fuchsia};
    const std::array<int, 6> heights = {26, 21, 17, 12, 9, 5};
    p.setPen(black);
    for (size_t i = 0; i < colours.size(); ++i) {
        // A rectangle of width 6 covers 7 pixels with its outline, so a step of 7 sets the bars
        // side by side without a gap. The sixth bar starts at 40 and ends at 46, inside the base
        // line that ends at 49.
        const int x = 5 + static_cast<int>(i) * 7;
        p.setBrush(colours[i]);
        p.drawRect(x, 28 - heights[i], 6, heights[i]);
    }
    p.drawLine(2, 28, 49, 28);
}

void draw_gauge(QPainter& p) {
    // A half disc with a band running from red (empty) to green (full), a
    // needle a little past the middle and the letters E and F at the ends.
    const QRect disc(3, 1, 47, 54);
    const QRect band = disc.adjusted(2, 2, -2, -2);
    const QRect inner = disc.adjusted(7, 7, -7, -7);
    p.setPen(black);
    p.setBrush(white);
    p.drawChord(disc, 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    // The three sectors share out the half circle from left to right: red from 180 to 135 degrees,
    // yellow from 135 to 45, lime from 45 to 0. They reach to the middle at first.
    p.drawPie(band, 135 * 16, 45 * 16);
    p.setBrush(yellow);
    p.drawPie(band, 45 * 16, 90 * 16);
    p.setBrush(lime);
    p.drawPie(band, 0, 45 * 16);
    p.setBrush(white);
    // Covers the inner part of the sectors with white, which leaves a coloured ring 5 pixels wide,
    // the difference between the insets 7 and 2. The needle and the letters must therefore come
    // after it.
    p.drawChord(inner, 0, 180 * 16);
    p.setPen(black);
    p.drawLine(3, 28, 49, 28);
    // Two lines one pixel apart make a needle two pixels thick; the black block drawn next covers
    // its foot.
    p.drawLine(26, 27, 34, 10);
    p.drawLine(27, 27, 35, 10);
    p.setBrush(black);
    p.drawRect(24, 25, 5, 3);
    p.setFont(face_font(10, true));
    p.drawText(QRect(10, 17, 9, 11), Qt::AlignCenter, "E");
    p.drawText(QRect(35, 17, 9, 11), Qt::AlignCenter, "F");
}

// The order of painting gives the depth: the rear sheet is drawn first and the body covers its
// foot from y 9 on, while the printed sheet comes later and lies over body and panel. The colours
// are parameters so that one drawing serves two buttons.
void draw_printer(QPainter& p, const QColor& body, const QColor& dark, const QColor& paper) {
    p.setPen(dark);
    // sheet going in at the back
    p.setBrush(paper);
    p.drawRect(17, 0, 19, 10);
    // body
    p.setPen(black);
    p.setBrush(body);
    p.drawRect(7, 9, 38, 13);
    // front panel
    p.setBrush(dark);
    p.drawRect(7, 22, 38, 5);
    // printed sheet coming out of the slot
    p.setBrush(paper);
    p.drawRect(14, 19, 24, 9);
    p.setPen(dark);
    p.drawLine(17, 22, 34, 22);
    p.drawLine(17, 24, 30, 24);
    // lamp
    p.setPen(Qt::NoPen);
    p.setBrush(paper == white ? lime : silver);
    p.drawRect(40, 12, 3, 2);
}

void draw_help(QPainter& p) {
    QFont big = face_font(26, true);
    p.setFont(big);
    // a black shadow under the yellow question mark makes it stand off the grey
    p.setPen(black);
    p.drawText(QRect(1, -1, 20, 31), Qt::AlignCenter, "?");
    p.setPen(yellow);
    p.drawText(QRect(0, -2, 20, 31), Qt::AlignCenter, "?");
    p.setFont(face_font(12, true));
    p.setPen(black);
    p.drawText(QRect(19, 6, 34, 18), Qt::AlignCenter, "Help");
}

// With its outline a slot covers 14 x 7 pixels, so the grid that places slots 16 apart and 8 apart
// leaves gaps of 2 and 1 pixels. The lamp is a plain fill and needs no pen.
void drive_slot(QPainter& p, int x, int y, const QColor& lamp) {
    p.setPen(black);
    p.setBrush(silver);
    p.drawRect(x, y, 13, 6);
    p.setPen(grey);
    p.drawLine(x + 2, y + 3, x + 8, y + 3);
    p.fillRect(x + 10, y + 2, 2, 2, lamp);
}

void draw_select_drive(QPainter& p) {
    // a small dialog: title bar over two rows of drive slots
    p.setPen(black);
    p.setBrush(white);
    p.drawRect(0, 0, 52, 28);
    // Starts one pixel in from the frame and is 51 wide, so the black outline at x 0 and x 52
    // stays visible.
    p.fillRect(1, 1, 51, 8, navy);
    tiny_text(p, 3, 3, "SELECT DRIVE", white);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            drive_slot(p, 4 + col * 16, 12 + row * 8, row == 0 && col == 0 ? lime : green);
}

// ---------------------------------------------------------------------------
// Button faces.

enum class FaceState { normal, pressed, focused };

// Paints a whole button face: outline, bevel, picture, then the focus dots on top. The picture
// area of 53 x 29 with a margin of 5 on each side gives the 63 x 39 of the face, so these sizes
// can only be changed together.
QImage make_face(const std::function<void(QPainter&)>& picture, FaceState state) {
    const int w = 63;
    const int h = 39;
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(silver);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    // rounded black outline
    p.setPen(black);
    // Each side stops one pixel short of the corners, which keep the silver of the background;
    // that is what makes the outline look rounded.
    p.drawLine(1, 0, w - 2, 0);
    p.drawLine(1, h - 1, w - 2, h - 1);
    p.drawLine(0, 1, 0, h - 2);
    p.drawLine(w - 1, 1, w - 1, h - 2);
    int offset = 0;
    if (state == FaceState::pressed) {
        // A pressed face has a single grey shadow at the top and left in place of the raised
        // bevel, and its picture moves one pixel right and down. The picture's margin on the far
        // sides shrinks from 5 to 4.
        p.setPen(grey);
        p.drawLine(1, 1, w - 2, 1);
        p.drawLine(1, 1, 1, h - 2);
        offset = 1;
    } else {
        // Two nested rings, light at the top and left, dark at the bottom and right. Grey is drawn
        // after white and so takes the corners they share, such as (61, 1) in the outer ring.
        for (int i = 1; i <= 2; ++i) {
            p.setPen(white);
            p.drawLine(i, i, w - 1 - i, i);
            p.drawLine(i, i, i, h - 1 - i);
            p.setPen(grey);
            p.drawLine(i, h - 1 - i, w - 1 - i, h - 1 - i);
            p.drawLine(w - 1 - i, i, w - 1 - i, h - 1 - i);
        }
    }
    // The pictures draw from an origin of (0, 0); the translation puts that at (5, 5), or at (6,
    // 6) when pressed. The restore also takes back the pen, brush and font that a picture has set.
    p.save();
    p.translate(5 + offset, 5 + offset);
    picture(p);
    p.restore();
    if (state == FaceState::focused) {
        // dotted focus rectangle just inside the bevel
        for (int x = 3; x <= w - 4; x += 2) {
            img.setPixel(x, 3, black.rgb());
            img.setPixel(x, h - 4, black.rgb());
        }
        for (int y = 3; y <= h - 4; y += 2) {
            img.setPixel(3, y, black.rgb());
            img.setPixel(w - 4, y, black.rgb());
        }
    }
    p.end();
    return img;
}

// One button: the base number of its files, whether a focused picture is written besides the
// normal and pressed ones, and the function that draws into the picture area.
struct FaceSpec {
    int id;
    bool has_focus_face;
    std::function<void(QPainter&)> picture;
};

// ---------------------------------------------------------------------------
// Icons, drawn on a 32-unit grid so that the desktop icon can be drawn larger.

void icon_pie(QPainter& p) {
    const std::array<QColor, 5> colours = {red, yellow, lime, blue, fuchsia};
    const std::array<int, 5> spans = {120, 80, 60, 60, 40};
    int start = 90;
    p.setPen(black);
    for (size_t i = 0; i < colours.size(); ++i) {
        p.setBrush(colours[i]);
        // Made anew for each slice, so the shift of the first one does not carry over to the
        // others. Shifted, the box still lies within the 32 units.
        QRect box(2, 2, 27, 27);
        if (i == 0)
            box.translate(1, -1); // the largest slice stands out
        p.drawPie(box, start * 16, spans[i] * 16);
        start += spans[i];
    }
}

void icon_tree(QPainter& p) {
    // an indented listing: tree lines joining folders
    auto folder = [&p](int x, int y, const QColor& c) {
        p.setPen(black);
        p.setBrush(c);
        p.drawRect(x, y + 1, 10, 6);
        p.drawRect(x, y, 4, 1);
    };
    // The lines are drawn before the folders, which then cover the ends they touch. The line at x
    // 4 hangs from the first folder and joins two others to it; the line at x 14 makes the lime
    // folder a child of the second one.
    p.setPen(black);
    p.drawLine(4, 8, 4, 28);
    p.drawLine(4, 12, 9, 12);
    p.drawLine(4, 28, 9, 28);
    p.drawLine(14, 16, 14, 20);
    p.drawLine(14, 20, 18, 20);
    folder(1, 1, yellow);
    folder(10, 9, yellow);
    folder(19, 17, lime);
    folder(10, 25, yellow);
}

// Layered like draw_gauge: sectors first, then the white inner part, then the needle. The ellipse
// is 40 high from y 6, so its flat side lies on y 26.
void icon_gauge(QPainter& p) {
    const QRect disc(0, 6, 31, 40);
    const QRect band = disc.adjusted(2, 2, -2, -2);
    const QRect inner = disc.adjusted(7, 7, -7, -7);
    p.setPen(black);
    p.setBrush(white);
    p.drawChord(disc, 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawPie(band, 135 * 16, 45 * 16);
    p.setBrush(yellow);
    p.drawPie(band, 45 * 16, 90 * 16);
    p.setBrush(lime);
    p.drawPie(band, 0, 45 * 16);
    p.setBrush(white);
    p.drawChord(inner, 0, 180 * 16);
    p.setPen(black);
    p.drawLine(0, 26, 30, 26);
    p.drawLine(15, 25, 22, 12);
    p.drawLine(16, 25, 23, 12);
    p.setBrush(black);
    p.drawRect(13, 23, 4, 3);
}

// Bars of width 5 cover 6 pixels with their outline and stand 6 apart, so five of them fill x 2 to
// 31 exactly. A sixth would fall outside the icon.
void icon_bars(QPainter& p) {
    const std::array<QColor, 5> colours = {red, yellow, lime, aqua, blue};
    const std::array<int, 5> heights = {26, 20, 15, 10, 6};
    p.setPen(black);
    for (size_t i = 0; i < colours.size(); ++i) {
        p.setBrush(colours[i]);
        p.drawRect(2 + static_cast<int>(i) * 6, 29 - heights[i], 5, heights[i]);
    }
    p.drawLine(0, 29, 31, 29);
}

void icon_program(QPainter& p) {
    // a hard disk with a pie chart of its space standing on it
    p.setPen(black);
    p.setBrush(silver);
    p.drawRect(1, 20, 29, 10);
    p.setBrush(grey);
    p.drawRect(1, 27, 29, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(lime);
    p.drawRect(24, 23, 3, 2);
    // The lamp was drawn without a pen; black is set again here so that the label line and the
    // slices get their outlines.
    p.setPen(black);
    p.drawLine(4, 24, 18, 24);
    const std::array<QColor, 4> colours = {red, yellow, blue, lime};
    const std::array<int, 4> spans = {140, 90, 70, 60};
    int start = 90;
    for (size_t i = 0; i < colours.size(); ++i) {
        p.setBrush(colours[i]);
        p.drawPie(QRect(5, 0, 21, 19), start * 16, spans[i] * 16);
        start += spans[i];
    }
}

// Draws a picture made for 32 x 32 units at the given size on a clear ground. With smooth the
// result keeps its soft edges and blended colours; otherwise it is reduced to the VGA table, where
// pixels the picture left untouched become the clear entry.
QImage make_icon(const std::function<void(QPainter&)>& picture, int size, bool smooth) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, smooth);
    if (size != 32) {
        // Lets the pictures keep their 32-unit coordinates: at size 256 one unit is 8 pixels, at
        // size 16 half a pixel.
        p.scale(size / 32.0, size / 32.0);
        QPen pen(black);
        pen.setWidthF(1.0);
        p.setPen(pen);
    }
    picture(p);
    p.end();
    return smooth ? img : to_vga(img, true);
}

// Bitmap 103: a drive in the top 9 rows, the part the drive list copies,
// and the same drive with its lamp lit red below.
QImage make_drive_bitmap() {
    QImage img(18, 18, QImage::Format_ARGB32);
    img.fill(white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int half = 0; half < 2; ++half) {
        // The halves start at rows 0 and 9. Each drive fills rows 1 to 7 of its half and leaves a
        // white row above and below, so a copy of 9 rows takes in nothing of the other drive.
        const int y = half * 9;
        p.setPen(black);
        p.setBrush(silver);
        p.drawRect(0, y + 1, 17, 6);
        p.setPen(grey);
        p.drawLine(1, y + 6, 16, y + 6);
        p.setPen(black);
        p.drawLine(3, y + 4, 10, y + 4);
        p.fillRect(13, y + 3, 2, 2, half == 0 ? lime : red);
    }
    p.end();
    return to_vga(img, false);
}

// Reports a failed write on standard error and returns false; the caller decides whether to go on.
bool save(const QImage& img, const QString& path) {
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "draw_resources: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Text drawing needs the application object. It is made before the arguments are counted
    // because Qt removes the options it knows, such as -platform, from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_resources <output directory>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also makes missing parents and succeeds when the directory is already there, so the
    // tool can be run again over its own output.
    for (const char* sub : {"bitmaps", "icons", "desktop"})
        if (!out.mkpath(sub)) {
            std::fprintf(stderr, "draw_resources: cannot make %s\n", sub);
            return 1;
        }

    const std::array<FaceSpec, 10> faces = {{
        {218, false, draw_select_drive},
        {201, true, [](QPainter& p) { draw_pie(p, false); }},
        {211, true, [](QPainter& p) { draw_pie(p, true); }},
        {202, true, [](QPainter& p) { draw_tree(p, 0); }},
        {213, false,
         [](QPainter& p) {
             // Moved 6 pixels left, the crown ends near x 35 and leaves the right side to the
             // bolt, which is drawn over it.
             draw_tree(p, -6);
             draw_lightning(p);
         }},
        {203, true, draw_bars},
        {204, true, draw_gauge},
        {219, false, [](QPainter& p) { draw_printer(p, grey, grey, white); }},
        {214, true, [](QPainter& p) { draw_printer(p, blue, navy, white); }},
        {216, false, draw_help},
    }};

    // Collected with &=, which still calls save after an earlier failure: one bad file does not
    // keep the others from being written, but the exit code becomes 1.
    bool ok = true;
    for (const FaceSpec& f : faces) {
        // The state is coded in the file number as an offset to the base id: 201 gives 1201 for
        // normal, 3201 for pressed and 5201 for focused.
        ok &= save(to_vga(make_face(f.picture, FaceState::normal), false),
                   out.filePath(QString("bitmaps/%1.png").arg(f.id + 1000)));
        ok &= save(to_vga(make_face(f.picture, FaceState::pressed), false),
                   out.filePath(QString("bitmaps/%1.png").arg(f.id + 3000)));
        if (f.has_focus_face)
            ok &= save(to_vga(make_face(f.picture, FaceState::focused), false),
                       out.filePath(QString("bitmaps/%1.png").arg(f.id + 5000)));
    }
    ok &= save(make_drive_bitmap(), out.filePath("bitmaps/103.png"));

    const std::array<std::pair<int, std::function<void(QPainter&)>>, 5> icons = {{
        {1102, icon_program},
        {1103, icon_pie},
        {1104, icon_tree},
        {1105, icon_gauge},
        {1108, icon_bars},
    }};
    for (const auto& [id, picture] : icons)
        ok &= save(make_icon(picture, 32, false), out.filePath(QString("icons/%1.png").arg(id)));

    for (int size : {16, 32, 48, 64, 128, 256})
        ok &= save(make_icon(icon_program, size, true),
                   out.filePath(QString("desktop/brimview-%1.png").arg(size)));
    return ok ? 0 : 1;
}
