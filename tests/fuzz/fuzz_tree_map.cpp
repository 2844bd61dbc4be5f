// The tree map's reading and drawing of the tree file: the data area paints every row of the
// listing onto an offscreen image, and the printout prints every page onto another. The input
// is the whole tree file.
#include "platform/gui/device_context.h"
#include "scan/drive_source.h"
#include "tests/fuzz/fuzz_drive.h"
#include "tests/paintable_data_area.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_printout.h"
#include "views/treemap/tree_row.h"

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Enough rows for any input the runs give (8 KiB is 52 records); longer files paint their
// first rows.
constexpr int band_height = 60 * screen_row_height;
constexpr int max_pages = 4;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ensure_gui_application();
    FuzzDrive& drive = FuzzDrive::get();
    drive.write_tree_file(data, size);

    {
        PaintableDataArea area;
        if (area.count() != static_cast<int64_t>(size / 157)) {
            std::abort();
        }
        QImage image(640, band_height, QImage::Format_RGB32);
        image.fill(Qt::white);
        DeviceContext dc(image);
        area.paint(dc, Rect{0, 0, 640, band_height});
    }

    TreePrintout printout("BRIM Print",
                          std::make_unique<ListingSource>(open_drive_source(
                              drive.letter(), ScanOptions{},
                              SourceRequest{.without_tree_file = WithoutTreeFile::show_recorded,
                                            .tree_file_only = true})));
    QImage page(850, 1100, QImage::Format_RGB32);
    DeviceContext dc(page);
    printout.set_print_params(&dc, Size{850, 1100});
    int min_page = 0, max_page = 0, from_page = 0, to_page = 0;
    printout.get_dialog_info(min_page, max_page, from_page, to_page);
    for (int p = 1; p <= max_pages; ++p) {
        page.fill(Qt::white);
        printout.print_page(p);
        if (!printout.has_next_page(p)) {
            break;
        }
    }
    return 0;
}
