#pragma once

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

/// The drive selection dialog "Select Drive Letter" (resource USEROPTS), always run modally:
/// its owner-drawn list 113 holds the drives of the drive map but A and B, the first one
/// selected. OK or a double-click on an entry stores the entry's letter, in upper case, as the
/// current drive letter and ends the dialog with IDOK; Cancel and the close box end it with
/// IDCANCEL and store nothing. With an empty list OK stores nothing and still ends with IDOK.
/// Each entry shows its drive's root after its letter (drive_entry_text); the list, and the
/// dialog with it, grow to the right to hold the widest entry, up to most_list_width pixels,
/// and a root too long for that loses its middle to "...".
class DriveDialog : public Dialog {
  public:
    explicit DriveDialog(QWidget* parent);
    ~DriveDialog() override;

    ListBox* drive_list() const { return list_; }
    /// The widest the list grows for long roots, in pixels.
    static constexpr int most_list_width = 560;

    void setup_window() override;
    void ok() override;
    void measure_item(MeasureItem& mi) override;
    void draw_item(DrawItem& di) override;

  private:
    void choose_selected();
    void draw_entry_contents(DrawItem& di);
    /// Widens the list and the dialog for the widest entry.
    void fit_entries();
    ListBox* list_ = nullptr;
    Bitmap drive_bitmap_; // bitmap 103: its top 18 x 9 pixels are drawn on every entry
};
