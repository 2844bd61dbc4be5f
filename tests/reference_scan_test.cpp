// The reference scan itself: where its literal rules part from the program's on purpose.
#include "reference_scan.h"

#include "scan/drive_scan.h"
#include "scan/tree_format.h"
#include "scan_fixture.h"
#include "treefile/shared_tree_file.h"
#include "treefile/tree_paths.h"

#include <gtest/gtest.h>

// The program leaves names with box-drawing bytes as they are; the literal formatting, run on
// the walk's provisional lines, changes them, so the random trees compared with it have none.
TEST(ReferenceScan, LiteralFormattingChangesNamesWithBoxDrawingBytes) {
    ScanDrive drive;
    drive.make_box_drawing_names();
    scan_drive('C', test_scan_options());

    TreeFile& file = shared_tree_file();
    ASSERT_EQ(file.open('C'), 0);
    for (int64_t k = 1; k < file.count(); ++k) {
        TreeRecord record;
        ASSERT_EQ(file.read(k, record), 0);
        record.tree_line.set(provisional_tree_line(path_depth(record.path.view()),
                                                   last_component(record.path.view())));
        ASSERT_EQ(file.write(k, record), 0);
    }
    reference_format_tree(file.count());
    TreeRecord literal;
    ASSERT_EQ(file.read(2, literal), 0);
    file.close();
    EXPECT_EQ(literal.path.str(), "C:\\A\\\xB3x\xC3\xC0");
    EXPECT_NE(literal.tree_line.str(), line("| `-") + "\xB3x\xC3\xC0");
}
