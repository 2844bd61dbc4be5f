#include "platform/gui/font_mapping.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Face names of the stock fonts; qfont_for knows them.
constexpr const char* system_face = "System";
constexpr const char* fixed_face = "Fixedsys";
constexpr const char* printer_face = "Printer Default";

// The system font is DejaVu Sans bold at 12 pixels with full hinting: at that size its digits
// advance exactly 8 pixels and its space 4, which the right-aligned columns of padded numbers
// need (at 13 pixels the bold digits advance 9 and the space 5).
constexpr int system_font_pixels = 12;

// The printer's default font: 12 points, 50 pixels at 300 dpi; DejaVu Sans Mono advances
// 0.602 em, so 10 characters per inch (30 pixels each).
int printer_font_pixels(int dpi) {
    return static_cast<int>(std::lround(12.0 * dpi / 72.0));
}

bool face_is(const std::string& face, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (QString::fromStdString(face).compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The machine's family for a requested face: the common Windows faces map onto the DejaVu
// families; other installed faces are taken as they are.
QString family_for(const LogFont& lf) {
    const std::string& face = lf.face_name;
    if (face_is(face, {"Arial", "Helvetica", "Helv", "MS Sans Serif", "Swiss", "System", "Tahoma",
                       "Verdana"}))
        return QStringLiteral("DejaVu Sans");
    if (face_is(face,
                {"Courier", "Courier New", "Fixedsys", "Terminal", "Modern", "Lucida Console"}))
        return QStringLiteral("DejaVu Sans Mono");
    if (face_is(face, {"Times", "Times New Roman", "Tms Rmn", "MS Serif", "Roman"}))
        return QStringLiteral("DejaVu Serif");
    if (!face.empty() && QFontDatabase::hasFamily(QString::fromStdString(face)))
        return QString::fromStdString(face);
    if ((lf.pitch_and_family & 0x3) == FIXED_PITCH || (lf.pitch_and_family & 0xF0) == FF_MODERN)
        return QStringLiteral("DejaVu Sans Mono");
    if ((lf.pitch_and_family & 0xF0) == FF_ROMAN)
        return QStringLiteral("DejaVu Serif");
    return QStringLiteral("DejaVu Sans");
}

// Cell height (ascent + descent) per pixel of em size, for turning a positive LOGFONT height
// into a pixel size.
double cell_per_em(const QFont& f) {
    QFont probe = f;
    probe.setPixelSize(100);
    QFontMetricsF m(probe);
    double cell = m.ascent() + m.descent();
    return cell > 0 ? cell / 100.0 : 1.17;
}

} // namespace

Font Font::stock(int which) {
    LogFont lf;
    if (which == SYSTEM_FIXED_FONT) {
        lf.face_name = fixed_face;
        lf.pitch_and_family = FIXED_PITCH | FF_MODERN;
        lf.weight = FW_NORMAL;
        lf.height = -13;
    } else {
        lf.face_name = system_face;
        lf.weight = FW_BOLD;
        lf.pitch_and_family = VARIABLE_PITCH | FF_SWISS;
    }
    return from_logfont(lf);
}

Font printer_default_font() {
    LogFont lf;
    lf.face_name = printer_face;
    lf.pitch_and_family = FIXED_PITCH | FF_MODERN;
    lf.weight = FW_NORMAL;
    return Font::from_logfont(lf);
}

QFont qfont_for(const Font& font, bool printer, int printer_dpi) {
    LogFont lf = font.empty() ? Font::stock(SYSTEM_FONT).logfont() : font.logfont();
    if (lf.face_name == system_face && printer)
        lf.face_name = printer_face;

    QFont f;
    if (lf.face_name == printer_face) {
        f = QFont(QStringLiteral("DejaVu Sans Mono"));
        f.setPixelSize(printer_font_pixels(printer_dpi));
        f.setWeight(QFont::Normal);
        f.setFixedPitch(true);
        f.setKerning(false);
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }
    if (lf.face_name == system_face) {
        f = QFont(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(system_font_pixels);
        f.setWeight(QFont::Bold);
    } else {
        f = QFont(family_for(lf));
        if ((lf.pitch_and_family & 0x3) == FIXED_PITCH)
            f.setFixedPitch(true);
        int weight = lf.weight <= 0 ? FW_NORMAL : std::clamp(lf.weight, 100, 900);
        f.setWeight(static_cast<QFont::Weight>(weight));
        int px;
        if (lf.height < 0)
            px = -lf.height;
        else if (lf.height > 0)
            px = std::max(1, static_cast<int>(std::lround(lf.height / cell_per_em(f))));
        else
            px = printer ? printer_font_pixels(printer_dpi) : system_font_pixels;
        f.setPixelSize(std::max(1, px));
    }
    // Characters advance one by one, as the system lays text out: no kerning, no ligatures,
    // whole-pixel advances; on the screen without antialiasing.
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    f.setStyleStrategy(printer ? QFont::PreferNoShaping
                               : QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferNoShaping));
    return f;
}
