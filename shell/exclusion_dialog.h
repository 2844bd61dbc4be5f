#pragma once

#include "platform/gui/dialog.h"

#include <string>
#include <vector>

class QLineEdit;

/// The controls of the Excluded Directories dialog.
constexpr int exclusion_list_id = 130;
constexpr int exclusion_add_id = 131;
constexpr int exclusion_remove_id = 132;

/// The patterns that Brimview's scans of a drive leave out (platform/path_exclusion.h), kept in
/// the user's settings (QSettings "brimview"/"brimview", key drives/<letter>/excluded, a list
/// of UTF-8 texts); none until the user gives some.
std::vector<std::string> stored_exclusions(char drive_letter);
void store_exclusions(char drive_letter, const std::vector<std::string>& patterns);

/// The dialog "Excluded Directories" (resource EXCLUDEDDIRS), run modally for one drive: its
/// list 130 holds the drive's patterns in the order given; the line below it takes a new one,
/// which &Add (131, or Enter while the line has text) puts at the end unless it is listed
/// already; &Remove (132) takes the selected one out. OK stores the list in patterns (a
/// pattern still in the line is added first) and ends with IDOK; Cancel and the close box end
/// with IDCANCEL and leave patterns alone.
class ExclusionDialog : public Dialog {
  public:
    ExclusionDialog(QWidget* parent, char drive_letter, std::vector<std::string>& patterns);

    ListBox* pattern_list() const { return list_; }
    QLineEdit* pattern_line() const { return line_; }
    /// The list as it stands.
    const std::vector<std::string>& listed() const { return listed_; }

    void setup_window() override;
    void ok() override;

  private:
    void add();
    void remove();

    std::vector<std::string>& patterns_;
    std::vector<std::string> listed_;
    ListBox* list_ = nullptr;
    QLineEdit* line_ = nullptr;
};
