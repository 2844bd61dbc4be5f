/*
 * Turns readable rows into tree records and writes their raw bytes where drive C's tree file
 * belongs under a temporary root. Installing also changes shared state, the drive map and the
 * current drive letter, so it must come before any code that looks up drive C. The temporary root
 * must outlive that code.
 */
#include "treemap_fixture.h"

#include "platform/drives.h"
#include "shell/shared_state.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

TreeRecord make_record(const FixtureRow& row) {
    TreeRecord record;
    record.tree_line.set(row.tree_line);
    record.path.set(row.path);
    record.own_size.set(row.own_size);
    record.cum_size_text.set(row.cum_size_text);
    record.attr.set(std::string(1, static_cast<char>(row.attr)));
    record.file_count.set(row.file_count);
    record.subtree_count.set(row.subtree_count);
    return record;
}

std::vector<FixtureRow> example_drive() {
    const std::string blank(12, ' ');
    // The own sizes add up to the root's 1,357,912, and a subtree count includes the directory
    // itself, so WINDOWS has 3. Names stand in separate literals because the D of DOS would
    // otherwise be read as part of the hex escape.
    return {
        {"\\ (ROOT)", "C:\\", 1234, "   1,357,912", 0x20, 7, 6},
        {"\xC3\xC4"
         "DOS",
         "C:\\DOS", 45678, blank, 0x10, 12, 1},
        {"\xC3\xC4"
         "WINDOWS",
         "C:\\WINDOWS", 1000000, "   1,300,000", 0x12, 30, 3},
        {"\xB3 \xC3\xC4"
         "SYSTEM",
         "C:\\WINDOWS\\SYSTEM", 300000, blank, 0x11, 250, 1},
        {"\xB3 \xC0\xC4"
         "TEMP",
         "C:\\WINDOWS\\TEMP", 0, blank, 0x10, 0, 1},
        {"\xC0\xC4"
         "BRIM",
         "C:\\BRIM", 11000, blank, 0x10, 1, 1},
    };
}

std::vector<TreeRecord> flat_drive(int n) {
    std::vector<TreeRecord> records;
    // Clamping before the cast keeps the count positive: 40000 records give 32767.
    records.push_back(make_record({"\\ (ROOT)", "C:\\", 0, "   9,999,999", 0x20, 0,
                                   static_cast<int16_t>(std::min(n, 32767))}));
    for (int i = 1; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%06d", i);
        const std::string connector = i + 1 < n ? "\xC3\xC4" : "\xC0\xC4";
        records.push_back(
            make_record({connector + name, std::string("C:\\") + name, 1000 + i,
                         std::string(12, ' '), 0x10, static_cast<int16_t>(i % 100), 1}));
    }
    return records;
}

std::string install_tree_file(const TempDir& root, const std::vector<TreeRecord>& records) {
    set_drive_map(DriveMap{{'C', root.path()}});
    shared_state().current_drive_letter.assign(1, 'C');
    root.make_dirs("BRIM");
    const std::string file = root / "BRIM/BRV32.TRE";
    // Truncating lets a test install a shorter file over an earlier one.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const TreeRecord& record : records) {
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return file;
}

std::string install_tree_file(const TempDir& root, const std::vector<FixtureRow>& rows) {
    std::vector<TreeRecord> records;
    for (const FixtureRow& row : rows) {
        records.push_back(make_record(row));
    }
    return install_tree_file(root, records);
}
