// The bar graph's reading of the tree file: the window's table of own sizes, then paints at a
// few scroll positions, which read the labels of the bars they draw. The input is the whole
// tree file.
#include "platform/gui/device_context.h"
#include "scan/drive_source.h"
#include "scan/scan_options.h"
#include "tests/fuzz/fuzz_drive.h"
#include "views/bar/bar_drawing.h"
#include "views/bar/bar_window.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensure_gui_application();
    FuzzDrive& drive = FuzzDrive::get();
    drive.write_tree_file(data, size);

    BarWindow window(nullptr, "Bar Graph", nullptr, drive.letter(), ScanOptions{});
    if (window.bar_count() != static_cast<int64_t>(size / 157)) {
        std::abort();
    }
    // The labels are read through a source of the drive's tree file, as the window's are.
    const std::unique_ptr<DriveSource> labels = open_drive_source(
        drive.letter(), ScanOptions{},
        SourceRequest{.without_tree_file = WithoutTreeFile::show_recorded, .tree_file_only = true});
    QImage image(400, 300, QImage::Format_RGB32);
    for (long scroll : {0L, static_cast<long>(window.bar_count() / 2),
                        static_cast<long>(window.bar_count() + 3)}) {
        image.fill(Qt::white);
        DeviceContext dc(image);
        BarGraphView view;
        view.bars = &window.bar_table();
        view.source = labels.get();
        view.font = window.bar_font();
        view.scroll_x = scroll;
        dc.set_viewport_org(static_cast<int>(-8 * scroll), 0);
        draw_bar_graph(
            dc, view,
            Rect{static_cast<int>(8 * scroll), 0, static_cast<int>(8 * scroll) + 400, 300});
    }
    return 0;
}
