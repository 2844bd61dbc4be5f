#pragma once

#include "treefile/tree_record.h"

#include <cstdint>
#include <map>

/// What one scan learns that the tree file's fields cannot hold: the own sizes above 32 bits,
/// by record number. The scan owns it; the walk fills it and the size pass sums the real bytes
/// from it.
class ScanResult {
  public:
    /// The own size of record k in bytes: the one noted for it when its field is saturated,
    /// else the field.
    int64_t own_size(int64_t k, const TreeRecord& record) const;
    /// Stores bytes as the own size of record k, saturated in the field and noted here in full
    /// when it does not fit.
    void set_own_size(int64_t k, TreeRecord& record, int64_t bytes);

  private:
    std::map<int64_t, int64_t> oversized_;
};
