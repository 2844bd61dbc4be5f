#pragma once

#include "charts/cushion.h"
#include "charts/space_layout.h"
#include "platform/gui/device_context.h"
#include "platform/gui/drawing_objects.h"

/// The shaded map as a bitmap that a device context can copy from (the pixels copied once).
Bitmap space_map_bitmap(const RgbImage& image);

/// Draws the map's bitmap with its top-left corner at (x, y), and the outline of the selected
/// directory's rectangle (nullptr for none), in map pixels: a black line with a white one just
/// inside it, so that it shows on every colour.
void draw_space_map(DeviceContext& dc, int x, int y, const Bitmap& map, const SpaceBox* selected);
