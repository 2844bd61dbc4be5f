#pragma once

#include "platform/gui/mdi_child.h"
#include "treefile/directory_source.h"
#include "views/common/change_follower.h"
#include "views/common/measured_view.h"
#include "views/common/view_protocol.h"

#include <string>
#include <string_view>

class FilesArea;
class FilesHeading;
class FindBar;
class MdiFrame;
class Printer;
struct ScanOptions;

/// The Largest Files window ("BRVFILES", 560 × 300): the largest files of the drive's newest
/// complete database scan as a table under a heading strip, with a find bar (Ctrl+F, F3,
/// Shift+F3) that looks through the files' names. Command 510 prints the table through the
/// printer object given at construction (nothing without one); the window counts as a printable
/// view while it exists.
///
/// At construction it opens the drive's tree file as every view does (open_or_scan scans the
/// drive first, with scan_options, when it has none), then reads the table once (file_table.h).
/// The title says " on disk" after the one given for disk usage.
///
/// The window follows its drive: when a change of the drive is told (a scan, a rescan, a move
/// to the trash; scan/drive_changes.h) it reads the table again from the event loop, and
/// show_measure() reads it in another measure; the scroll position and the selected file stay
/// where the rows allow.
class LargestFilesWindow : public MdiChild, public MeasuredView {
  public:
    LargestFilesWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                       char drive_letter, const ScanOptions& scan_options,
                       Measure measure = Measure::apparent);
    ~LargestFilesWindow() override;

    FilesArea* files_area() const { return area_; }
    FilesHeading* heading_area() const { return heading_; }
    FindBar* find_bar() const { return find_; }
    void show_measure(Measure measure) override;
    /// Reads the table of the drive's newest scan again.
    void reload();

  protected:
    void on_size(int w, int h) override;

  private:
    void print();
    void set_title();

    PrintableViewMark printable_;
    Printer* printer_;
    std::string cp437_title_;
    char drive_letter_;
    Measure measure_;
    FilesArea* area_ = nullptr;
    FilesHeading* heading_ = nullptr;
    FindBar* find_ = nullptr;
    ChangeFollower follower_{[this] { reload(); }};
};
