#include "charts/space_layout.h"

#include "platform/saturating_sum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

/// One parabolic ridge over [from, to) on an axis: the height rises from 0 at both ends to
/// `height` in the middle, so the slope at the ends is ±4 × height whatever the width.
void add_ridge(double from, double to, double height, double& linear, double& square) {
    const double width = to - from;
    if (width <= 0) {
        return;
    }
    linear += 4 * height * (to + from) / width;
    square -= 4 * height / width;
}

Cushion with_ridges(Cushion c, const SpaceRect& r, double height) {
    add_ridge(r.x0, r.x1, height, c.x1, c.x2);
    add_ridge(r.y0, r.y1, height, c.y1, c.y2);
    return c;
}

} // namespace

std::vector<int32_t> parents_of_preorder(std::span<const int32_t> depths) {
    std::vector<int32_t> parents(depths.size(), -1);
    std::vector<int32_t> path; // the nodes from the root down to the one before
    for (size_t i = 0; i < depths.size(); ++i) {
        const auto depth = static_cast<size_t>(std::max(depths[i], 0));
        while (path.size() > depth) {
            path.pop_back();
        }
        if (!path.empty()) {
            parents[i] = path.back();
        }
        path.push_back(static_cast<int32_t>(i));
    }
    return parents;
}

SpaceTree::SpaceTree(std::vector<SpaceNode> nodes) : nodes_(std::move(nodes)) {
    const size_t n = nodes_.size();
    if (n == 0) {
        return;
    }
    nodes_[0].parent = -1;
    for (size_t i = 1; i < n; ++i) {
        SpaceNode& node = nodes_[i];
        if (node.parent < 0 || static_cast<size_t>(node.parent) >= i) {
            node.parent = 0;
        }
    }
    child_start_.assign(n + 1, 0);
    for (size_t i = 1; i < n; ++i) {
        ++child_start_[static_cast<size_t>(nodes_[i].parent) + 1];
    }
    for (size_t i = 0; i < n; ++i) {
        child_start_[i + 1] += child_start_[i];
    }
    child_list_.resize(n - 1);
    {
        std::vector<int32_t> next(child_start_.begin(), child_start_.end() - 1);
        for (size_t i = 1; i < n; ++i) {
            child_list_[static_cast<size_t>(next[static_cast<size_t>(nodes_[i].parent)]++)] =
                static_cast<int32_t>(i);
        }
    }
    // Children come after their parent in pre-order, so one pass from the end has every
    // child's weight before its parent needs it.
    weight_.assign(n, 0);
    children_weight_.assign(n, 0);
    for (size_t i = n; i-- > 0;) {
        const SpaceNode& node = nodes_[i];
        const int64_t own = std::max<int64_t>(node.own, 0);
        const int64_t least = add_saturated(own, children_weight_[i]);
        weight_[i] = std::max(std::max<int64_t>(node.cumulative, 0), least);
        if (i > 0) {
            const auto parent = static_cast<size_t>(node.parent);
            children_weight_[parent] = add_saturated(children_weight_[parent], weight_[i]);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        auto first = child_list_.begin() + child_start_[i];
        auto last = child_list_.begin() + child_start_[i + 1];
        std::sort(first, last, [this](int32_t a, int32_t b) {
            const int64_t wa = weight_[static_cast<size_t>(a)];
            const int64_t wb = weight_[static_cast<size_t>(b)];
            return wa != wb ? wa > wb : a < b;
        });
    }
}

int64_t SpaceTree::files_weight(int32_t k) const {
    const auto i = static_cast<size_t>(k);
    return std::max<int64_t>(weight_[i] - children_weight_[i], 0);
}

std::span<const int32_t> SpaceTree::children(int32_t k) const {
    const auto i = static_cast<size_t>(k);
    return {child_list_.data() + child_start_[i],
            static_cast<size_t>(child_start_[i + 1] - child_start_[i])};
}

PixelRect pixels_of(const SpaceRect& r) {
    const auto round = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    return {round(r.x0), round(r.y0), round(r.x1), round(r.y1)};
}

const SpaceTile* SpaceLayout::tile_at(int x, int y) const {
    for (const SpaceTile& tile : tiles) {
        if (pixels_of(tile.rect).contains(x, y)) {
            return &tile;
        }
    }
    return nullptr;
}

const SpaceBox* SpaceLayout::box_of(int32_t k) const {
    for (const SpaceBox& box : boxes) {
        if (box.node == k) {
            return &box;
        }
    }
    return nullptr;
}

std::vector<SpaceRect> squarify(std::span<const int64_t> weights, const SpaceRect& area) {
    std::vector<SpaceRect> out(weights.size(), SpaceRect{area.x0, area.y0, area.x0, area.y0});
    std::vector<size_t> items;
    double total = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] > 0) {
            items.push_back(i);
            total += static_cast<double>(weights[i]);
        }
    }
    if (items.empty() || area.width() <= 0 || area.height() <= 0) {
        return out;
    }
    const double scale = area.width() * area.height() / total;
    SpaceRect rest = area;
    size_t i = 0;
    while (i < items.size()) {
        const double w = rest.width();
        const double h = rest.height();
        const double side = std::min(w, h);
        if (side <= 0) {
            break; // rounding used the whole rectangle up: what is left has no area
        }
        // The row grows while its worst aspect ratio does not get worse. Its largest item is
        // the first and its smallest the last, the weights running largest first.
        const double largest = static_cast<double>(weights[items[i]]) * scale;
        double row = 0;
        double worst = std::numeric_limits<double>::infinity();
        size_t j = i;
        while (j < items.size()) {
            const double a = static_cast<double>(weights[items[j]]) * scale;
            const double s = row + a;
            const double ratio =
                std::max(side * side * largest / (s * s), s * s / (side * side * a));
            if (j > i && ratio > worst) {
                break;
            }
            worst = ratio;
            row = s;
            ++j;
        }
        const bool last_row = j == items.size();
        if (w >= h) {
            // A column at the left, its items from top to bottom.
            const double thickness = row / h;
            const double x_end = last_row ? rest.x1 : rest.x0 + thickness;
            double y = rest.y0;
            for (size_t k = i; k < j; ++k) {
                const double a = static_cast<double>(weights[items[k]]) * scale;
                const double y_end = k + 1 == j ? rest.y1 : y + a / thickness;
                out[items[k]] = {rest.x0, y, x_end, y_end};
                y = y_end;
            }
            rest.x0 = x_end;
        } else {
            // A row at the top, its items from left to right.
            const double thickness = row / w;
            const double y_end = last_row ? rest.y1 : rest.y0 + thickness;
            double x = rest.x0;
            for (size_t k = i; k < j; ++k) {
                const double a = static_cast<double>(weights[items[k]]) * scale;
                const double x_end = k + 1 == j ? rest.x1 : x + a / thickness;
                out[items[k]] = {x, rest.y0, x_end, y_end};
                x = x_end;
            }
            rest.y0 = y_end;
        }
        i = j;
    }
    return out;
}

