// Text on a device context: the font resolved for the device, text output and its metrics.
#include "platform/cp437.h"
#include "platform/gui/device_context.h"
#include "platform/gui/device_context_impl.h"

#include <QString>

#include <algorithm>

const QFont& DeviceContext::Impl::resolved_font() {
    if (!qfont)
        qfont = qfont_for(font, is_printer(), dpi);
    return *qfont;
}

const QFontMetrics& DeviceContext::Impl::font_metrics() {
    if (!metrics) {
        if (device)
            metrics.emplace(resolved_font(), device);
        else
            metrics.emplace(resolved_font());
    }
    return *metrics;
}

void DeviceContext::text_out(int x, int y, std::string_view cp437_text) {
    QPainter* p = d_->painter;
    if (!p || cp437_text.empty())
        return;
    QString s = QString::fromStdString(utf8_from_cp437(cp437_text));
    const QFontMetrics& m = d_->font_metrics();
    if (d_->bk_mode == OPAQUE)
        p->fillRect(QRect(x, y, m.horizontalAdvance(s), m.height()), qcolor_of(d_->bk));
    p->save();
    p->setFont(d_->resolved_font());
    p->setPen(qcolor_of(d_->text));
    p->drawText(QPoint(x, y + m.ascent()), s);
    p->restore();
}

TextMetrics DeviceContext::get_text_metrics() const {
    const QFontMetrics& m = d_->font_metrics();
    const QFont& f = d_->resolved_font();
    TextMetrics tm;
    tm.tmAscent = m.ascent();
    tm.tmHeight = m.ascent() + m.descent();
    int em = f.pixelSize() > 0 ? f.pixelSize() : tm.tmHeight;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
    tm.tmExternalLeading = std::max(0, m.leading());
    // As the system reports it: the width of "x" (the pitch, for a fixed-pitch font).
    tm.tmAveCharWidth = m.horizontalAdvance(QLatin1Char('x'));
    tm.tmMaxCharWidth = m.maxWidth();
    return tm;
}

Size DeviceContext::get_text_extent(std::string_view cp437_text) const {
    const QFontMetrics& m = d_->font_metrics();
    QString s = QString::fromStdString(utf8_from_cp437(cp437_text));
    return {m.horizontalAdvance(s), m.ascent() + m.descent()};
}
