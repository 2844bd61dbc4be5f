#pragma once

#include "platform/gui/mdi_child.h"
#include "treefile/directory_source.h"
#include "views/common/measured_view.h"
#include "views/common/selection.h"
#include "views/treemap/branch_folds.h"
#include "views/treemap/listing_order.h"

#include <string>
#include <string_view>

class DataArea;
class FindBar;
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
/// the tree file is there (measure_title_suffix, as every view says it). The drive's path and
/// the time of the listed scan follow (view_title.h), again after each reload.
///
/// With ListingOrdering::largest_first each directory's children are listed largest first
/// (listing_order.h). Ctrl+F opens the find bar at the bottom, which looks through the names of
/// the directories in view (not those inside folded branches) on a thread of its own, through a
/// copy of the listing's source; F3 and Shift+F3 find the next and the previous, and a match is
/// shown in the middle of the listing (find_bar.h).
///
/// The window keeps its folded branches (data_area.h) by path for as long as it is open: a
/// reload lists the drive again and folds the same directories wherever they are then.
///
/// The window follows its drive (data_area.h) and the frame's options: show_measure and
/// show_ordering list the drive again in the new measure or order, the title saying the measure,
/// the top row and the selection kept where the directories are still listed.
class TreeMapWindow : public MdiChild, public SelectingView, public MeasuredView {
  public:
    /// Builds the data area (which opens the tree file of the drive, scanning the drive first
    /// with scan_options when it has none) and the heading area. printer is not owned; may be
    /// null. The data area keeps a copy of scan_options for its reloads.
    TreeMapWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                  char drive_letter, const ScanOptions& scan_options,
                  Measure measure = Measure::apparent,
                  ListingOrdering ordering = ListingOrdering::file_system);
    ~TreeMapWindow() override;

    DataArea* data_area() const { return data_; }

    /// The Change column (data_area.h): shown against the older scan older of the listed
    /// database scan; a comparison that fails is told in a message box and the column goes.
    void show_changes(int64_t older);
    void hide_changes();
    bool changes_shown() const;
    /// The database scan listed; 0 when the listing comes from the tree file, which holds no
    /// history to compare with.
    int64_t listed_scan() const;
    HeadingArea* heading_area() const { return heading_; }
    /// The data area's selection.
    const std::optional<SelectedDirectory>& selected_directory() const override;
    char view_drive() const override;
    void reload(const ScanOptions& scan_options) override;
    /// Linked with the space maps of its drive: a directory selected in one is selected here,
    /// scrolled into view, and one selected here is outlined there.
    LinkedView linked_view() const override { return LinkedView::tree_map; }
    void follow_selection(const SelectedDirectory& directory) override;
    void show_measure(Measure measure) override;
    /// Lists each directory's children in the ordering from now on.
    void show_ordering(ListingOrdering ordering);
    ListingOrdering ordering() const { return ordering_; }
    FindBar* find_bar() const { return find_; }
    /// The selected row of the listing; −1 for none.
    int64_t selected_row() const;
    /// The branches folded in the window, by path.
    const BranchFolds& branch_folds() const { return folds_; }

  protected:
    void on_size(int w, int h) override;

  private:
    void print();
    void make_find_bar();
    /// The title for the measure the listing is in, and the find bar's matches, after a refresh.
    void follow_listing();

    Printer* printer_;
    std::string cp437_title_;
    ListingOrdering ordering_;
    // The data area folds through it; it outlives every listing the area shows.
    BranchFolds folds_;
    DataArea* data_ = nullptr;
    HeadingArea* heading_ = nullptr;
    FindBar* find_ = nullptr;
};