int space_colour(const SpaceTree& tree, int32_t k) {
    if (k <= 0 || k >= tree.size()) {
        return 1;
    }
    int32_t top = k;
    while (tree.node(top).parent > 0) {
        top = tree.node(top).parent;
    }
    const std::span<const int32_t> tops = tree.children(0);
    const auto rank = std::find(tops.begin(), tops.end(), top) - tops.begin();
    return 2 + static_cast<int>(rank % 14);
}

SpaceLayout lay_out_space(const SpaceTree& tree, int32_t root, int width, int height,
                          const CushionShape& shape, const SpaceFileSizes* files) {
    SpaceLayout layout;
    layout.width = std::max(width, 0);
    layout.height = std::max(height, 0);
    layout.root = root;
    if (root < 0 || root >= tree.size() || width <= 0 || height <= 0 || tree.weight(root) <= 0) {
        return layout;
    }
    struct Work {
        int32_t node;
        SpaceRect rect;
        Cushion cushion; // the ridges of the rectangles around this one
        double ridge;    // the height of this rectangle's own ridges
        int colour;      // the chart colour of its tiles
        bool repeat;     // the whole of its parent's rectangle: its ridges are there already
    };
    // Below the drive's root every tile keeps its top-level directory's colour, zoomed in or
    // not; the drive's root itself shows in the first colour when it is one tile.
    const int root_colour = root == 0 ? 2 : space_colour(tree, root);
    // An explicit stack: a chain of single children may run thousands of levels deep.
    std::vector<Work> stack;
    stack.push_back(
        {root, {0, 0, double(width), double(height)}, {}, shape.height, root_colour, false});
    std::vector<int64_t> weights;
    std::vector<int32_t> order; // the items' nodes, −1 for the own files
    std::vector<Work> below;
    std::vector<int64_t> file_weights;
    std::vector<int32_t> file_order; // the files' places, −1 for the rest
    // The own files of node in rect, whose cushion `inside` has rect's ridges: one tile, or one
    // for each of its largest files and one for the rest (of its own files when rest_is_files).
    const auto add_files = [&](int32_t node, const SpaceRect& rect, const Cushion& inside,
                               double ridge, int colour, bool rest_is_files) {
        const auto listed = files != nullptr ? files->find(node) : SpaceFileSizes::const_iterator{};
        if (files == nullptr || listed == files->end() ||
            std::min(rect.width(), rect.height()) < space_min_side) {
            layout.tiles.push_back({node, rest_is_files, colour, rect, inside});
            return;
        }
        int64_t rest = tree.files_weight(node);
        file_weights.clear();
        file_order.clear();
        for (size_t i = 0; i < listed->second.size(); ++i) {
            const int64_t bytes = listed->second[i];
            if (bytes <= 0 || bytes > rest) {
                break;
            }
            file_weights.push_back(bytes);
            file_order.push_back(static_cast<int32_t>(i));
            rest -= bytes;
        }
        if (rest > 0) {
            // The rest goes in its place among the files, largest first.
            size_t at = 0;
            while (at < file_weights.size() && file_weights[at] >= rest) {
                ++at;
            }
            file_weights.insert(file_weights.begin() + static_cast<ptrdiff_t>(at), rest);
            file_order.insert(file_order.begin() + static_cast<ptrdiff_t>(at), -1);
        }
        const std::vector<SpaceRect> rects = squarify(file_weights, rect);
        for (size_t k = 0; k < file_order.size(); ++k) {
            const Cushion c = with_ridges(inside, rects[k], ridge);
            if (file_order[k] < 0) {
                layout.tiles.push_back({node, rest_is_files, colour, rects[k], c});
            } else {
                layout.tiles.push_back({node, true, colour, rects[k], c, file_order[k]});
            }
        }
    };
    while (!stack.empty()) {
        const Work work = stack.back();
        stack.pop_back();
        const Cushion cushion =
            work.repeat ? work.cushion : with_ridges(work.cushion, work.rect, work.ridge);
        layout.boxes.push_back({work.node, work.rect});
        const std::span<const int32_t> children = tree.children(work.node);
        size_t shown = 0;
        while (shown < children.size() && tree.weight(children[shown]) > 0) {
            ++shown;
        }
        const bool divide =
            shown > 0 && std::min(work.rect.width(), work.rect.height()) >= space_min_side;
        const bool is_drive_root = work.node == 0;
        if (!divide) {
            add_files(work.node, work.rect, cushion, work.ridge * shape.falloff, work.colour,
                      false);
            continue;
        }
        const int64_t files = tree.files_weight(work.node);
        weights.clear();
        order.clear();
        bool files_placed = files <= 0;
        for (size_t k = 0; k < shown; ++k) {
            const int64_t w = tree.weight(children[k]);
            if (!files_placed && files > w) {
                weights.push_back(files);
                order.push_back(-1);
                files_placed = true;
            }
            weights.push_back(w);
            order.push_back(children[k]);
        }
        if (!files_placed) {
            weights.push_back(files);
            order.push_back(-1);
        }
        const std::vector<SpaceRect> rects = squarify(weights, work.rect);
        // A directory that is all one child (no files of its own) shows only once: a chain of
        // such directories would otherwise pile ridge on ridge into one steep, dark cushion.
        const bool repeat = order.size() == 1;
        const double ridge = repeat ? work.ridge : work.ridge * shape.falloff;
        below.clear();
        int rank = 0;
        for (size_t k = 0; k < order.size(); ++k) {
            if (order[k] < 0) {
                add_files(work.node, rects[k], with_ridges(cushion, rects[k], ridge),
                          ridge * shape.falloff, is_drive_root ? 1 : work.colour, true);
                continue;
            }
            const int colour = is_drive_root ? 2 + rank % 14 : work.colour;
            ++rank;
            below.push_back({order[k], rects[k], cushion, ridge, colour, repeat});
        }
        // Reversed, so that the largest child comes off the stack first.
        stack.insert(stack.end(), below.rbegin(), below.rend());
    }
    return layout;
}
