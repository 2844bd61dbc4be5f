#pragma once

#include "db/scan_growth.h"

class MdiChild;
class MdiFrame;
class Printer;

/// The flow of Options > Growth...: finds the drive's complete scans in the scan database (those
/// of its letter with the root it has now), asks in the growth dialog which earlier one to
/// compare the newest with, compares them and returns the growth view titled "Drive C Growth
/// since <date time>", constructed but not yet created. Returns nullptr after Cancel, and after
/// a message box ("INFO") when the database cannot be read, holds no scan of the drive or only
/// one, or the comparison fails. The measure is the one the views show.
MdiChild* make_growth_view(MdiFrame* frame, Printer* printer, char drive_letter,
                           GrowthMeasure measure);
