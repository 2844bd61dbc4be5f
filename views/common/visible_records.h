#pragma once

#include <cstdint>

/// The records a paint of a listing's data area has to draw: record k is the row whose top is
/// y = 15 × (k + 1) and whose drawing covers y to y + extent − 1 (extent is the larger of the
/// row height and the text height, since text drawn with an opaque background may hang over
/// into the next row). Drawing exactly these records, in order, gives the same pixels inside the
/// band as drawing every record of the file.
struct RecordSpan {
    int64_t first = 0; ///< first record to draw
    int64_t last = -1; ///< last record to draw; the span is empty when last < first
    bool empty() const { return last < first; }
    int64_t size() const { return empty() ? 0 : last - first + 1; }
};

/// The records of a file of `count` records whose rows meet the band of logical y from top
/// (inside) to bottom (outside), with rows of the given extent (at least 1).
RecordSpan records_meeting(int64_t top, int64_t bottom, int64_t count, int extent);
