/*
 * Turns one row of a database scan or a tree file into a SelectedDirectory, finds that row again
 * after the source has changed, and ties the selection to the main window's menu, colours and
 * tooltips. Both kinds of source pass through describe_directory, which settles the measure, the
 * paths and the counts once, so later code need not ask where the figures came from. A stored
 * index is only a hint: files_below opens the drive's source afresh and has find_directory confirm
 * the place by its shown path before subtree_file_count adds up the files.
 */
#include "views/common/selection.h"

#include "db/scan_writer.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/gui/application.h"
#include "platform/gui/mdi_frame.h"
#include "platform/io_codes.h"
#include "scan/database_view.h"
#include "treefile/formatting.h"
#include "treefile/tree_file.h"
#include "treefile/tree_file_source.h"
#include "treefile/tree_paths.h"
#include "views/common/view_protocol.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPoint>
#include <QToolTip>

#include <vector>

namespace {

std::string with_commas(int64_t n) {
    std::string text = std::to_string(n);
    insert_commas(text);
    return text;
}

// Alpha is dropped. QColor gives each component as 0 to 255, so the casts to a byte lose nothing.
ColorRef colour_ref(const QColor& c) {
    return rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue()));
}

// The last name of a path in either form ('/' natively, '\' in a tree file).
std::string last_name(const std::string& path) {
    // For "C:\WORK\SRC" the cut is at 7 and the result is "SRC". A path that ends in a separator
    // gives an empty name, which is why a root is named by its whole shown path instead.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

SelectedDirectory describe_directory(const Directory& directory, int64_t k, char drive_letter,
                                     Measure measure, std::string shown_path) {
    SelectedDirectory s;
    s.index = k;
    s.drive_letter = drive_letter;
    s.from_database = directory.exact;
    s.root = k == 0 || directory.level == 0;
    // Without disk usage the measure falls back to apparent, and every figure below is read in
    // s.measure, so the label and the numbers stay together.
    s.measure = directory.has_disk_usage ? measure : Measure::apparent;
    s.level = directory.level;
    s.own = directory.own(s.measure);
    if (directory.exact) {
        s.cumulative = directory.subtree(s.measure);
    } else {
        // A tree file leaves the cumulative size blank when nothing below holds a byte.
        s.cumulative = directory.cumulative(s.measure) != 0 ? directory.cumulative(s.measure)
                                                            : directory.own(s.measure);
    }
    s.files = directory.file_count;
    // The subtree count includes the directory itself: 5 gives 4 below it and 1 gives 0. A count
    // of 0 stays 0 instead of going to −1.
    s.subdirectories = directory.subtree_count > 0 ? directory.subtree_count - 1 : 0;
    s.mount_point = (directory.flags & directory_flags::mount_point) != 0;
    // A database path is shown in UTF-8: a name that is not UTF-8 shows U+FFFD there and the
    // native path is not known (a rescan of the shown path would take the directory out).
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    if (!directory.exact) {
        s.native_path = native_path(directory.path);
    } else if (shown_path.find(replacement) == std::string::npos) {
        s.native_path = shown_path;
    }
    // Both name tests read shown_path and so must come before it is moved into the result.
    s.name = s.root ? shown_path : last_name(shown_path);
    s.brim = directory.level == 1 && last_name(shown_path) == "BRIM";
    s.shown_path = std::move(shown_path);
    return s;
}

std::optional<SelectedDirectory> read_selected_directory(char drive_letter, ScanDirectories* scan,
                                                         int64_t k, Measure measure) {
    std::optional<SelectedDirectory> found;
    if (k < 0) {
        return found;
    }
    // The callback fills the result, so a row that is not delivered leaves it empty and the caller
    // gets nothing.
    if (scan != nullptr) {
        scan->read_one(k, [&](const Directory& d) {
            found = describe_directory(d, k, drive_letter, measure, scan->shown_path(k));
        });
        return found;
    }
    TreeFile file;
    if (file.open(drive_letter, true) != io::ok) {
        return found;
    }
    TreeFileSource source(file);
    source.read_one(k, [&](const Directory& d) {
        found = describe_directory(d, k, drive_letter, measure, utf8_from_cp437(d.path));
    });
    file.close();
    return found;
}

int64_t find_directory(DirectorySource& source, ScanDirectories* scan,
                       const SelectedDirectory& wanted) {
    const auto path_of = [&](int64_t k, const Directory& d) {
        return scan != nullptr ? scan->shown_path(k) : utf8_from_cp437(d.path);
    };
    // The old index is tried first, which spares the full pass when the listing has not moved. An
    // empty path counts as no match, since it also stands for a row that could not be read.
    if (wanted.index >= 0) {
        std::string there;
        source.read_one(wanted.index,
                        [&](const Directory& d) { there = path_of(wanted.index, d); });
        if (!there.empty() && there == wanted.shown_path) {
            return wanted.index;
        }
    }
    if (wanted.root) {
        return 0;
    }
    const std::string name = last_name(wanted.shown_path);
    int64_t found = -1;
    std::vector<int64_t> candidates;
    // A tree file row carries its path, so the first equal one ends the pass. In a database scan
    // the path has to be looked up, so the pass only gathers rows that agree in level and name,
    // and just those are looked up afterwards.
    source.read(0, source.count(), [&](int64_t k, const Directory& d) {
        if (scan == nullptr) {
            if (utf8_from_cp437(d.path) == wanted.shown_path) {
                found = k;
                return false;
            }
        } else if (d.level == wanted.level && d.name() == name) {
            candidates.push_back(k);
        }
        return true;
    });
    // For a tree file the list is empty, so scan is not dereferenced when it is null. Of several
    // matches the first in listing order wins.
    for (int64_t k : candidates) {
        if (found < 0 && scan->shown_path(k) == wanted.shown_path) {
            found = k;
        }
    }
    return found;
}

// Relies on pre-order: the subtree is the unbroken run of rows that starts at k, and the first row
// outside it ends the read. With exact levels 2, 3, 4, 3, 2 and file counts 5, 2, 0, 1, 9, the
// second 2 stops the pass and the sum is 8. Rows that are not exact are tested by path instead of
// level.
int64_t subtree_file_count(DirectorySource& source, int64_t k) {
    int64_t files = 0;
    int level = 0;
    bool exact = false;
    std::string top_path;
    const int code = source.read(k, source.count(), [&](int64_t r, const Directory& d) {
        if (r == k) {
            level = d.level;
            exact = d.exact;
            top_path = d.path;
        } else if (exact ? d.level <= level : !in_subtree(top_path, d.path)) {
            return false;
        }
        files += d.file_count;
        return true;
    });
    return code == io::ok ? files : -1;
}

int64_t files_below(const SelectedDirectory& directory) {
    TreeFile file;
    if (file.open(directory.drive_letter, true) != io::ok) {
        return -1;
    }
    std::string problem;
    // The tree file's modification time goes into the choice of the database view, so the file is
    // opened even when the scan then supplies the figures. Without a view the same open file is
    // the source.
    std::optional<DatabaseView> view =
        database_view(directory.drive_letter, file.modified_ns(), problem);
    if (view) {
        file.close();
        // The scan is passed twice, as the source and as the scan, so that find_directory compares
        // looked-up paths and not tree file paths.
        const int64_t k = find_directory(*view->directories, view->directories.get(), directory);
        return k < 0 ? -1 : subtree_file_count(*view->directories, k);
    }
    TreeFileSource source(file);
    const int64_t k = find_directory(source, nullptr, directory);
    const int64_t files = k < 0 ? -1 : subtree_file_count(source, k);
    file.close();
    return files;
}

std::string directory_tooltip(const SelectedDirectory& d) {
    const std::string unit = d.measure == Measure::disk ? " bytes on disk" : " bytes";
    return d.shown_path + "\nOwn: " + with_commas(d.own) + unit +
           "\nCumulative: " + with_commas(d.cumulative) + unit +
           "\nFiles: " + with_commas(d.files) +
           "\nSubdirectories: " + with_commas(d.subdirectories);
}

void DirectorySelection::set(std::optional<SelectedDirectory> directory) {
    // Stored before the send: the send is synchronous, and a handler that asks for the selection
    // must see the new one. Setting the same directory again is announced too.
    current_ = std::move(directory);
    send_to_main_window(view_command::selection_changed);
}

QMenu* directory_menu() {
    Application* app = Application::instance();
    MdiFrame* frame = app != nullptr ? app->main_window() : nullptr;
    if (frame == nullptr) {
        return nullptr;
    }
    for (QAction* popup : frame->menu()->actions()) {
        // The popup is recognised by its exact text, ampersand included, so renaming it in the
        // menu bar must be matched here.
        if (QMenu* menu = popup->menu(); menu != nullptr && popup->text() == "&Directory") {
            return menu;
        }
    }
    return nullptr;
}

void show_directory_menu(const QPoint& global_pos) {
    if (QMenu* menu = directory_menu()) {
        // Blocks until the menu is closed; a chosen command may have changed the selection by
        // then.
        menu->exec(global_pos);
    }
}

ColorRef selection_colour() {
    // The Active group is named explicitly, so the mark keeps its colour when the window loses the
    // focus. The palette is read on each call and follows a change of desktop colours.
    return colour_ref(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

ColorRef selection_text_colour() {
    return colour_ref(QApplication::palette().color(QPalette::Active, QPalette::HighlightedText));
}

bool answer_tooltip(QEvent* e, QWidget* viewport,
                    const std::function<std::string(int x, int y)>& text_at) {
    if (e->type() != QEvent::ToolTip) {
        return false;
    }
    // Qt delivers ToolTip events as QHelpEvent, so the type test above makes this cast valid. The
    // text is looked up by the widget's own coordinates, while the tooltip is placed by screen
    // coordinates.
    auto* help = static_cast<QHelpEvent*>(e);
    const std::string text = text_at(help->pos().x(), help->pos().y());
    // Over a point without text the tooltip of the previous point is taken down. The result is
    // still true, because the event has been dealt with.
    if (text.empty()) {
        QToolTip::hideText();
        e->ignore();
    } else {
        QToolTip::showText(help->globalPos(), QString::fromStdString(text), viewport);
    }
    return true;
}
