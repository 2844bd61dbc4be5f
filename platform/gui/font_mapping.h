#pragma once

#include "platform/gui/drawing_objects.h"

#include <QFont>

/// The QFont that a Font becomes on a device: on a printer (printer true) the system font is
/// the printer's default font, and sizes follow the printer's dots per inch. Characters
/// advance one by one, as the system lays text out: no kerning, no ligatures, whole-pixel
/// advances, and on the screen no antialiasing.
QFont qfont_for(const Font& font, bool printer, int printer_dpi = 300);
/// The printer's default font: DejaVu Sans Mono at 12 points, 10 characters per inch.
Font printer_default_font();
