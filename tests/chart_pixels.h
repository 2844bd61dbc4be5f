#pragma once

// Reading a drawn chart back: a pixel of the image as the colour the drawing code names.

#include "platform/gui/gdi_types.h"

#include <QImage>

constexpr ColorRef white = rgb(255, 255, 255);
constexpr ColorRef black = rgb(0, 0, 0);

inline ColorRef pixel(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return rgb(qRed(p), qGreen(p), qBlue(p));
}
