#pragma once

#include "charts/cushion.h"
#include "charts/space_layout.h"
#include "platform/gui/device_context.h"
#include "treefile/size_text.h"

#include <cstdint>
#include <functional>
#include <string>

/// What one tile's label says, in UTF-8: its name, and its size (empty for none).
struct TileLabel {
    std::string name;
    std::string size;
};

/// The size a label shows, in the units (bytes with commas: "1,234,567").
std::string label_size_text(int64_t bytes, SizeUnits units = SizeUnits::bytes);

/// The name a tile's label shows for a directory named `name`: the name itself for the
/// directory's tile, the name and " (files)" for the tile of its own files.
std::string tile_name(const SpaceTile& tile, const std::string& name);

/// Space between a tile's edge and its label, in pixels of the screen: clear of the two-pixel
/// outline of a selection. On a device of finer units (the printer's page) a fifth of a line.
inline constexpr int label_margin = 3;

/// Writes a label on every tile of the layout that is large enough to hold one, the layout's
/// pixel (0, 0) at (x, y) of the context, in the context's font: a tile at least a line high
/// inside its margins shows its name, cut with "..." to its width (a name of which fewer than
/// three characters would be left is not shown), and under it the size when a second line fits
/// and the whole size is as narrow as the tile. Nothing is ever drawn outside the tile. Each
/// label is black or white, whichever contrasts more with the average light of the image's
/// pixels under it (the shaded map the layout was drawn into, of the layout's size). label_of is
/// asked only for the tiles large enough to hold a line.
void draw_space_labels(DeviceContext& dc, int x, int y, const SpaceLayout& layout,
                       const RgbImage& image,
                       const std::function<TileLabel(const SpaceTile& tile)>& label_of);
