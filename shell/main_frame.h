#pragma once

#include "platform/gui/dialog.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "scan/scan_options.h"
#include "treefile/directory_source.h"
#include "treefile/size_text.h"
#include "views/treemap/listing_order.h"

#include <QPointer>

#include <memory>
#include <set>
#include <string>

class LiveDrive;
struct OtherHostDrive;
class MdiChild;
struct SelectedDirectory;
class Printer;
class Ribbon;
class WaitProgress;

/// The main frame window "Brimview" (class "BrvWindow"): the MDI frame with menu 100, the
/// ribbon across the top of its client area and the MDI client below it. Every command of the
/// menu and the ribbon arrives here by number and is carried out before send_command returns.
///
/// - View commands (1021 to 1025, 1040, 1045, 1046) build the title from the current drive
///   letter, construct the view through view_factory.h, have the framework create it as an MDI
///   child and close the wait dialog where the command calls for it.
/// - 1102 shows the modeless wait dialog "Patience !!!!!", whose control 2099 receives the
///   scan's progress and 2100 and 2101 the directories done and the time left (WaitProgress);
///   its Cancel stops the scan at its next directory, which leaves the earlier tree file and
///   scans as they were: Regen Tree then opens nothing, a view command that had to scan its
///   drive first (it does so before making the view) opens no view, a rescan changes nothing.
///   A scan that runs inside a view's construction cannot be cancelled (its button is grey). 1104
///   keeps pri&Nt and the ribbon's print button slot in step with the printable view count.
/// - While one of the commands that read or write the tree file runs (a view command, Regen
///   Tree, Select Drive, Print), a second one is refused: it can only arrive through the
///   message pump of a scan running inside the first, and would open a view of, print, scan
///   or change the drive under the file being written. Exit, help, About, Print Setup and the
///   window commands still work; closing the frame then ends the program at once.
///
/// When the program ends through the text output window (a fatal error), the frame steps aside
/// before that window holds the program: the wait dialog is hidden and the frame, with its
/// menu, ribbon and MDI children, is disabled, so that only the text window answers.
///
/// Owns the ribbon (as its child window), the printer object and the scan options every scan
/// it starts runs with: they are handed to each view that may scan, and the regenerate flow
/// uses them. Their before-scan hook shows the wait dialog (1102) and their listener is the
/// wait dialog's progress.
///
/// The frame also owns the measure the views weigh directories by: "&Apparent Sizes" (1041, the
/// default) or "Disk &Usage" (1042), a pair of radio items at the bottom of "&Options". The
/// choice is kept in the user's settings (QSettings "brimview"/"brimview", key views/measure)
/// and read back by the next frame. Each view takes the measure when it is opened, and every
/// open view that weighs directories (views/common/measured_view.h) shows the new one when it
/// changes.
///
/// "Largest &First" (1047), a check item below them, has the tree maps list each directory's
/// children largest first, those opened next and those open; kept in the same settings under
/// views/largest_first.
///
/// "Sizes in &KB, MB, GB" (1056), a check item below it, has every view write its byte counts
/// in 1,024-based units with one decimal (treefile/size_text.h) instead of every byte with
/// commas; off by default, kept under views/sizes_in_units. It sets the units the views read
/// when they draw (views/common/shown_size_units.h) and repaints every open view at once.
/// "Files in Space &Map" (1057), a check item below it, off at first, gives the largest files
/// tiles of their own in every space map, open or opened later; kept under
/// views/files_in_space_map.
///
/// "Tree File &on the Drive" (1059), a check item below it, asks for the current drive's tree
/// file in the drive's own BRIM instead of the per-user place (platform/brim_dir.h); checked
/// while the current drive is asked for, turned per drive and kept under
/// drives/tree_file_on_drive as the list of the drive roots asked for, which the next frame
/// hands to the layer. Greyed while BRIMVIEW_TREE_ON_DRIVE=1 asks for every drive; refused while
/// a command that reads or writes the tree file runs (guarded as those are).
///
/// "E&xcluded Directories..." (1058), below it, edits the patterns that every scan of the
/// current drive started by the frame or a view leaves out (shell/exclusion_dialog.h), kept
/// per drive under drives/<letter>/excluded; the scan options ask for them at each scan
/// (ScanOptions::drive_exclusions), and Rescan This Directory leaves out what the scan it
/// brings up to date left out.
///
/// "Li&ve Updates" (1060), the last item of "&Options", a check item on by default and kept
/// under drives/live_updates, watches the current drive once it has a complete scan
/// (shell/live_drive.h), so that every open view of it follows the disk as it changes. The
/// title then says so after the frame's name: "Brimview - C live", "Brimview - C partly live (12
/// directories unwatched)", "Brimview - C watched by process 4242" (brimscan watch holds the
/// drive), "Brimview - C not watched: why"; without a suffix while off or before the drive's
/// first scan. Regen Tree, Rescan This Directory and a view command's scan stop the watcher
/// while they run and start it again afterwards; closing the frame stops it.
///
/// "Chang&e Column..." (1049) toggles the Change column of the active tree map (the change of
/// each directory since an earlier scan, chosen in the growth dialog); it is checked while the
/// active view shows the column. A tree map of the tree file alone has none: the item says so.
///
/// "Open &Directory..." (1070), the first item of "&File", asks for a directory with a folder
/// dialog and charts it as a drive (open_directory).
///
/// The "&Directory" popup, between "&Options" and "&Help", acts on the active view's selected
/// directory (views/common/selection.h); the views open the same popup as their context menu.
/// Its items are greyed while the active view has nothing selected and while a command that
/// reads or writes the tree file runs (they are guarded as those are). Open in File Manager and
/// Copy Path need the directory's native path, which a view of a tree file may not know.
/// - Open in File Manager hands the directory's file URL to the desktop's default handler; a
///   message box says so when there is none.
/// - Copy Path puts the native path on the clipboard as text.
/// - Chart This Directory opens the cumulative pie of the directory's subtree.
/// - Rescan This Directory walks the directory again under the wait dialog and puts its subtree
///   in place of the old one in the tree file and a new scan (scan/subtree_rescan.h).
/// - Move to Trash refuses the drive's root, BRIM and a mount point with a message, otherwise
///   asks, naming the path, the cumulative size and the subtree's files, No the default; on Yes
///   it moves the directory to the freedesktop trash and takes its subtree out of the tree file
///   and the scan. A failure is reported and changes nothing.
/// After either, every open view of that drive reads its tree file and scan again: the change
/// is told through the drive source layer (scan/drive_changes.h), which every view listens to.
///
/// Another host's drive (platform/drives.h: chosen in Select Drive, or `brimview web01:/srv`)
/// is read-only here: its views show its newest complete scan and never scan it; Open in File
/// Manager, Rescan This Directory and Move to Trash are grey for its views' selections, and Live
/// Updates, Excluded Directories... and Tree File on the Drive while it is the current drive,
/// each with the reason in its tooltip ("web01:/srv is
/// a scan of another machine"); Regen Tree's dialog offers it grey; Copy Path gives the path
/// after the host's name ("web01:/srv/www").
class MainFrame : public MdiFrame {
  public:
    MainFrame();
    ~MainFrame() override;

