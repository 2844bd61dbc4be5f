#pragma once

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

/// Reading gauge pictures back: colours as 0xRRGGBB and the places where text cells start.

constexpr QRgb colour(int r, int g, int b) {
    return static_cast<QRgb>(r << 16 | g << 8 | b);
}

// Neither white, black nor any colour of the gauges, so that every drawn pixel stands out.
constexpr QRgb backdrop = colour(0x20, 0x60, 0xA0);
constexpr QRgb white = colour(255, 255, 255);
constexpr QRgb black = colour(0, 0, 0);
constexpr QRgb green = colour(0, 255, 0);
constexpr QRgb magenta = colour(255, 0, 255);
constexpr QRgb blue = colour(0, 0, 255);
constexpr QRgb label_grey = colour(180, 180, 180);

/// The pixel without its alpha byte; outside the image, a value no colour has.
inline QRgb at(const QImage& image, int x, int y) {
    if (!image.rect().contains(x, y)) {
        return 0xFF000000;
    }
    return image.pixel(x, y) & 0xFFFFFF;
}

/// A text cell (filled with its background colour) whose top-left corner is exactly (x, y).
/// The top row of a cell lies above every glyph, so it shows only the cell's colour.
inline ::testing::AssertionResult cell_starts_at(const QImage& image, int x, int y, QRgb c) {
    if (at(image, x, y) == c && at(image, x + 1, y) == c && at(image, x - 1, y) != c &&
        at(image, x, y - 1) != c) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no text cell starts at (" << x << ", " << y << ")";
}

inline int count_of(const QImage& image, QRgb c) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += at(image, x, y) == c;
        }
    }
    return n;
}

/// When GAUGE_TEST_IMAGES names a directory, test pictures are kept there to look at.
inline void keep(const QImage& image, const std::string& name) {
    if (const char* dir = std::getenv("GAUGE_TEST_IMAGES")) {
        image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
}
