#pragma once

#include "platform/drives.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

#include <string>
#include <vector>

/// The entries a DOS drive listing gives for the drive map in force: one "[-x-]" per mapped
/// drive, the letter in lower case, in letter order.
std::vector<std::string> drive_list_entries();

/// The display text of a drive list entry: in its first 13 characters "-", "[" and "]" become
/// spaces and the fifth character becomes ":"; "[-d-]" shows as "  d :".
std::string drive_display_text(const std::string& entry);

/// What the dialog shows for an entry, in UTF-8: its display text, a space and the root of the
/// entry's drive as names are shown ("  c : /home/ann"); the display text alone when the letter
/// is not mapped.
std::string drive_entry_text(const std::string& entry);

/// The other hosts' drives that the scan database holds complete scans of (other_host_roots:
/// neither this machine's nor those without a host), by host and root; empty when there is no
/// database or it cannot be read.
std::vector<OtherHostDrive> scanned_other_host_drives();

/// What the dialog shows for another host's drive, in UTF-8: two spaces and its name as names
/// are shown ("  web01:/srv").
std::string other_host_entry_text(const OtherHostDrive& drive);

/// Why another host's drive cannot be scanned, rescanned, watched or opened here, in UTF-8:
/// "web01:/srv is a scan of another machine".
std::string other_host_reason(const OtherHostDrive& drive);

/// What the drive dialog is asked for: a drive to show, or one to scan (Regen Tree).
enum class DriveUse { show, scan };

/// The drive selection dialog "Select Drive Letter" (resource USEROPTS), always run modally:
/// its owner-drawn list 113 holds the drives of the drive map but A and B, the first one
/// selected. OK or a double-click on an entry stores the entry's letter, in upper case, as the
/// current drive letter and ends the dialog with IDOK; Cancel and the close box end it with
/// IDCANCEL and store nothing. With an empty list OK stores nothing and still ends with IDOK.
/// Each entry shows its drive's root after its letter (drive_entry_text); the list, and the
/// dialog with it, grow to the right to hold the widest entry, up to most_list_width pixels,
/// and a root too long for that loses its middle to "...".
///
/// Below the drives here come the other hosts' drives the scan database holds scans of
/// (scanned_other_host_drives): choosing one charts it under a letter for the run
/// (map_other_host_drive), which becomes the current drive letter. A dialog for a drive to
/// scan shows them grey: while one is selected OK is grey, and it and the list tell why in
/// their tooltips (other_host_reason); a double-click or Enter on one chooses nothing.
class DriveDialog : public Dialog {
  public:
    explicit DriveDialog(QWidget* parent, DriveUse use = DriveUse::show);
    ~DriveDialog() override;

    ListBox* drive_list() const { return list_; }
    /// The widest the list grows for long roots, in pixels.
    static constexpr int most_list_width = 560;

    void setup_window() override;
    void ok() override;
    void measure_item(MeasureItem& mi) override;
    void draw_item(DrawItem& di) override;

    /// The text the dialog shows for entry index: drive_entry_text of a drive here, else
    /// other_host_entry_text.
    std::string entry_text(int index) const;

  private:
    /// The other host's drive of entry index, or nullptr for a drive here.
    const OtherHostDrive* other_host_entry(int index) const;
    /// Whether entry index may be chosen: not another host's drive in a dialog for a scan.
    bool choosable(int index) const;
    /// Greys OK while the selected entry cannot be chosen, and says why.
    void follow_selection();
    /// Stores the selected entry's letter; false when it stores nothing.
    bool choose_selected();
    void draw_entry_contents(DrawItem& di);
    /// Widens the list and the dialog for the widest entry.
    void fit_entries();
    DriveUse use_;
    ListBox* list_ = nullptr;
    /// The other hosts' drives, entries first_other_ on.
    std::vector<OtherHostDrive> other_hosts_;
    int first_other_ = 0;
    Bitmap drive_bitmap_; // bitmap 103: its top 18 x 9 pixels are drawn on every entry
};
