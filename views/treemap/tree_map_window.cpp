/*
 * Puts a heading strip, a scrolling data area and a find bar together in one window and passes the
 * frame's requests on to the data area, which holds the listing. Reloads and changes of measure or
 * order go through the data area's refresh, and its on_refreshed callback leads back to
 * follow_listing, which renews the title and the find bar's matches. The find bar reaches the
 * listing through the callbacks set up in make_find_bar. The heading reads the data area while it
 * paints, so it is built after the area and deleted before it.
 */
#include "views/treemap/tree_map_window.h"

#include "charts/measure_text.h"
#include "platform/cp437.h"
#include "platform/gui/message_box.h"
#include "platform/gui/printer.h"
#include "platform/gui/translated_text.h"
#include "views/common/find_bar.h"
#include "views/common/view_protocol.h"
#include "views/common/view_title.h"
#include "views/treemap/data_area.h"
#include "views/treemap/heading_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_printout.h"

#include <QString>

#include <algorithm>

namespace {

constexpr int heading_height = 20;

} // namespace

// The order of the steps counts: the heading needs a finished data area, and on_folds_changed uses
// find_ without a null check, so it is set only after make_find_bar has run.
TreeMapWindow::TreeMapWindow(MdiFrame* frame, std::string_view cp437_title, Printer* printer,
                             char drive_letter, const ScanOptions& scan_options, Measure measure,
                             ListingOrdering ordering)
    : MdiChild(frame, cp437_title), printer_(printer), cp437_title_(cp437_title),
      ordering_(ordering) {
    setObjectName(QStringLiteral("BRVTREEMAP"));
    set_icon(1104);
    set_initial_size(440, 300);
    data_ = new DataArea(viewport(), "Data Area", drive_letter, scan_options, measure);
    // At this point find_ is still null, so this first call sets the title only; the null checks
    // in follow_listing and on_size exist for this stage.
    follow_listing();
    heading_ = new HeadingArea(viewport(), "Heading Area", data_, drive_letter);
    setFocusProxy(data_); // the keys move the selection in the listing
    data_->set_heading(heading_);
    // The data area's constructor takes no ordering, so the first listing is given it here; later
    // listings get ordering_ through refresh.
    data_->listing().set_ordering(ordering);
    data_->set_branch_folds(&folds_);
    data_->link_selection(this);
    make_find_bar();
    data_->on_folds_changed = [this] { find_->listing_changed(); };
    data_->on_refreshed = [this] { follow_listing(); };
    commands().on_command(view_command::print_request, [this] { print(); });
}

TreeMapWindow::~TreeMapWindow() {
    // The heading goes first: it reads the data area's scroll position while it paints.
    data_->set_heading(nullptr);
    delete heading_;
    heading_ = nullptr;
    // Members are destroyed only after this body, so folds_, which the data area points to, is
    // still there while the area goes.
    delete data_;
    data_ = nullptr;
}

const std::optional<SelectedDirectory>& TreeMapWindow::selected_directory() const {
    return data_->selected_directory();
}

char TreeMapWindow::view_drive() const {
    return data_->drive();
}

void TreeMapWindow::follow_selection(const SelectedDirectory& directory) {
    // A scan and a tree file name their directories differently: neither is found in the other.
    if (directory.from_database != data_->listing().source().exact()) {
        return;
    }
    // The result is a directory's index, not a row: the two differ in a listing sorted largest
    // first, hence row_of below. A directory that is not found leaves the selection as it was.
    const int64_t k = find_directory(data_->listing().source(), directory);
    if (k >= 0) {
        data_->select(data_->listing().row_of(k));
    }
}

void TreeMapWindow::reload(const ScanOptions& scan_options) {
    // Passes on the chosen measure, not the one the figures are in. With a source that has no disk
    // usage the two differ, and passing the latter would lose the user's choice of disk at the
    // first reload.
    data_->refresh(scan_options, data_->listing().chosen_measure(), ordering_);
}

void TreeMapWindow::show_measure(Measure measure) {
    // A refresh lists the drive again, so an unchanged choice is left alone.
    if (measure != data_->listing().chosen_measure()) {
        data_->refresh(data_->scan_options(), measure, ordering_);
    }
}

void TreeMapWindow::show_ordering(ListingOrdering ordering) {
    if (ordering != ordering_) {
        ordering_ = ordering;
        data_->refresh(data_->scan_options(), data_->listing().chosen_measure(), ordering_);
    }
}

