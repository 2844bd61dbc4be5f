#pragma once

#include "platform/gui/accessible_view.h"
#include "platform/gui/gdi_types.h"
#include "treefile/directory_source.h"
#include "views/common/shown_size_units.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QEvent;
class QMenu;
class QPoint;
struct ScanOptions;
class DriveSource;
class QWidget;
struct Directory;

/// The directory a view has selected, with what the Directory commands need of it: where it is
/// in the view's source, its paths, its figures in the view's measure and what it is on the
/// drive. Each view keeps its own selection.
struct SelectedDirectory {
    /// The directory's index in the view's source (0 the root, then the listing's pre-order).
    int64_t index = -1;
    char drive_letter = 'C';
    /// The whole path as the view shows it, in UTF-8: the native path from a database scan,
    /// "C:\WORK\SRC" from a tree file.
    std::string shown_path;
    /// The native path, for the file manager, the clipboard and the commands that act on the
    /// directory; empty when the view cannot tell it (a name that is not UTF-8 in a database
    /// scan, whose shown path has U+FFFD in its place).
    std::string native_path;
    /// The name as a title says it, in UTF-8: the last name of the path, the shown path for the
    /// root.
    std::string name;
    /// 0 for the root, 1 for the top level, 1 more a level below.
    int level = 0;
    Measure measure = Measure::apparent;
    int64_t own = 0;
    /// The bytes of the whole subtree (the directory's own when nothing below it holds any).
    int64_t cumulative = 0;
    int64_t files = 0;
    /// Directories below it, at every level.
    int64_t subdirectories = 0;
    bool root = false;
    /// X:\BRIM, where the tree file lives.
    bool brim = false;
    /// Another file system is mounted on it.
    bool mount_point = false;
    /// The figures are a database scan's.
    bool from_database = false;
};

/// Directory k of a view's source, just read as `directory`, as a selection in the source's
/// measure. shown_path is the path the view shows (UTF-8).
SelectedDirectory describe_directory(DriveSource& source, const Directory& directory, int64_t k,
                                     std::string shown_path);

/// Directory k of a view's source as a selection. Nothing when k cannot be read.
std::optional<SelectedDirectory> read_selected_directory(DriveSource& source, int64_t k);

/// Where the selected directory is in a source now (the drive may have been scanned since it
/// was selected): its index when the directory there still has its shown path, else the
/// directory of its level and name that has it; −1 when there is none.
int64_t find_directory(DriveSource& source, const SelectedDirectory& directory);

/// The files of the whole subtree of directory k of a source (its own and every directory's
/// below it); −1 when the source cannot be read.
int64_t subtree_file_count(DirectorySource& source, int64_t k);

/// The files of the selected directory's whole subtree in the drive's source as the views
/// find it now; −1 when the directory is not there or the source cannot be read.
int64_t files_below(const SelectedDirectory& directory);

/// The tooltip of a directory: the whole path (visible_text: a control character or a mark that
/// steers the text's direction shows as '?'), then its own and cumulative sizes in the measure,
/// its files and the directories below it, one a line. Sizes are in the units: "Own: 1,234 bytes"
/// in bytes, "Own: 1.2 KB" in units (" on disk" after either in disk usage).
std::string directory_tooltip(const SelectedDirectory& directory,
                              SizeUnits units = shown_size_units());

/// The directory as a screen reader speaks it: its name (the shown path for the root), and
/// its tooltip's lines after the path joined into one ("Own: 1,234 bytes, Cumulative: ...");
/// drawn at rect of the view (empty: the whole view).
AccessibleItem accessible_directory(const SelectedDirectory& directory, const QRect& rect = {});

class SelectingView;

/// The selection of one view. Each change is told to the main window
/// (view_command::selection_changed), which greys or enables its Directory commands.
class DirectorySelection {
  public:
    const std::optional<SelectedDirectory>& current() const { return current_; }
    bool has(int64_t index) const { return current_ && current_->index == index; }
    /// Selects a directory or, with nothing, none. A directory selected in a view linked with
    /// others (link_to) is then told to them (tell_linked_views); selecting none is not.
    void set(std::optional<SelectedDirectory> directory);
    /// The view whose selection this is, for the views linked with it; nullptr: none (not
    /// owned; it must outlive the selection or unlink first).
    void link_to(const SelectingView* view) { linked_ = view; }

  private:
    std::optional<SelectedDirectory> current_;
    const SelectingView* linked_ = nullptr;
};

/// The views that show one drive's directories side by side and follow each other's selection:
/// a directory selected in a space map is selected in the tree maps of its drive, and one
/// selected in a tree map is outlined in its space maps.
enum class LinkedView { none, tree_map, space_map };

/// A view whose directories can be selected: the frame's Directory commands act on the
/// selection of the active view.
class SelectingView {
  public:
    virtual ~SelectingView() = default;
    virtual const std::optional<SelectedDirectory>& selected_directory() const = 0;
    /// The drive the view shows.
    virtual char view_drive() const = 0;
    /// Reads the drive's source again after a command changed its tree file and scan (a
    /// missing tree file is scanned with the options); the selection is dropped.
    virtual void reload(const ScanOptions& scan_options) = 0;
    /// The kind of linked view it is; none for a view that neither tells nor follows.
    virtual LinkedView linked_view() const { return LinkedView::none; }
    /// Selects a directory that a linked view of the same drive has just selected, found in
    /// this view's source (find_directory); nothing happens when it is not there. The default
    /// does nothing.
    virtual void follow_selection(const SelectedDirectory& directory) { (void)directory; }
};

/// Has every view of the main window that is linked with `from` (LinkedView: a tree map with a
/// space map, either way, of the same drive) follow the directory `from` has selected. A call made
/// while views follow one does nothing, so that what a view selects in following is not told back.
void tell_linked_views(const SelectingView& from);

/// The main window's "&Directory" popup, for a view whose own context menu holds its commands
/// too; nullptr when there is none.
QMenu* directory_menu();

/// Answers a tooltip event of a view's viewport with text_at(x, y) of the point it asks about:
/// the text as the tooltip, shown as plain text (a name's "<h1>" shows as written), or none when
/// the text is empty. False for any other event.
bool answer_tooltip(QEvent* e, QWidget* viewport,
                    const std::function<std::string(int x, int y)>& text_at);

/// Opens the main window's "&Directory" popup as a context menu at global_pos (in the screen
/// coordinates of Qt), its items greyed or enabled as the menu bar has them. Does nothing when
/// there is no such popup.
void show_directory_menu(const QPoint& global_pos);

/// The colours a selected row, slice or bar is marked with: the desktop's highlight and the
/// text drawn on it, as GDI colours.
ColorRef selection_colour();
ColorRef selection_text_colour();
