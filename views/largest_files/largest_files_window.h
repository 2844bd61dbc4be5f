#pragma once

#include "platform/gui/mdi_child.h"
#include "treefile/directory_source.h"
#include "views/common/view_protocol.h"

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
class LargestFilesWindow : public MdiChild {
  public:
    LargestFilesWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                       char drive_letter, const ScanOptions& scan_options,
                       Measure measure = Measure::apparent);
    ~LargestFilesWindow() override;

    FilesArea* files_area() const { return area_; }
    FilesHeading* heading_area() const { return heading_; }
    FindBar* find_bar() const { return find_; }

  protected:
    void on_size(int w, int h) override;

  private:
    void print();

    PrintableViewMark printable_;
    Printer* printer_;
    FilesArea* area_ = nullptr;
    FilesHeading* heading_ = nullptr;
    FindBar* find_ = nullptr;
};