    Ribbon* ribbon() const { return ribbon_; }
    Printer* printer() const { return printer_.get(); }
    /// The wait dialog while it is shown, else nullptr.
    Dialog* wait_dialog() const { return wait_dialog_; }
    /// True while a command that reads or writes the tree file runs; the others of its kind
    /// are refused meanwhile.
    bool busy() const { return busy_; }
    /// The options of every scan the frame or its views start (a caller may wrap the listener,
    /// and must restore it before the frame goes).
    ScanOptions& scan_options() { return scan_options_; }
    /// The measure the next view is opened with.
    Measure measure() const { return measure_; }
    /// Chooses the measure: checks its menu item and keeps it in the settings.
    void set_measure(Measure measure);
    /// How the next tree map orders each directory's children.
    ListingOrdering ordering() const { return ordering_; }
    /// Chooses it: checks or clears "Largest First" and keeps it in the settings.
    void set_ordering(ListingOrdering ordering);
    /// Chooses the units of every view's byte counts: checks or clears "Sizes in KB, MB, GB",
    /// keeps the choice in the settings and repaints the open views in it.
    void set_size_units(SizeUnits units);
    /// Whether the space maps give the largest files tiles.
    bool files_in_space_map() const { return files_in_space_map_; }
    /// Chooses it: checks or clears its item, keeps it in the settings and has every open space
    /// map follow.
    void set_files_in_space_map(bool on);
    /// Whether "Live Updates" is on.
    bool live_updates() const { return live_updates_; }
    /// Turns it on or off: checks or clears the item, keeps it in the settings and starts or
    /// stops the watching of the current drive.
    void set_live_updates(bool on);
    /// What the title says of the current drive's watching after "Brimview - ", or empty
    /// (shell/live_drive.h).
    std::string live_status() const;
    /// Asks for the drive's tree file on the drive, or no longer: keeps the drive's root in the
    /// settings' list or takes it out, tells the layer and checks or clears the item. Nothing
    /// for a letter that is not mapped.
    void set_tree_file_on_drive(char letter, bool on);

    /// The regenerate flow of Regen Tree and of the ribbon's Tree2 button: the drive selection
    /// dialog (with dialog_parent as its parent), then on OK the wait dialog and the scan of the
    /// chosen drive, whose open views then show the new scan. A tree map of the drive that is
    /// open is activated; only when there is none is the tree map of the new tree file opened.
    /// Nothing happens after Cancel, or while a scan runs already.
    void regenerate(QWidget* dialog_parent);

    /// Charts the directory at path as a drive for the rest of the run (map_directory_as_drive:
    /// a directory that is a drive's root already is that drive): it becomes the current drive
    /// and its tree map opens, the drive scanned first under the wait dialog when it has no
    /// tree file. A path that is not a directory, or no free letter, is told in a message box
    /// ("Open Directory"). File > Open Directory... (a folder dialog) and `brimview DIR` come
    /// here. Nothing while a command that reads or writes the tree file runs.
    void open_directory(const std::string& path);

