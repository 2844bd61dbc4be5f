#pragma once

// A drive C of the test's own with a tree file written record by record, for
// the pie and bar tests: only `path` and `own_size` matter to those views.

#include "platform/drives.h"
#include "temp_dir.h"
#include "treefile/tree_file.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct FixtureDir {
    std::string path; // DOS path, "C:\" for the root
    int64_t own_size = 0;
};

class FixtureDrive {
  public:
    FixtureDrive() {
        drive_.make_dirs("BRIM");
        set_drive_map({{'C', drive_.path()}});
    }
    const TempDir& dir() const { return drive_; }

    /// Replaces the tree file with these records, in order.
    void write(const std::vector<FixtureDir>& dirs) const {
        TreeFile file;
        if (file.create('C') != 0) {
            throw std::runtime_error("cannot create the fixture tree file");
        }
        std::vector<TreeRecord> records;
        for (const FixtureDir& d : dirs) {
            TreeRecord r{};
            r.tree_line.set(d.path);
            r.path.set(d.path);
            r.own_size.set(static_cast<int32_t>(d.own_size));
            records.push_back(r);
        }
        if (!records.empty() && file.records().write_many(records.data(), records.size()) != 0) {
            throw std::runtime_error("cannot write the fixture tree file");
        }
        file.close();
    }

  private:
    TempDir drive_;
};
