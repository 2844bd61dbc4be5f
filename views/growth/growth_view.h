#pragma once

#include "db/scan_growth.h"

#include <memory>
#include <optional>
#include <vector>

class MdiChild;
class MdiFrame;
class Printer;

/// The flow of Options > Growth...: finds the drive's complete scans in the scan database (those
/// of its letter with the root it has now), asks in the growth dialog which earlier one to
/// compare the newest with, compares them and returns the growth view titled "Drive C Growth
/// since <date time>", constructed but not yet created. Returns nullptr after Cancel, and after
/// a message box ("INFO") when the database cannot be read, holds no scan of the drive or only
/// one, or the comparison fails. The measure is the one the views show.
MdiChild* make_growth_view(MdiFrame* frame, Printer* printer, char drive_letter, Measure measure);

/// Two scans of a drive the user chose to compare.
struct ChosenScans {
    std::unique_ptr<ScanDatabase> database;
    /// The drive's complete scans of the root it has now, newest first.
    std::vector<ScanSummary> scans;
    int64_t older = 0;
    int64_t newer = 0;
};

/// The choosing part of the flow: finds the drive's complete scans, then asks in the growth
/// dialog which of those that ended before the scan newer (0: the newest) to compare it with.
/// Nothing after Cancel, and after a message box ("INFO") when the database cannot be read,
/// holds no scan of the drive, newer is not among them, or no scan ended before it.
std::optional<ChosenScans> choose_earlier_scan(MdiFrame* frame, char drive_letter,
                                               int64_t newer = 0);
