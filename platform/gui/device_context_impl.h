#pragma once

// The inside of a DeviceContext, shared by the platform's own files (windows, the printer).

#include "platform/gui/device_context.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <memory>
#include <optional>

struct DeviceContext::Impl {
    enum class Kind { image, painter, info, memory, printer };
    Kind kind = Kind::info;
    QPainter* painter = nullptr;           ///< active painter, or nullptr (information context)
    std::unique_ptr<QPainter> own_painter; ///< when the context made its painter itself
    QPaintDevice* device = nullptr;        ///< the device metrics are taken from
    QImage* image = nullptr;               ///< the pixels (image and memory contexts)
    QTransform base_transform;             ///< the painter's transform before the context
    int dpi = 96;

    ColorRef text = rgb(0, 0, 0);
    ColorRef bk = rgb(255, 255, 255);
    int bk_mode = OPAQUE;
    int map_mode = MM_TEXT;
    Point org;
    Point pos;
    Pen pen;
    Brush brush;
    Font font;
    Font default_font;
    Bitmap bitmap; ///< memory contexts: the selected bitmap

    // The resolved font of `font` for this device, made on first use.
    std::optional<QFont> qfont;
    std::optional<QFontMetrics> metrics;

    bool is_printer() const { return kind == Kind::printer; }
    bool can_draw() const { return painter != nullptr; }
    void apply_origin();
    const QFont& resolved_font();
    const QFontMetrics& font_metrics();
    /// Starts drawing through a painter on the device (the printer, once its job began).
    void attach(QPainter* p);
    void detach();
};

/// The QFont that a Font becomes on a device (printer: true for the printer's default face,
/// sized for the printer's dots per inch).
QFont qfont_for(const Font& font, bool printer, int printer_dpi = 300);
/// The printer's default font (DejaVu Sans Mono, 10 characters per inch at 300 dpi).
Font printer_default_font();
