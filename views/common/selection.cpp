/*
 * Turns a directory read from a drive source into a self-contained SelectedDirectory, and finds
 * that directory again, by its shown path, in another source or in the same one after a rescan.
 * DirectorySelection::set stores such a value, notifies the main window and then hands it to the
 * linked views, which look it up in their own sources. The other functions count files below a
 * directory, word the value for tooltips and screen readers, open the Directory menu and supply
 * the marking colours.
 */
#include "views/common/selection.h"

#include "db/scan_writer.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/gui/application.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/plain_text.h"
#include "platform/gui/translated_text.h"
#include "platform/io_codes.h"
#include "platform/visible_text.h"
#include "scan/drive_source.h"
#include "treefile/formatting.h"
#include "treefile/tree_paths.h"
#include "views/common/view_protocol.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPoint>
#include <QStringList>
#include <QToolTip>

#include <memory>
#include <vector>

namespace {

std::string with_commas(int64_t n) {
    std::string text = std::to_string(n);
    insert_commas(text);
    return text;
}

ColorRef colour_ref(const QColor& c) {
    return rgb(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue()));
}

// The last name of a path in either form ('/' natively, '\' in a tree file).
std::string last_name(const std::string& path) {
    // A path that ends in a separator, such as "/", gives an empty name, so describe_directory
    // uses the shown path for a root.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

SelectedDirectory describe_directory(DriveSource& source, const Directory& directory, int64_t k,
                                     std::string shown_path) {
    SelectedDirectory s;
    s.index = k;
    s.drive_letter = source.drive();
    s.from_database = directory.exact;
    s.root = k == 0 || directory.level == 0;
    // Without disk usage figures the measure falls back to apparent; the sizes below are read with
    // this result, not with the source's choice.
    s.measure = directory.has_disk_usage ? source.chosen_measure() : Measure::apparent;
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
    // The subtree count includes the directory itself: 5 gives 4 below it, and 0 stays 0 instead
    // of becoming -1.
    s.subdirectories = directory.subtree_count > 0 ? directory.subtree_count - 1 : 0;
    s.mount_point = (directory.flags & directory_flags::mount_point) != 0;
    s.native_path = source.native_path_of(directory, shown_path);
    s.name = s.root ? shown_path : last_name(shown_path);
    s.brim = directory.level == 1 && last_name(shown_path) == "BRIM";
    // Moved last, because the native path, the name and the BRIM test above still read shown_path.
    s.shown_path = std::move(shown_path);
    return s;
}

std::optional<SelectedDirectory> read_selected_directory(DriveSource& source, int64_t k) {
    std::optional<SelectedDirectory> found;
    if (k < 0) {
        return found;
    }
    source.read_one(k, [&](const Directory& d) {
        found = describe_directory(source, d, k, source.shown_path_of(k, d));
    });
    return found;
}

int64_t find_directory(DriveSource& source, const SelectedDirectory& wanted) {
    // The old index costs one read and is accepted only if the path there still matches. A failed
    // read leaves `there` empty and falls through to the search.
    if (wanted.index >= 0) {
        std::string there;
        source.read_one(wanted.index,
                        [&](const Directory& d) { there = source.shown_path_of(wanted.index, d); });
        if (!there.empty() && there == wanted.shown_path) {
            return wanted.index;
        }
    }
    // A root matches record 0 without a path comparison, so it is found even when the drive was
    // scanned from another place.
    if (wanted.root) {
        return 0;
    }
    const std::string name = last_name(wanted.shown_path);
    int64_t found = -1;
    std::vector<int64_t> candidates;
    source.read(0, source.count(), [&](int64_t k, const Directory& d) {
        // A directory that carries its path is compared at once; one whose path is looked up
        // is a candidate when its level and name agree.
        if (!d.path.empty()) {
            if (source.shown_path_of(k, d) == wanted.shown_path) {
                found = k;
                return false;
            }
        } else if (d.level == wanted.level && d.name() == name) {
            // Only noted here; the path lookups wait until the read has finished, and few records
            // need one.
            candidates.push_back(k);
        }
        return true;
    });
    // The first match wins: once found is set, by the read or by an earlier candidate, no further
    // path is looked up.
    for (int64_t k : candidates) {
        if (found < 0 && source.shown_path(k) == wanted.shown_path) {
            found = k;
        }
    }
    return found;
}

int64_t subtree_file_count(DirectorySource& source, int64_t k) {
    int64_t files = 0;
    int level = 0;
    bool exact = false;
    std::string top_path;
    // Relies on pre-order: the subtree is the unbroken run of records from k, so the first record
    // outside it ends the read. In an exact source, levels 1, 2, 3, 2, 1 from k add four records
    // and stop at the fifth. Other sources are judged by path instead of level.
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
    // After a read error the sum so far is discarded, so a partial count is never returned.
    return code == io::ok ? files : -1;
}

int64_t files_below(const SelectedDirectory& directory) {
    const std::unique_ptr<DriveSource> source =
        open_drive_source(directory.drive_letter, ScanOptions{},
                          SourceRequest{.measure = directory.measure,
                                        .without_tree_file = WithoutTreeFile::show_recorded,
                                        .tells_database_problem = false});
    if (source->count() < 0) {
        return -1;
    }
    // The index in `directory` belongs to the view's source, so the directory is searched for
    // again in this newly opened one.
    const int64_t k = find_directory(*source, directory);
    return k < 0 ? -1 : subtree_file_count(*source, k);
}

std::string directory_tooltip(const SelectedDirectory& d, SizeUnits units) {
    const bool in_bytes = units == SizeUnits::bytes;
    const std::string unit =
        (in_bytes ? translated_utf8("Selection", " bytes") : std::string()) +
        (d.measure == Measure::disk ? translated_utf8("Selection", " on disk") : std::string());
    // visible_text replaces control characters, so a line break in a name cannot split the path;
    // accessible_directory depends on the path being exactly the first line.
    return visible_text(d.shown_path) + "\n" +
           filled_in(translated_utf8("Selection", "Own: %1"), {size_text(d.own, units) + unit}) +
           "\n" +
           filled_in(translated_utf8("Selection", "Cumulative: %1"),
                     {size_text(d.cumulative, units) + unit}) +
           "\n" + filled_in(translated_utf8("Selection", "Files: %1"), {with_commas(d.files)}) +
           "\n" +
           filled_in(translated_utf8("Selection", "Subdirectories: %1"),
                     {with_commas(d.subdirectories)});
}

AccessibleItem accessible_directory(const SelectedDirectory& d, const QRect& rect) {
    QStringList lines = QString::fromStdString(directory_tooltip(d)).split(QLatin1Char('\n'));
    lines.removeFirst(); // the path
    return {QString::fromStdString(visible_text(d.name)), lines.join(QStringLiteral(", ")), rect};
}

void DirectorySelection::set(std::optional<SelectedDirectory> directory) {
    // Stored before the send, because the main window's handler runs inside it and must see the
    // new selection.
    current_ = std::move(directory);
    send_to_main_window(view_command::selection_changed);
    if (linked_ != nullptr && current_) {
        tell_linked_views(*linked_);
    }
}

void tell_linked_views(const SelectingView& from) {
    // Guards against endless recursion: a view that follows may call DirectorySelection::set,
    // which leads back here.
    static bool following = false;
    Application* app = Application::instance();
    MdiFrame* frame = app != nullptr ? app->main_window() : nullptr;
    const LinkedView kind = from.linked_view();
    if (following || frame == nullptr || kind == LinkedView::none || !from.selected_directory()) {
        return;
    }
    // A copy: a view that follows may be the one whose selection it is.
    const SelectedDirectory directory = *from.selected_directory();
    following = true;
    for (MdiChild* child : frame->mdi_children()) {
        auto* view = dynamic_cast<SelectingView*>(child);
        // The kinds must differ, so a selection in one tree map leaves a second tree map of the
        // same drive alone. Children that are not SelectingViews give a null cast and are skipped.
        if (view != nullptr && view != &from && view->view_drive() == from.view_drive() &&
            view->linked_view() != LinkedView::none && view->linked_view() != kind) {
            view->follow_selection(directory);
        }
    }
    // Must be reached after every loop; a flag left set would stop all linking for the rest of the
    // run.
    following = false;
}

QMenu* directory_menu() {
    Application* app = Application::instance();
    MdiFrame* frame = app != nullptr ? app->main_window() : nullptr;
    if (frame == nullptr) {
        return nullptr;
    }
    for (QAction* popup : frame->menu()->actions()) {
        // The popup is recognised by its translated text, so the context, key and ampersand here
        // must agree with those the menu bar was built with.
        if (QMenu* menu = popup->menu();
            menu != nullptr && popup->text() == translated_text("Menu", "&Directory")) {
            return menu;
        }
    }
    return nullptr;
}

void show_directory_menu(const QPoint& global_pos) {
    if (QMenu* menu = directory_menu()) {
        menu->exec(global_pos);
    }
}

ColorRef selection_colour() {
    // The Active group is named explicitly, so the mark keeps its colour when the window loses
    // focus.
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
    auto* help = static_cast<QHelpEvent*>(e);
    const std::string text = text_at(help->pos().x(), help->pos().y());
    if (text.empty()) {
        // Also takes down a tooltip left over from an earlier point. The event still counts as
        // answered, so the result is true here too.
        QToolTip::hideText();
        e->ignore();
    } else {
        show_plain_tooltip(help->globalPos(), text, viewport);
    }
    return true;
}
