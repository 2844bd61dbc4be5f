/*
 * Keeps a drive's excluded patterns in the user's settings and lets the user edit them in a
 * dialog. The dialog works on listed_, a copy of the caller's vector, and shows the same patterns
 * at the same positions in the list box, so a change to one must be made to the other. add() and
 * remove() make these paired changes, and only ok() copies listed_ back. Storing is left to the
 * caller, which reads with stored_exclusions before the dialog and calls store_exclusions after
 * IDOK.
 */
#include "shell/exclusion_dialog.h"

#include "platform/cp437.h"
#include "platform/gui/dialog_resource.h"
#include "platform/gui/translated_text.h"
#include "platform/gui/window_styles.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

namespace {

QString settings_key(char letter) {
    return QStringLiteral("drives/%1/excluded").arg(QChar(letter));
}

// Registered when first needed: the dialog belongs to the Options menu alone.
const char* exclusion_resource_name() {
    // The initializer of a function-local static runs once, so the resource is registered on the
    // first call and later calls only return the name.
    static const bool registered = [] {
        constexpr std::uint32_t push_button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        DialogResource r;
        r.name = "EXCLUDEDDIRS";
        r.class_name = "bordlg";
        r.caption = QT_TRANSLATE_NOOP("EXCLUDEDDIRS", "Excluded Directories");
        r.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        r.x = 40;
        r.y = 40;
        r.w = 220;
        r.h = 142;
        r.controls = {
            {100, "static", "", 8, 6, 204, 8, WS_CHILD | WS_VISIBLE | SS_LEFT},
            {exclusion_list_id, "listbox", "", 8, 18, 160, 72,
             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS},
            {exclusion_add_id, "BorBtn", QT_TRANSLATE_NOOP("EXCLUDEDDIRS", "&Add"), 176, 96, 36, 14,
             push_button},
            {exclusion_remove_id, "BorBtn", QT_TRANSLATE_NOOP("EXCLUDEDDIRS", "&Remove"), 176, 18,
             36, 14, push_button},
            {1, "BorBtn", QT_TRANSLATE_NOOP("EXCLUDEDDIRS", "&Ok"), 60, 118, 32, 20, push_button},
            {2, "BorBtn", QT_TRANSLATE_NOOP("EXCLUDEDDIRS", "&Cancel"), 128, 118, 32, 20,
             push_button},
        };
        register_dialog_resource(std::move(r));
        return true;
    }();
    (void)registered;
    return "EXCLUDEDDIRS";
}

} // namespace

std::vector<std::string> stored_exclusions(char letter) {
    std::vector<std::string> patterns;
    const QSettings settings(QStringLiteral("brimview"), QStringLiteral("brimview"));
    // A missing key gives an empty QStringList, so a drive without settings needs no case of its
    // own; empty texts are dropped.
    for (const QString& pattern : settings.value(settings_key(letter)).toStringList()) {
        if (!pattern.isEmpty()) {
            patterns.push_back(pattern.toStdString());
        }
    }
    return patterns;
}

void store_exclusions(char letter, const std::vector<std::string>& patterns) {
    QSettings settings(QStringLiteral("brimview"), QStringLiteral("brimview"));
    // An empty list removes the key instead of storing an empty value; stored_exclusions reads
    // both as no patterns.
    if (patterns.empty()) {
        settings.remove(settings_key(letter));
        return;
    }
    QStringList list;
    for (const std::string& pattern : patterns) {
        list.push_back(QString::fromStdString(pattern));
    }
    settings.setValue(settings_key(letter), list);
}

ExclusionDialog::ExclusionDialog(QWidget* parent, char letter, std::vector<std::string>& patterns)
    : Dialog(parent, exclusion_resource_name()), patterns_(patterns), listed_(patterns),
      list_(item<ListBox>(exclusion_list_id)) {
    set_item_text(100, cp437_from_utf8(filled_in(
                           translated_utf8("ExclusionDialog",
                                           "Directories and files left out of the scans of "
                                           "drive %1:"),
                           {std::string(1, letter)})));
    // Without the list control line_ stays null and no command is set: add() and remove() then
    // change nothing, and ok() writes the patterns back as they came.
    if (list_ == nullptr) {
        return;
    }
    // The line for a new pattern, below the list and as wide, beside the Add button.
    line_ = new QLineEdit(this);
    line_->setObjectName(QStringLiteral("pattern"));
    line_->setAccessibleName(QCoreApplication::translate("ExclusionDialog", "New pattern"));
    const QRect below = list_->geometry();
    const QWidget* add_button = find_control(this, exclusion_add_id);
    const QRect beside = add_button != nullptr ? add_button->geometry() : below;
    line_->setGeometry(below.left(), beside.top(), below.width(), beside.height());
    commands().on_command(exclusion_add_id, [this] { add(); });
    commands().on_command(exclusion_remove_id, [this] { remove(); });
}

void ExclusionDialog::setup_window() {
    Dialog::setup_window();
    if (list_ == nullptr) {
        return;
    }
    for (const std::string& pattern : listed_) {
        list_->add_string(cp437_from_utf8(pattern));
    }
    if (!listed_.empty()) {
        list_->set_sel_index(0);
    }
}

void ExclusionDialog::add() {
    if (line_ == nullptr || line_->text().isEmpty()) {
        return;
    }
    const std::string pattern = line_->text().toStdString();
    line_->clear();
    // The line is already cleared here, so a pattern that is listed already vanishes from it
    // without a second entry. The comparison is exact: "Tmp" and "tmp" are two patterns.
    if (std::find(listed_.begin(), listed_.end(), pattern) != listed_.end()) {
        return;
    }
    listed_.push_back(pattern);
    list_->set_sel_index(list_->add_string(cp437_from_utf8(pattern)));
}

void ExclusionDialog::remove() {
    const int selected = list_ != nullptr ? list_->get_sel_index() : -1;
    if (selected < 0 || selected >= static_cast<int>(listed_.size())) {
        return;
    }
    listed_.erase(listed_.begin() + selected);
    list_->delete_string(selected);
    if (!listed_.empty()) {
        // The entry that moved into the gap is selected, or else the new last one: with three
        // patterns, removing index 2 leaves two and min(2, 1) selects index 1, while removing
        // index 0 selects index 0 again.
        list_->set_sel_index(std::min(selected, static_cast<int>(listed_.size()) - 1));
    }
}

void ExclusionDialog::ok() {
    if (line_ != nullptr && !line_->text().isEmpty()) {
        // Enter in the line adds its pattern; the dialog stays for more.
        if (line_->hasFocus()) {
            add();
            return;
        }
        // With the focus elsewhere, as after a click on Ok, the pattern left in the line is taken
        // in and the dialog goes on to close.
        add();
    }
    patterns_ = listed_;
    close_window(IDOK);
}
