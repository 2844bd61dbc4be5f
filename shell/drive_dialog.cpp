/*
 * Lets the user pick a drive, either one mapped on this machine or one that the scan database
 * holds from another host, and leaves its letter in the shared state. Setup fills the list with
 * the local drives first and the other hosts' drives after them, and the index where the second
 * group starts tells the two apart from then on. Selection changes only update the OK button and
 * the tooltips; OK or a double click stores the choice and closes the dialog if that succeeds. The
 * list rows are drawn here too, from the same text that the width was measured with.
 */
#include "shell/drive_dialog.h"

#include "db/scan_database.h"
#include "db/scan_reader.h"
#include "db/scan_writer.h"
#include "db/shown_name.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/gui/translated_text.h"
#include "platform/visible_text.h"
#include "resources/dialog_resources.h"
#include "shell/shared_state.h"

#include <QFontMetrics>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sys/stat.h>

namespace {

// The entries' colours, as the default palette gives its entries 4, 2 and 15.
constexpr ColorRef selected_text = rgb(0, 0, 128);           // dark blue
constexpr ColorRef selected_background = rgb(0, 128, 0);     // dark green
constexpr ColorRef unselected_background = rgb(255, 255, 0); // yellow

constexpr int fallback_item_height = 20;

// Left of an entry's text: the drive picture; right of it, room before the scroll bar.
constexpr int text_left = 30;
constexpr int text_right_margin = 6;

} // namespace

// Gives five-character entries such as "[-c-]". The letter must stay at index 2, where
// drive_entry_text and choose_selected read it.
std::vector<std::string> drive_list_entries() {
    std::vector<std::string> entries;
    for (const auto& [letter, root] : drive_map()) {
        (void)root;
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        entries.push_back(std::string("[-") + lower + "-]");
    }
    return entries;
}

// Turns "[-c-]" into "  c :": the brackets and dashes become blanks, then index 4, by now a blank,
// becomes the colon, so the loop has to run first. Only the first 13 characters are changed.
std::string drive_display_text(const std::string& entry) {
    std::string text = entry;
    for (size_t i = 0; i < text.size() && i < 13; ++i)
        if (text[i] == '-' || text[i] == '[' || text[i] == ']')
            text[i] = ' ';
    if (text.size() >= 5)
        text[4] = ':';
    return text;
}

// Appends the root that the letter is mapped to, so "[-c-]" with root /data shows as "  c :
// /data". Without a root the letter stands alone.
std::string drive_entry_text(const std::string& entry) {
    const std::string display = utf8_from_cp437(drive_display_text(entry));
    const std::optional<std::string> root =
        entry.size() >= 3 ? drive_root(entry[2]) : std::optional<std::string>();
    return root ? display + " " + visible_text(*root) : display;
}

// A missing database or one that cannot be opened gives an empty list, so the dialog still offers
// the local drives.
std::vector<OtherHostDrive> scanned_other_host_drives() {
    const std::string path = scan_database_path();
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return {}; // no database yet
    }
    std::string error;
    const std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_reading(path, error);
    if (!database) {
        return {};
    }
    std::vector<OtherHostDrive> drives;
    for (HostRoot& found : other_host_roots(*database, local_host_name(), error)) {
        drives.push_back(OtherHostDrive{std::move(found.host), std::move(found.root)});
    }
    return drives;
}

// The two leading blanks line the name up with the local entries, whose "[-" is shown as two
// blanks.
std::string other_host_entry_text(const OtherHostDrive& drive) {
    return "  " + visible_text(shown_name(other_host_drive_name(drive)));
}

std::string other_host_reason(const OtherHostDrive& drive) {
    return filled_in(translated_utf8("DriveDialog", "%1 is a scan of another machine"),
                     {visible_text(shown_name(other_host_drive_name(drive)))});
}

DriveDialog::DriveDialog(QWidget* parent, DriveUse use)
    : Dialog(parent, "USEROPTS"), use_(use), list_(item<ListBox>(drive_list_id)),
      drive_bitmap_(Bitmap::load(103)) {
    if (list_ != nullptr)
        commands().on_notification(drive_list_id, [this](int code) {
            if (code == LBN_SELCHANGE) {
                follow_selection();
            } else if (code == LBN_DBLCLK) {
                const int sel = list_->get_sel_index();
                // A local entry has to be shorter than 11 characters, which "[-c-]" with its 5 is;
                // another host's entry is exempt, as its name can be longer. The choice is made
                // last, because it changes the shared state.
                if (sel >= 0 &&
                    (other_host_entry(sel) != nullptr || list_->get_string_len(sel) < 11) &&
                    choose_selected()) {
                    close_window(IDOK);
                }
            }
        });
}

