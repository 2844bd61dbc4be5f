#pragma once

#include "platform/gui/child_window.h"
#include "views/common/view_protocol.h"

#include <cstdint>
#include <string_view>

class HeadingArea;
struct ScanOptions;

/// The scrolling part of the tree map: one row per record of the drive's tree file, 15 pixels
/// high, from y = 15 down; scroll units 8 pixels across and 15 down. It counts as a printable
/// view from its construction to its destruction (view_protocol.h).
///
/// The drive letter is given; the record count is fixed at construction (open_or_scan may scan
/// the drive first, with the given scan options, which are read only during construction). Every
/// paint reopens the tree file and draws the records whose rows meet the update rectangle; a tree
/// file that cannot be reopened ends the program with the run time's error report. A damaged file
/// never breaks a paint: a short file shows fewer rows, a length byte above its field's capacity
/// reads as the capacity.
class DataArea : public ChildWindow {
  public:
    DataArea(QWidget* parent, std::string_view cp437_title, char drive_letter,
             const ScanOptions& scan_options);
    ~DataArea() override;

    /// The heading area that repaints with every paint of this area (not owned; may be null).
    void set_heading(HeadingArea* heading) { heading_ = heading; }
    char drive() const { return drive_; }
    /// Records in the tree file when the area was made.
    int64_t count() const { return count_; }

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;
    void on_size(int w, int h) override;

  private:
    PrintableViewMark printable_;
    HeadingArea* heading_ = nullptr;
    char drive_;
    int64_t count_ = 0;
};
