#pragma once

#include "treefile/directory_source.h"
#include "treefile/tree_file.h"

/// The directories of a tree file: directory k is record k. The caller opens and closes the
/// file; the source reads it in blocks (treefile/record_blocks.h) and leaves its position
/// unspecified.
class TreeFileSource final : public DirectorySource {
  public:
    explicit TreeFileSource(TreeFile& file) : file_(file) {}

    int64_t count() override { return file_.count(); }
    int read(int64_t first, int64_t end, const Visit& visit) override;

  private:
    TreeFile& file_;
};
