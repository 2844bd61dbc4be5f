/*
 * Lets the user pick the earlier scan that the newest one is compared with. The constructor
 * registers the dialog's resource and takes over the scans, setup_window writes them into the list
 * box, and ok turns the selected row back into a scan id. That last step works because rows and
 * earlier_ share their indices.
 */
#include "views/growth/growth_dialog.h"

#include "platform/gui/dialog_resource.h"
#include "platform/gui/translated_text.h"
#include "platform/gui/window_styles.h"
#include "views/growth/growth_graph.h"

#include <QtGlobal>

namespace {

// Borrows the grouping of signed_figure and drops a leading plus, since a total is not a change.
std::string with_commas(int64_t value) {
    const std::string text = signed_figure(value);
    return text[0] == '+' ? text.substr(1) : text;
}

// Registered when first needed: the dialog belongs to the growth view alone.
const char* growth_resource_name() {
    // The initialiser of a static local runs once, at the first call. That call is an argument of
    // the Dialog constructor, so the resource is registered before the base class is given its
    // name.
    static const bool registered = [] {
        constexpr std::uint32_t push_button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        DialogResource r;
        r.name = "GROWTHSCANS";
        r.class_name = "bordlg";
        r.caption = QT_TRANSLATE_NOOP("GROWTHSCANS", "Growth Since");
        r.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        r.x = 40;
        r.y = 40;
        r.w = 250;
        r.h = 112;
        r.controls = {
            {-1, "static",
             QT_TRANSLATE_NOOP("GROWTHSCANS", "Compare the newest scan with the scan of"), 8, 6,
             234, 8, WS_CHILD | WS_VISIBLE | SS_LEFT},
            {growth_scan_list_id, "listbox", "", 8, 18, 234, 64,
             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS},
            {1, "BorBtn", QT_TRANSLATE_NOOP("GROWTHSCANS", "&Ok"), 70, 88, 32, 20, push_button},
            {2, "BorBtn", QT_TRANSLATE_NOOP("GROWTHSCANS", "&Cancel"), 148, 88, 32, 20,
             push_button},
        };
        register_dialog_resource(std::move(r));
        return true;
    }();
    (void)registered;
    return "GROWTHSCANS";
}

} // namespace

std::string growth_scan_entry(const ScanSummary& scan, SizeUnits units) {
    const std::string when = local_time_text(scan.finished_ns);
    const std::string dirs = with_commas(scan.directories);
    // In units the size text carries its own unit, so this phrase leaves out the word "bytes".
    if (units != SizeUnits::bytes) {
        return filled_in(
            translated_utf8("GrowthDialog", "%1  %2 dirs  %3  %4 on disk"),
            {when, dirs, size_text(scan.apparent_bytes, units), size_text(scan.disk_bytes, units)});
    }
    return filled_in(translated_utf8("GrowthDialog", "%1  %2 dirs  %3 bytes  %4 on disk"),
                     {when, dirs, with_commas(scan.apparent_bytes), with_commas(scan.disk_bytes)});
}

// chosen is kept by reference and written in ok, so the caller's variable has to outlive the
// dialog.
GrowthDialog::GrowthDialog(QWidget* parent, std::vector<ScanSummary> earlier, int64_t& chosen)
    : Dialog(parent, growth_resource_name()), earlier_(std::move(earlier)), chosen_(chosen),
      list_(item<ListBox>(growth_scan_list_id)) {
    if (list_ != nullptr) {
        commands().on_notification(growth_scan_list_id, [this](int code) {
            if (code == LBN_DBLCLK) {
                ok();
            }
        });
    }
}

void GrowthDialog::setup_window() {
    Dialog::setup_window();
    if (list_ == nullptr) {
        return;
    }
    // Rows are added in the order of earlier_, and the list has no sorting style; ok depends on
    // row i being earlier_[i].
    for (const ScanSummary& scan : earlier_) {
        list_->add_string(growth_scan_entry(scan));
    }
    list_->set_sel_index(0);
}

void GrowthDialog::ok() {
    const int selected = list_ != nullptr ? list_->get_sel_index() : -1;
    // Without a valid selection nothing is stored and the dialog stays open.
    if (selected < 0 || selected >= static_cast<int>(earlier_.size())) {
        return;
    }
    chosen_ = earlier_[static_cast<size_t>(selected)].id;
    close_window(IDOK);
}
