#pragma once

// The tree map's data area with its paint open to a caller, for the tests and the fuzz target
// that draw parts of the listing onto an image with an update rectangle of their choice.

#include "scan/scan_options.h"
#include "views/treemap/data_area.h"

class PaintableDataArea : public DataArea {
  public:
    explicit PaintableDataArea(char drive_letter = 'C')
        : DataArea(nullptr, "Data Area", drive_letter, ScanOptions{}) {}
    using DataArea::paint;
};
