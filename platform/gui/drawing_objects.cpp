/*
 * Implements brushes, fonts and bitmaps as handles around shared pointers, a null pointer being
 * the empty object. Brush and font descriptions are const once made, so copies can share them;
 * bitmap pixels can change, so drawing through one copy shows in the others. The accessors also
 * answer for empty objects, with white, a default description, zero sizes or a null image.
 */
#include "platform/gui/drawing_objects.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Brushes

struct Brush::Data {
    bool null_brush;
    ColorRef color;
};

Brush Brush::solid(ColorRef color) {
    Brush b;
    b.d_ = std::make_shared<const Data>(Data{false, color});
    return b;
}

Brush Brush::stock(int which) {
    switch (which) {
    case BLACK_BRUSH:
        return solid(rgb(0, 0, 0));
    // A null brush still has a description, so empty() is false for it and is_null_brush() tells
    // it apart.
    case NULL_BRUSH: {
        Brush b;
        b.d_ = std::make_shared<const Data>(Data{true, 0});
        return b;
    }
    default:
        return solid(rgb(255, 255, 255));
    }
}

bool Brush::is_null_brush() const {
    return d_ && d_->null_brush;
}
ColorRef Brush::color() const {
    return d_ ? d_->color : rgb(255, 255, 255);
}

// ---------------------------------------------------------------------------------------------
// Fonts (the stock fonts are made where fonts are mapped, in font_mapping.cpp)

struct Font::Data {
    LogFont lf;
};

Font Font::from_logfont(const LogFont& lf) {
    Font f;
    f.d_ = std::make_shared<const Data>(Data{lf});
    return f;
}

const LogFont& Font::logfont() const {
    // Static because the function returns a reference, which must outlive the call for an empty
    // font too.
    static const LogFont none;
    return d_ ? d_->lf : none;
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

Bitmap::Bitmap(int width, int height)
    : d_(std::make_shared<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32)) {
    // A new QImage has undefined pixels, hence the fill. Sizes below 1 were raised to 1, since a
    // QImage without area is null: (0, 5) gives 1 × 5.
    d_->fill(Qt::white);
}

Bitmap Bitmap::load(int resource_number) {
    QImage image(QStringLiteral(":/bitmaps/%1.png").arg(resource_number));
    if (image.isNull())
        return {};
    Bitmap b;
    if (image.hasAlphaChannel()) {
        // Bitmaps have no transparency: what a picture leaves transparent is white.
        auto flat = std::make_shared<QImage>(image.size(), QImage::Format_RGB32);
        flat->fill(Qt::white);
        QPainter p(flat.get());
        p.drawImage(0, 0, image);
        p.end();
        b.d_ = std::move(flat);
    } else {
        b.d_ = std::make_shared<QImage>(image.convertToFormat(QImage::Format_RGB32));
    }
    return b;
}

int Bitmap::width() const {
    return d_ ? d_->width() : 0;
}
int Bitmap::height() const {
    return d_ ? d_->height() : 0;
}
QImage* Bitmap::image() const {
    return d_.get();
}
