#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

/// One directory of the space map's tree, in pre-order (node 0 the root), in one measure
/// (apparent bytes or bytes on disk).
struct SpaceNode {
    /// The parent's index, below the node's own; −1 for the root.
    int32_t parent = -1;
    /// 0 for the root.
    int32_t depth = 0;
    /// Bytes of the whole subtree, the directory itself included.
    int64_t cumulative = 0;
    /// Bytes of the directory's own files.
    int64_t own = 0;
};

/// The parent of each node of a pre-order given by depths alone (the nearest earlier node one
/// level up; −1 for the root and for a node with no such node before it).
std::vector<int32_t> parents_of_preorder(std::span<const int32_t> depths);

/// The tree the space map lays out: the nodes with each directory's weight and its children,
/// largest first. A node whose parent is not an earlier node hangs below the root.
class SpaceTree {
  public:
    SpaceTree() = default;
    explicit SpaceTree(std::vector<SpaceNode> nodes);

    int32_t size() const { return static_cast<int32_t>(nodes_.size()); }
    const SpaceNode& node(int32_t k) const { return nodes_[static_cast<size_t>(k)]; }
    /// The bytes the directory's rectangle stands for: its cumulative size, or its own files
    /// and its children's weights when they come to more (a cumulative figure cut short).
    int64_t weight(int32_t k) const { return weight_[static_cast<size_t>(k)]; }
    /// The part of the weight that the directory's own files tile stands for: the weight less
    /// the children's weights.
    int64_t files_weight(int32_t k) const;
    /// The children, largest weight first; equal weights in pre-order.
    std::span<const int32_t> children(int32_t k) const;

  private:
    std::vector<SpaceNode> nodes_;
    std::vector<int64_t> weight_;
    std::vector<int64_t> children_weight_;
    std::vector<int32_t> child_start_;
    std::vector<int32_t> child_list_;
};

/// A rectangle in pixels with fractional edges: x0 and y0 inside, x1 and y1 outside.
struct SpaceRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

/// The pixels a rectangle covers: each edge rounded to the nearest pixel boundary, so that two
/// rectangles that share an edge share no pixel and leave none between them.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
PixelRect pixels_of(const SpaceRect& r);

/// The cushion over a tile: its height at (x, y) is x2·x² + x1·x + y2·y² + y1·y, the sum of
/// one parabolic ridge per axis for the tile and for each rectangle it lies in.
struct Cushion {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/// One rectangle that is drawn: a directory that is not divided further, or the own files of a
/// divided directory.
struct SpaceTile {
    int32_t node = 0;
    /// True for the own files of node, which also has children in the map.
    bool files = false;
    /// The entry of the chart colours (charts/space_colours.h) it is drawn in.
    int colour = 0;
    SpaceRect rect;
    Cushion cushion;
    /// For the tile of one of node's largest files (files is true then), its place in node's
    /// list of SpaceFileSizes; −1 for every other tile. A directory with file tiles has one
    /// more tile for the rest of its own files: of its own files (files true) when it is
    /// divided, its undivided tile (files false) when it is not.
    int32_t file = -1;
};

/// The largest files that get tiles of their own inside their directory's rectangle, in the
/// tree's measure: for each directory that has some, their bytes, largest first.
using SpaceFileSizes = std::unordered_map<int32_t, std::vector<int64_t>>;

/// A directory that was given a rectangle, divided or not.
struct SpaceBox {
    int32_t node = 0;
    SpaceRect rect;
};

/// How deep the cushions are: the ridge of the shown root has height `height`, each level
/// below it `falloff` times the one above.
struct CushionShape {
    double height = 0.4;
    double falloff = 0.75;
};

/// A laid-out map of width × height pixels.
struct SpaceLayout {
    int width = 0;
    int height = 0;
    /// The directory that fills the map.
    int32_t root = 0;
    /// In the order they were laid out: a directory's tiles follow it.
    std::vector<SpaceTile> tiles;
    /// Every directory with a rectangle, parents before their children.
    std::vector<SpaceBox> boxes;

    /// The tile that holds pixel (x, y); nullptr outside every tile.
    const SpaceTile* tile_at(int x, int y) const;
    /// The box of directory k; nullptr when k has no rectangle.
    const SpaceBox* box_of(int32_t k) const;
};

/// A directory whose rectangle is shorter than this on either side is one tile, not divided.
inline constexpr double space_min_side = 3.0;

/// The entry of the chart colours that directory k's tiles are drawn in, in every map of the
/// tree whatever it is zoomed into: the top-level directories by their rank, largest first,
/// from entry 2 on, 14 colours in turn (black and white left out, as shading could not show
/// them), each subtree in its top-level directory's colour; 1 (white) for the drive's root
/// (node 0), whose own files are white.
int space_colour(const SpaceTree& tree, int32_t k);

/// Lays out directory root of the tree (and everything below it) in a width × height map by
/// the squarified method: each divided directory cuts its rectangle into one per child and one
/// for its own files, in proportion to their weights, in rows along the shorter side, each row
/// kept as long as adding the next item does not worsen its worst aspect ratio. Items of no
/// weight get no rectangle. Each tile is in its directory's space_colour, so zooming in keeps
/// the colours; the drive's root, when it is one tile, is in entry 2.
///
/// With files, the own files of each directory listed there are cut again, when their
/// rectangle is at least space_min_side on each side: a tile for each of its largest files, as
/// many of them, from the largest, as the directory's own files weigh, and one for the rest,
/// each a cushion one level below the directory's own files.
SpaceLayout lay_out_space(const SpaceTree& tree, int32_t root, int width, int height,
                          const CushionShape& shape = {}, const SpaceFileSizes* files = nullptr);

/// The squarified cut of one rectangle: weights (largest first, none negative) to
/// rectangles, in the same order; a weight of 0 gives an empty rectangle at the rectangle's
/// corner.
std::vector<SpaceRect> squarify(std::span<const int64_t> weights, const SpaceRect& area);
