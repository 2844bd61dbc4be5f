#pragma once

// The inside of a DeviceContext, shared by the platform's own files (windows, the printer).

#include "platform/gui/device_context.h"
#include "platform/gui/font_mapping.h"
#include "platform/gui/painter_state.h"

#include <QColor>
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
    /// The painter's state as it was before the context drew through it (a context made with
    /// a painter), put back when the context goes.
    std::optional<PainterStateGuard> saved_state;
    int dpi = 96;

    ColorRef text = rgb(0, 0, 0);
    ColorRef bk = rgb(255, 255, 255);
    int bk_mode = OPAQUE;
    int map_mode = MM_TEXT;
    Point org;
    Size window_ext{1, 1};   ///< MM_ISOTROPIC's logical extent
    Size viewport_ext{1, 1}; ///< MM_ISOTROPIC's device extent
    Point pos;
    Brush brush;
    Font font;
    Font default_font;
    Bitmap bitmap; ///< memory contexts: the selected bitmap

    // The resolved font of `font` for this device, made on first use.
    std::optional<QFont> qfont;
    std::optional<QFontMetrics> metrics;

    bool is_printer() const { return kind == Kind::printer; }
    void apply_origin();
    const QFont& resolved_font();
    const QFontMetrics& font_metrics();
    /// Starts drawing through a painter on the device (the printer, once its job began).
    void attach(QPainter* p);
    void detach();
};

/// The explicit colour of a colour reference (palette indexes resolved).
QColor qcolor_of(ColorRef c);