DriveDialog::~DriveDialog() = default;

void DriveDialog::setup_window() {
    Dialog::setup_window();
    if (list_ == nullptr)
        return;
    for (const std::string& entry : drive_list_entries())
        list_->add_string(entry);
    // Floppy drives are never offered: drop A and then B when they head the list.
    list_->set_sel_index(0);
    if (list_->get_sel_string().find('a') != std::string::npos)
        list_->delete_string(0);
    list_->set_sel_index(0);
    if (list_->get_sel_string().find('b') != std::string::npos)
        list_->delete_string(0);
    list_->set_sel_index(0);
    // Taken after the floppy entries are gone and before the other hosts are added, so that it is
    // the index of the first other host. The entries must keep this order afterwards.
    first_other_ = list_->count();
    other_hosts_ = scanned_other_host_drives();
    for (const OtherHostDrive& other : other_hosts_)
        list_->add_string(cp437_from_utf8(other_host_entry_text(other)));
    // With no local drive left, the selection above had no entry to fall on, so the first other
    // host's drive gets it.
    if (list_->get_sel_index() < 0 && list_->count() > 0)
        list_->set_sel_index(0);
    fit_entries();
    follow_selection();
}

// With two local drives first_other_ is 2, so index 3 gives other_hosts_[1]. Null means a local
// drive or no selection; the pointer holds only while other_hosts_ is unchanged.
const OtherHostDrive* DriveDialog::other_host_entry(int index) const {
    const int k = index - first_other_;
    return index >= 0 && k >= 0 && k < static_cast<int>(other_hosts_.size())
               ? &other_hosts_[static_cast<size_t>(k)]
               : nullptr;
}

bool DriveDialog::choosable(int index) const {
    return use_ == DriveUse::show || other_host_entry(index) == nullptr;
}

// Another host's text is built from the stored drive, not read back from the list, whose code page
// 437 string cannot hold every character.
std::string DriveDialog::entry_text(int index) const {
    if (const OtherHostDrive* other = other_host_entry(index))
        return other_host_entry_text(*other);
    return drive_entry_text(list_->get_string(index));
}

// An empty reason doubles as the sign that the entry can be chosen: it enables OK and clears both
// tooltips.
void DriveDialog::follow_selection() {
    if (list_ == nullptr)
        return;
    const int sel = list_->get_sel_index();
    const OtherHostDrive* other = other_host_entry(sel);
    const QString why = other != nullptr && !choosable(sel)
                            ? QString::fromStdString(filled_in(
                                  translated_utf8("DriveDialog", "%1: it cannot be scanned here"),
                                  {other_host_reason(*other)}))
                            : QString();
    if (QWidget* ok_button = find_control(this, IDOK)) {
        ok_button->setEnabled(why.isEmpty());
        ok_button->setToolTip(why);
    }
    list_->setToolTip(why);
}

// Only ever widens. With a widest text of 200 and a frame of 4, the list needs 30 + 200 + 6 + 4 =
// 240 pixels; from 160 both list and dialog grow by 80, unless most_list_width caps it. Longer
// texts are then shortened when drawn.
void DriveDialog::fit_entries() {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < list_->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(entry_text(i))));
    const int frame = list_->width() - list_->viewport()->width();
    const int wanted = std::min(most_list_width, text_left + widest + text_right_margin + frame);
    const int grow = wanted - list_->width();
    if (grow <= 0)
        return;
    list_->resize(list_->width() + grow, list_->height());
    setFixedSize(width() + grow, height());
}

