#pragma once

#include "platform/gui/mdi_child.h"
#include "treefile/directory_source.h"
#include "views/common/selection.h"

#include <string>
#include <string_view>

class DataArea;
class HeadingArea;
class Printer;
struct ScanOptions;

/// The tree map window ("BRVTREEMAP", icon 1104, 440 × 300): an MDI child holding the heading
/// area (20 pixels of captions at the top) and the data area (the scrolling listing below it).
/// Command 510 prints the listing through the printer object given at construction; without one
/// it does nothing.
///
/// The title is the one given, for apparent sizes. With Measure::disk it says " on disk" after
/// it when the listing comes from a database scan, and that the sizes stay apparent when only
/// the tree file is there (measure_title_suffix, as every view says it).
class TreeMapWindow : public MdiChild, public SelectingView {
  public:
    /// Builds the data area (which opens the tree file of the drive, scanning the drive first
    /// with scan_options when it has none) and the heading area. printer is not owned; may be
    /// null. scan_options are read only during construction.
    TreeMapWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                  char drive_letter, const ScanOptions& scan_options,
                  Measure measure = Measure::apparent);
    ~TreeMapWindow() override;

    DataArea* data_area() const { return data_; }
    HeadingArea* heading_area() const { return heading_; }
    /// The data area's selection.
    const std::optional<SelectedDirectory>& selected_directory() const override;
    char view_drive() const override;
    void reload(const ScanOptions& scan_options) override;

  protected:
    void on_size(int w, int h) override;

  private:
    void print();

    Printer* printer_;
    DataArea* data_ = nullptr;
    HeadingArea* heading_ = nullptr;
};
