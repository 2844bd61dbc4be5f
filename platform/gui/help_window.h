#pragma once

#include <string>

class QWidget;

/// Help: the help file BRVW.HLP, an HTML document, shown in a help window of its own. The file
/// is looked for in the working directory, then in the program's directory, then in each
/// directory of PATH. The index topic is the element with the anchor name or id "index" (the
/// top of the document when it has none).
///
/// One help window serves the whole run; asking again brings it to the front at the index.
/// When the file cannot be found the help window opens all the same and says so (it names the
/// file and the places searched); the program itself never checks.
class HelpWindow {
  public:
    /// Opens the help file at its index topic (the old platform's HELP_INDEX request).
    static void show_index(QWidget* owner);
    /// The path that would be opened, empty when there is none.
    static std::string find_help_file();
    /// The help window, or nullptr before the first request (for tests).
    static QWidget* window();
    /// What the window shows: the file's path, or empty when it reports a missing file.
    static std::string shown_file();
};