void TreeMapWindow::follow_listing() {
    ListingSource& listing = data_->listing();
    setWindowTitle(QString::fromStdString(
        view_title(utf8_from_cp437(cp437_title_) +
                       measure_title_suffix(listing.chosen_measure(), listing.has_disk_usage()),
                   listing.source())));
    if (find_ != nullptr) {
        find_->listing_changed();
    }
}

void TreeMapWindow::on_size(int w, int h) {
    // isHidden is true only for a bar hidden itself; isVisible would also be false while the
    // window around it is not shown yet, and the bar would get no room.
    const int bar = find_ != nullptr && !find_->isHidden() ? FindBar::bar_height : 0;
    heading_->setGeometry(0, 0, std::max(0, w), heading_height);
    // The data area gets what the heading and the bar leave. With h = 300 and a bar of 30 it would
    // be 250 high from y = 20, the bar starting at 270. In a very low window the height stops at 0
    // and the bar stays below the heading.
    data_->setGeometry(0, heading_height, std::max(0, w), std::max(0, h - heading_height - bar));
    if (bar > 0) {
        find_->setGeometry(0, std::max(heading_height, h - bar), std::max(0, w), bar);
    }
}

void TreeMapWindow::make_find_bar() {
    FindRows rows;
    rows.count = [this] { return data_->count(); };
    // A find reads the listing once, in the order it is stored (a sorted listing's rows are
    // scattered in it), through a copy of the listing's source on the find's thread, and F3
    // goes on among the matches it found.
    const auto name_matches = [](const NameMatch& matches) {
        // Holds matches by reference, so the returned test must not outlive the call it was made
        // for; both uses below finish with it before they return. CP437 names are converted first,
        // so that the comparison is made in UTF-8 for either encoding.
        return [&matches](const Directory& d) {
            return d.encoding == NameEncoding::utf8 ? matches(d.name())
                                                    : matches(utf8_from_cp437(d.name()));
        };
    };
    rows.search_copy = [this, name_matches]() -> FindRows::Search {
        ListingSource::RowSearch search = data_->listing().search_copy();
        // The failure is handed on as an empty function. Wrapping the empty search in a lambda
        // would make it look usable, and running it would throw.
        if (!search) {
            return {};
        }
        // Captures no this: the function owns its copy of the search and can run on the find's
        // thread without touching the window.
        return [search = std::move(search), name_matches](const NameMatch& matches,
                                                          const std::stop_token& stop) {
            return search(name_matches(matches), stop);
        };
    };
    rows.matching = [this, name_matches](const NameMatch& matches, const std::stop_token&) {
        return data_->listing().rows_where(name_matches(matches));
    };
    // What folded branches hide is out of the find's reach.
    rows.shown = [this](int64_t k) { return data_->shown_row(k) >= 0; };
    find_ = new FindBar(
        viewport(), std::move(rows), [this] { return data_->selected_row(); },
        [this](int64_t k) { data_->select(k, ScrollTo::middle); });
    find_->view_focus = data_;
    // The bar takes its height from the data area although the window's size has not changed, so
    // the layout is done again with the present client size.
    find_->on_shown = [this] { on_size(client_rect().right, client_rect().bottom); };
    find_->attach_shortcuts(this);
}

int64_t TreeMapWindow::selected_row() const {
    return data_->selected_row();
}

void TreeMapWindow::show_changes(int64_t older) {
    data_->show_changes(older, [this](const std::string& error) {
        if (!error.empty()) {
            message_box(
                this,
                cp437_from_utf8(filled_in(
                    translated_utf8("TreeMapWindow", "The scans cannot be compared: %1"), {error})),
                cp437_from_utf8(translated_utf8("TreeMapWindow", "INFO")), MB_OK);
        }
    });
}

void TreeMapWindow::hide_changes() {
    data_->hide_changes();
}

bool TreeMapWindow::changes_shown() const {
    return data_->changes() != nullptr;
}

int64_t TreeMapWindow::listed_scan() const {
    return data_->listing().scan_id();
}

void TreeMapWindow::print() {
    if (printer_ == nullptr) {
        return;
    }
    // Made anew for each job, as it takes the row count and the Change column from the data area
    // at construction.
    TreePrintout printout(translated_cp437("Printout", "BRIM Print"), *data_);
    printer_->print(this, printout);
}
