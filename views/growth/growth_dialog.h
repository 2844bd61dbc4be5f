#pragma once

#include "db/scan_reader.h"
#include "platform/gui/dialog.h"
#include "views/common/shown_size_units.h"

#include <cstdint>
#include <string>
#include <vector>

/// The entry of a scan in the growth dialog's list: its end time (local), its directories and
/// its apparent and on-disk totals ("2026-12-18 20:21:36  1,234 dirs  5,678,901 bytes
/// 6,000,000 on disk"); in units "... 1,234 dirs  5.4 MB  5.7 MB on disk".
std::string growth_scan_entry(const ScanSummary& scan, SizeUnits units = shown_size_units());

/// The list of the growth dialog.
constexpr int growth_scan_list_id = 120;

/// The growth dialog "Growth Since" (resource GROWTHSCANS), run modally: its list 120 holds
/// the earlier scans it is given, newest first, the first selected. OK, or a double click on
/// an entry, stores that scan's id in chosen and ends with IDOK; Cancel and the close box end
/// with IDCANCEL and leave chosen alone.
class GrowthDialog : public Dialog {
  public:
    GrowthDialog(QWidget* parent, std::vector<ScanSummary> earlier, int64_t& chosen);

    ListBox* scan_list() const { return list_; }
    void setup_window() override;
    void ok() override;

  private:
    std::vector<ScanSummary> earlier_;
    int64_t& chosen_;
    ListBox* list_ = nullptr;
};
