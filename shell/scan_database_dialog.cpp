/*
 * Lets the user choose where scans are recorded, keeps that choice in the settings and passes it
 * on through the environment variable BRIMVIEW_DB. The dialog writes only to its caller's string;
 * storing the address and putting it into effect are separate functions that it does not call. The
 * same check, scan_database_refusal, decides both whether OK is accepted and whether an address
 * read back from the settings is used.
 */
#include "shell/scan_database_dialog.h"

#include "db/sql_connection.h"
#include "platform/cp437.h"
#include "platform/gui/dialog_resource.h"
#include "platform/gui/message_box.h"
#include "platform/gui/translated_text.h"
#include "platform/gui/window_styles.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSettings>

#include <cstdlib>

namespace {

const QString address_key = QStringLiteral("database/address");

// The static's initialiser runs on the first call only, so the template is registered once, and
// before its name reaches the Dialog base, however often the dialog is opened.
const char* scan_database_resource_name() {
    static const bool registered = [] {
        constexpr std::uint32_t push_button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        DialogResource r;
        r.name = "SCANDATABASE";
        r.class_name = "bordlg";
        r.caption = QT_TRANSLATE_NOOP("SCANDATABASE", "Scan Database");
        r.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        r.x = 40;
        r.y = 40;
        r.w = 260;
        r.h = 92;
        // Control 101 is an empty text that only marks the place of the input line, which the
        // constructor lays over it. The button ids 1 and 2 are the standard IDOK and IDCANCEL.
        r.controls = {
            {100, "static", "", 8, 6, 244, 32, WS_CHILD | WS_VISIBLE | SS_LEFT},
            {101, "static", "", 8, 40, 244, 12, WS_CHILD | WS_VISIBLE | SS_LEFT},
            {1, "BorBtn", QT_TRANSLATE_NOOP("SCANDATABASE", "&Ok"), 80, 66, 32, 20, push_button},
            {2, "BorBtn", QT_TRANSLATE_NOOP("SCANDATABASE", "&Cancel"), 148, 66, 32, 20,
             push_button},
        };
        register_dialog_resource(std::move(r));
        return true;
    }();
    (void)registered;
    return "SCANDATABASE";
}

} // namespace

std::string stored_scan_database() {
    const QSettings settings(QStringLiteral("brimview"), QStringLiteral("brimview"));
    return settings.value(address_key).toString().toStdString();
}

std::string scan_database_refusal(const std::string& address) {
    if (address.empty()) {
        return {};
    }
    if (sql::is_server_address(address)) {
        return sql::address_holds_password(address)
                   ? translated_utf8("ScanDatabaseDialog",
                                     "The address holds a password, which the settings would "
                                     "keep in plain text. Leave it out and put it in ~/.pgpass "
                                     "instead.")
                   : std::string();
    }
    // front() needs a non-empty string, which the first test ensures. Only the first character
    // counts: "/data/scans.db" passes whether or not the file exists, "scans.db" is refused.
    return address.front() == '/'
               ? std::string()
               : translated_utf8("ScanDatabaseDialog",
                                 "Give the absolute path of a file, or a PostgreSQL address "
                                 "such as postgresql://HOST/DBNAME.");
}

void store_scan_database(const std::string& address) {
    QSettings settings(QStringLiteral("brimview"), QStringLiteral("brimview"));
    if (address.empty()) {
        settings.remove(address_key);
    } else {
        settings.setValue(address_key, QString::fromStdString(address));
    }
}

void use_stored_scan_database(bool environment_given) {
    if (environment_given) {
        return;
    }
    const std::string address = stored_scan_database();
    // A stored address that could not be stored today (a password) is not used either.
    if (address.empty() || !scan_database_refusal(address).empty()) {
        // Removing the variable also undoes an earlier call, so going back to an empty address
        // takes effect in the running program.
        unsetenv("BRIMVIEW_DB");
    } else {
        setenv("BRIMVIEW_DB", address.c_str(), 1);
    }
}

// Keeps a reference to address, so the caller's string must outlive the dialog.
ScanDatabaseDialog::ScanDatabaseDialog(QWidget* parent, std::string& address)
    : Dialog(parent, scan_database_resource_name()), address_(address) {
    set_item_text(100, cp437_from_utf8(translated_utf8(
                           "ScanDatabaseDialog",
                           "Scans are recorded in and read from this database. Leave it empty "
                           "for your own file, or give postgresql://HOST/DBNAME to share one "
                           "with other machines (its password in ~/.pgpass):")));
    const QWidget* place = find_control(this, 101);
    line_ = new QLineEdit(this);
    line_->setObjectName(QStringLiteral("address"));
    line_->setAccessibleName(QCoreApplication::translate("ScanDatabaseDialog", "Scan database"));
    line_->setText(QString::fromStdString(address));
    if (place != nullptr) {
        line_->setGeometry(place->geometry());
    }
    line_->setFocus();
}

void ScanDatabaseDialog::ok() {
    // Trimmed first, so a line of blanks counts as empty and is accepted as the user's own file.
    const std::string address = line_ != nullptr ? line_->text().trimmed().toStdString() : "";
    const std::string refusal = scan_database_refusal(address);
    if (!refusal.empty()) {
        message_box(this, cp437_from_utf8(refusal),
                    cp437_from_utf8(translated_utf8("ScanDatabaseDialog", "Scan Database")),
                    MB_OK | MB_ICONEXCLAMATION);
        // Returning without close_window leaves the dialog open with the typed text, and address_
        // unchanged.
        return;
    }
    address_ = address;
    close_window(IDOK);
}