// Returns whether the dialog may close. No selection counts as true and leaves the current letter
// as it was; false keeps the dialog open.
bool DriveDialog::choose_selected() {
    if (list_ == nullptr || list_->get_sel_index() < 0)
        return true;
    const int sel = list_->get_sel_index();
    if (!choosable(sel))
        return false;
    // Another host's drive has no letter in its entry, so it has to be mapped to one before it can
    // become the current drive.
    if (const OtherHostDrive* other = other_host_entry(sel)) {
        std::string error;
        const std::optional<char> letter = map_other_host_drive(*other, error);
        if (!letter)
            return false;
        shared_state().current_drive_letter = std::string(1, *letter);
        return true;
    }
    const std::string entry = list_->get_sel_string();
    if (entry.size() < 3)
        return true;
    // The entry holds the letter in lower case, while the shared state gets it in upper case:
    // "[-c-]" stores "C".
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[2])));
    shared_state().current_drive_letter = std::string(1, letter);
    return true;
}

void DriveDialog::ok() {
    if (choose_selected())
        close_window(IDOK);
}

// Falls back to a fixed height when there is no device context or the font reports no height, so
// that a row never gets a height of zero from here.
void DriveDialog::measure_item(MeasureItem& mi) {
    std::unique_ptr<DeviceContext> dc = DeviceContext::info_for(this);
    const TextMetrics tm = dc ? dc->get_text_metrics() : TextMetrics{};
    mi.item_height = tm.tmHeight > 0 ? tm.tmHeight + tm.tmExternalLeading : fallback_item_height;
}

void DriveDialog::draw_item(DrawItem& di) {
    if (di.dc == nullptr || di.list == nullptr)
        return;
    if ((di.item_action & (ODA_DRAWENTIRE | ODA_SELECT)) == 0)
        return; // a change of focus alone draws nothing
    DeviceContext& dc = *di.dc;
    const int n = di.list->count();
    const bool selected = (di.item_state & ODS_SELECTED) != 0;
    ColorRef old_text = 0;
    ColorRef old_background = 0;
    Brush brush;
    if (selected) {
        old_text = dc.set_text_color(selected_text);
        old_background = dc.set_bk_color(selected_background);
        brush = Brush::solid(selected_background);
    } else {
        brush = Brush::solid(unselected_background);
    }
    dc.fill_rect(di.rect, brush);
    // A short list takes the unselected colour below its last entry too. The fill starts
    // right under the entries: a fixed 15 pixels a row would leave a stripe of the list's
    // own background between them whenever a row is not 16 pixels high.
    if (!selected && n < 5)
        dc.fill_rect(Rect{0, std::min(15 * n + 1, n * di.list->item_height()),
                          std::max(120, di.list->viewport()->width()), 200},
                     brush);
    draw_entry_contents(di);
    // The old colours were saved only for a selected entry, so only then are they put back.
    if (selected) {
        dc.set_text_color(old_text);
        dc.set_bk_color(old_background);
    }
}

// Draws over the background that draw_item has filled. A negative item_id means there is no entry,
// and the row stays blank.
void DriveDialog::draw_entry_contents(DrawItem& di) {
    DeviceContext& dc = *di.dc;
    dc.set_bk_mode(TRANSPARENT);
    if (di.item_id < 0)
        return;
    // A root too long for the list keeps its start and its end.
    const QString text = QString::fromStdString(entry_text(di.item_id));
    // Another host's drive that a scan cannot take is grey.
    const bool grey = !choosable(di.item_id) && (di.item_state & ODS_SELECTED) == 0;
    const ColorRef text_colour = grey ? dc.set_text_color(rgb(128, 128, 128)) : 0;
    // Mirrors the sum in fit_entries: a viewport of 236 pixels leaves 236 - 30 - 6 = 200 for the
    // text. The clamp keeps a very narrow list from giving a negative width.
    const int room = std::max(0, di.list->viewport()->width() - text_left - text_right_margin);
    dc.text_out_utf8(di.rect.left + text_left, di.rect.top,
                     QFontMetrics(font()).elidedText(text, Qt::ElideMiddle, room).toStdString());
    if (grey)
        dc.set_text_color(text_colour);
    if (drive_bitmap_.empty())
        return;
    // The bitmap is copied through a memory context, and the previous one is selected back before
    // that context goes away. Drawn from 10 pixels in, the picture has 20 pixels before the text
    // starts at 30.
    std::unique_ptr<DeviceContext> memory = dc.create_compatible();
    const Bitmap previous = memory->select_object(drive_bitmap_);
    dc.bit_blt(di.rect.left + 10, di.rect.top + 4, drive_bitmap_.width(),
               drive_bitmap_.height() - 9, *memory, 0, 0, SRCCOPY);
    memory->select_object(previous);
}
