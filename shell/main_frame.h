#pragma once

#include "platform/gui/dialog.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "scan/scan_options.h"
#include "treefile/directory_source.h"

#include <QPointer>

#include <memory>

class MdiChild;
class Printer;
class Ribbon;
class WaitProgress;

/// The main frame window "Brimview" (class "BrvWindow"): the MDI frame with menu 100, the
/// ribbon across the top of its client area and the MDI client below it. Every command of the
/// menu and the ribbon arrives here by number and is carried out before send_command returns.
///
/// - View commands (1021 to 1025) build the title from the current drive letter, construct the
///   view through view_factory.h, have the framework create it as an MDI child and close the
///   wait dialog where the command calls for it.
/// - 1102 shows the modeless wait dialog "Patience !!!!!", whose control 2099 receives the
///   scan's progress; 1104 keeps pri&Nt and the ribbon's print button slot in step with the
///   printable view count.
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
/// and read back by the next frame. Each view takes the measure when it is opened; views open
/// already keep the one they were drawn with.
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

    /// The regenerate flow of Regen Tree and of the ribbon's Tree2 button: the drive selection
    /// dialog (with dialog_parent as its parent), then on OK the wait dialog, the scan of the
    /// chosen drive and the tree map of the new tree file. Nothing happens after Cancel, or
    /// while a scan runs already.
    void regenerate(QWidget* dialog_parent);

    /// Closes the wait dialog when it is shown (and clears the wait dialog flag).
    void close_wait_dialog();

  protected:
    void on_size(int w, int h) override;

  private:
    void show_wait_dialog();
    /// Hides the wait dialog and disables the frame: the text output window holds the program.
    void step_aside();
    void print_state_update();
    void print_active_view();
    void select_drive();
    /// Creates a constructed view as an MDI child (the framework reports a failure).
    void open_view(MdiChild* view);
    /// Registers a command that reads or writes the tree file: it is refused while another
    /// such command runs.
    void on_guarded_command(int id, std::function<void()> handler);
    /// Makes the two measure items a group of radio items, the chosen one checked.
    void make_measure_items();

    Ribbon* ribbon_ = nullptr; // a child of the client area: destroyed with the frame
    std::unique_ptr<Printer> printer_;
    std::unique_ptr<WaitProgress> wait_progress_;
    ScanOptions scan_options_;
    Measure measure_ = Measure::apparent;
    QPointer<Dialog> wait_dialog_; // cleared should anything else ever take the dialog away
    bool busy_ = false;
};
