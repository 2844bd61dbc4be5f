#pragma once

#include "platform/gui/dialog.h"

#include <string>

class QLineEdit;

/// The control of the Scan Database dialog that takes the address.
constexpr int scan_database_line_id = 140;

/// The scan database the user chose in Options > Scan Database... (QSettings
/// "brimview"/"brimview", key database/address, UTF-8): empty for this user's own file, else a
/// file's absolute path or a PostgreSQL address without a password.
std::string stored_scan_database();

/// Checks address for storing: empty, an absolute path, or a PostgreSQL address
/// (sql::is_server_address) that holds no password, which would sit in the settings file in
/// plain text. Returns the reason it is refused, empty when it may be stored.
std::string scan_database_refusal(const std::string& address);
void store_scan_database(const std::string& address);

/// Makes the stored choice the program's scan database (BRIMVIEW_DB) unless the environment
/// named one as the program started, which comes first. environment_given says whether it did.
void use_stored_scan_database(bool environment_given);

/// The dialog "Scan Database" (resource SCANDATABASE), run modally: a line holding the address
/// (the stored one to begin with), which OK stores in address and ends with IDOK when
/// scan_database_refusal accepts it, and otherwise tells the reason and stays; Cancel and the
/// close box end with IDCANCEL and leave address alone.
class ScanDatabaseDialog : public Dialog {
  public:
    ScanDatabaseDialog(QWidget* parent, std::string& address);

    QLineEdit* address_line() const { return line_; }
    void ok() override;

  private:
    std::string& address_;
    QLineEdit* line_ = nullptr;
};