    /// Closes the wait dialog when it is shown (and clears the wait dialog flag).
    void close_wait_dialog();

    /// Greys or enables the Directory items for the active view's selection.
    void update_directory_menu();

  protected:
    void on_size(int w, int h) override;

  private:
    /// Charts another host's drive (open_directory of "web01:/srv") and opens its tree map;
    /// one the scan database holds no scan of is told in a message box.
    void open_other_host_drive(const OtherHostDrive& drive);
    /// True, after a message box that says why, when the letter charts another host's drive:
    /// nothing of it is here to scan, open or move.
    bool refuse_other_host(char letter);
    /// Greys "Live Updates" and "Excluded Directories..." while the current drive is another
    /// host's ("Tree File on the Drive" is grey then, as for any drive without a root here),
    /// their tooltips saying why.
    void update_live_item();
    void show_wait_dialog();
    /// Puts live_status() in the title.
    void show_live_status();
    /// Hides the wait dialog and disables the frame: the text output window holds the program.
    void step_aside();
    void print_state_update();
    void print_active_view();
    void select_drive();
    // Tells of a scan the database could not record; offers to set aside one that cannot be
    // read.
    void report_database_problem();
    // Tells, once in the run for each reason, that a drive's own tree file is passed over.
    void report_tree_file_problem();
    /// True when the drive has a tree file for its views (or, when recorded_scan_will_do, a
    /// recorded scan of its root); otherwise scans it first under the wait dialog, and is false
    /// when Cancel stopped that scan (the dialog is closed then).
    bool scan_unless_shown(char drive_letter, bool recorded_scan_will_do);
    /// Creates a constructed view as an MDI child (the framework reports a failure).
    void open_view(MdiChild* view);
    /// Registers a command that reads or writes the tree file: it is refused while another
    /// such command runs.
    void on_guarded_command(int id, std::function<void()> handler);
    /// Options > Change Column...: shows the active tree map's Change column, asking which
    /// earlier scan to compare with, or hides it when it is shown.
    void toggle_change_column();
    /// Checks the Change Column item while the active view shows the column.
    void update_change_item();
    /// Checks "Tree File on the Drive" for the current drive; greys it where it cannot be turned.
    void update_tree_file_item();
    /// Options > Excluded Directories...: the dialog of the current drive's patterns, stored on
    /// OK; the next scan of the drive leaves out what they match.
    void edit_exclusions();
    /// Options > Scan Database...: the address stored, and used unless the environment named
    /// the database as the program started.
    void edit_scan_database();
    /// Makes the two measure items a group of radio items, the chosen one checked.
    void make_measure_items();
    /// The view commands, one row of a table each: each opens its view of the current drive in
    /// the frame's measure (the disk gauges: every drive's free space) and, where the command
    /// calls for it, closes the wait dialog that a scan for the view showed.
    void add_view_commands();
    /// The Directory commands.
    void add_directory_commands();
    void open_in_file_manager(const SelectedDirectory& directory);
    void chart_directory(const SelectedDirectory& directory);
    void rescan(const SelectedDirectory& directory);
    void move_to_trash(const SelectedDirectory& directory);
    /// Reports what a rescan or a move to the trash could not record in the scan database.
    void report_scan_problem();

    Ribbon* ribbon_ = nullptr; // a child of the client area: destroyed with the frame
    std::unique_ptr<Printer> printer_;
    std::unique_ptr<WaitProgress> wait_progress_;
    ScanOptions scan_options_;
    /// Why the last scan of the regenerate flow was not recorded in the scan database.
    std::string database_problem_;
    /// Whether a database problem was put to the user in this run: a view that opens on a
    /// database that cannot be read says so once, not at every view.
    bool database_problem_told_ = false;
    /// Why the drive's own tree file was last passed over, and the reasons told in this run:
    /// each is put to the user once.
    std::string tree_file_problem_;
    std::set<std::string> tree_file_problems_told_;
    Measure measure_ = Measure::apparent;
    ListingOrdering ordering_ = ListingOrdering::file_system;
    bool files_in_space_map_ = false;
    bool live_updates_ = true;
    /// BRIMVIEW_DB was set, not empty, as the frame was made: it comes before the stored choice.
    bool database_from_environment_ = false;
    std::unique_ptr<LiveDrive> live_;
    QPointer<Dialog> wait_dialog_; // cleared should anything else ever take the dialog away
    /// Cancel was pressed in the wait dialog shown now: the scan stops (scan_options_'s
    /// stop_requested). Cleared when a wait dialog is shown and when it is closed.
    bool stop_asked_ = false;
    /// The scan under way was started by the frame's own flow (Regen Tree, a view command's
    /// scan, a rescan), which can do without it: only then does Cancel stop it.
    bool cancellable_ = false;
    bool busy_ = false;
    QMetaObject::Connection activation_;
};
