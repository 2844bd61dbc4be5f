#include "views/spacemap/space_map_labels.h"

#include "platform/gui/translated_text.h"
#include "treefile/formatting.h"

#include <algorithm>
#include <cmath>

namespace {

// Characters of a UTF-8 text (its bytes that begin one).
size_t characters(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The name cut to width with "...", or nothing when too little of it would be left to read.
std::string fitted_name(const DeviceContext& dc, const std::string& name, int width) {
    std::string shown = dc.clipped_utf8(name, width);
    if (shown == name) {
        return shown;
    }
    if (!shown.ends_with("...") || characters(shown) < 3 + 3 ||
        dc.get_text_extent_utf8(shown).cx > width) {
        return {};
    }
    return shown;
}

// The light a pixel sends, from 0 (black) to 1 (white): its sRGB channels made linear and
// weighed as the eye weighs them.
double luminance(uint32_t p) {
    const auto linear = [](uint32_t channel) {
        const double c = static_cast<double>(channel & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p >> 16) + 0.7152 * linear(p >> 8) + 0.0722 * linear(p);
}

// True when black text stands out more than white from the image's pixels in the box (map
// pixels): the ratio of the lighter light to the darker, each with a little stray light, is
// the greater.
bool dark_text_on(const RgbImage& image, int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image.width);
    bottom = std::min(bottom, image.height);
    double sum = 0;
    int64_t count = 0;
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
            sum += luminance(image.at(px, py));
            ++count;
        }
    }
    const double under = count == 0 ? 1.0 : sum / static_cast<double>(count);
    return (under + 0.05) / 0.05 >= 1.05 / (under + 0.05);
}

} // namespace

std::string label_size_text(int64_t bytes, SizeUnits units) {
    return size_text(bytes, units);
}

std::string tile_name(const SpaceTile& tile, const std::string& name) {
    return tile.files ? filled_in(translated_utf8("SpaceMapWindow", "%1 (files)"), {name}) : name;
}

void draw_space_labels(DeviceContext& dc, int x, int y, const SpaceLayout& layout,
                       const RgbImage& image,
                       const std::function<TileLabel(const SpaceTile& tile)>& label_of) {
    const int line = dc.get_text_metrics().tmHeight;
    if (line <= 0) {
        return;
    }
    const int old_mode = dc.set_bk_mode(TRANSPARENT);
    const ColorRef old_colour = dc.text_color();
    // On the printer's page, whose units are finer, in proportion to the font.
    const int margin = std::max(label_margin, line / 5);
    for (const SpaceTile& tile : layout.tiles) {
        const PixelRect p = pixels_of(tile.rect);
        const int width = p.right - p.left - 2 * margin;
        const int height = p.bottom - p.top - 2 * margin;
        if (height < line || width < 3 * line / 2) {
            continue;
        }
        const TileLabel label = label_of(tile);
        const std::string name = fitted_name(dc, label.name, width);
        if (name.empty()) {
            continue;
        }
        const bool size_fits = !label.size.empty() && height >= 2 * line &&
                               dc.get_text_extent_utf8(label.size).cx <= width;
        const int text_width = std::max(dc.get_text_extent_utf8(name).cx,
                                        size_fits ? dc.get_text_extent_utf8(label.size).cx : 0);
        const int left = p.left + margin;
        const int top = p.top + margin;
        const bool dark =
            dark_text_on(image, left, top, left + text_width, top + (size_fits ? 2 : 1) * line);
        dc.set_text_color(dark ? rgb(0, 0, 0) : rgb(255, 255, 255));
        dc.text_out_utf8(x + left, y + top, name);
        if (size_fits) {
            dc.text_out_utf8(x + left, y + top + line, label.size);
        }
    }
    dc.set_text_color(old_colour);
    dc.set_bk_mode(old_mode);
}
