// A translation added beside the program changes the program's texts with no change of code:
// a small German catalogue made with lrelease translates a menu item, a ribbon button's name,
// a dialog's caption, a view's title, the wait dialog's count, the reason a drive is grey, the
// Scan Database dialog's texts, the live status in the frame's title and the texts of the parts
// shared with brimscan (the pie's gathering slot, why a directory cannot be a drive) and a print
// job's name; without it every text is as written.
#include "gui_test_support.h"
#include "pdf_reading.h"
#include "platform/drives.h"
#include "platform/gui/translated_text.h"
#include "shell/drive_dialog.h"
#include "shell/ribbon.h"
#include "shell/scan_database_dialog.h"
#include "shell/wait_progress.h"
#include "shell_fixture.h"
#include "temp_dir.h"
#include "views/pie/pie_window.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Qt finds a text by its context and its exact source, so each source here must match the
// program's string character for character. `&amp;` is only XML's way to write `&`: `&amp;Options`
// stands for the source `&Options`, and the menu's `&Pie Chart` and the ribbon's `Pie Chart` are
// two entries. Some texts are left out, such as `&Tree Map`, `&Ok` and `1 directory done`, and the
// tests expect those in English.
constexpr const char* german_catalogue = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context><name>Menu</name>
  <message><source>&amp;Options</source><translation>&amp;Optionen</translation></message>
  <message><source>&amp;Pie Chart</source><translation>&amp;Tortendiagramm</translation></message>
</context>
<context><name>Ribbon</name>
  <message><source>Pie Chart</source><translation>Tortendiagramm</translation></message>
</context>
<context><name>MainFrame</name>
  <message><source>Drive %1 Space Map</source><translation>Platzkarte von Laufwerk %1</translation></message>
</context>
<context><name>WaitProgress</name>
  <message><source>%1 directories done</source><translation>%1 Verzeichnisse fertig</translation></message>
</context>
<context><name>SCANDATABASE</name>
  <message><source>Scan Database</source><translation>Scan-Datenbank</translation></message>
  <message><source>&amp;Cancel</source><translation>&amp;Abbrechen</translation></message>
</context>
<context><name>ScanDatabaseDialog</name>
  <message><source>Scans are recorded in and read from this database. Leave it empty for your own file, or give postgresql://HOST/DBNAME to share one with other machines (its password in ~/.pgpass):</source><translation>Die Scans stehen in dieser Datenbank.</translation></message>
  <message><source>Give the absolute path of a file, or a PostgreSQL address such as postgresql://HOST/DBNAME.</source><translation>Geben Sie einen absoluten Pfad an.</translation></message>
  <message><source>Scan database</source><translation>Scan-Datenbank</translation></message>
</context>
<context><name>LiveDrive</name>
  <message><source>%1 live</source><translation>%1 wird verfolgt</translation></message>
</context>
<context><name>PieSelection</name>
  <message><source>ALL OTHER (%1)</source><translation>ALLE ANDEREN (%1)</translation></message>
</context>
<context><name>Printout</name>
  <message><source>BRIM Pie Print</source><translation>BRIM Tortendruck</translation></message>
</context>
<context><name>Drives</name>
  <message><source>%1 is not a directory: only a directory can be charted as a drive</source><translation>%1 ist kein Verzeichnis</translation></message>
</context>
<context><name>DriveDialog</name>
  <message><source>%1 is a scan of another machine</source><translation>%1 ist der Scan eines anderen Rechners</translation></message>
</context>
</TS>
)";

// The German translation installed while it lives; skips the test without lrelease.
class German {
  public:
    // Writes the catalogue, has lrelease compile it to a .qm file and installs the result. made_
    // tells only whether lrelease succeeded: if the load then failed, nothing would be installed
    // and the tests would fail on English texts instead of being skipped.
    German() {
        const std::string ts = dir_ / "brimview_de.ts";
        const std::string qm = dir_ / "brimview_de.qm";
        // The stream is a temporary, closed at the end of this statement, so the whole catalogue
        // is on disk before lrelease reads it.
        std::ofstream(ts) << german_catalogue;
        const std::string command =
            std::string(BRIM_LRELEASE) + " -silent " + ts + " -qm " + qm + " >/dev/null 2>&1";
        // An empty BRIM_LRELEASE means there is no tool to run, so the command is not tried.
        // Otherwise only exit status 0 counts as made.
        made_ = std::string(BRIM_LRELEASE).empty() ? false : std::system(command.c_str()) == 0;
        if (made_ && translator_.load(QString::fromStdString(qm))) {
            QCoreApplication::installTranslator(&translator_);
        }
    }
    // Runs before the members are destroyed, so the application drops its pointer while
    // translator_ still exists. When nothing was installed the call has no effect.
    ~German() { QCoreApplication::removeTranslator(&translator_); }
    // The application holds the address of translator_, so a copy would not be the installed one.
    German(const German&) = delete;
    German& operator=(const German&) = delete;
    bool made() const { return made_; }

  private:
    // Declared before translator_ and so destroyed after it: the directory with the .qm file
    // outlives the translator that loaded it.
    TempDir dir_;
    QTranslator translator_;
    bool made_ = false;
};

// Finds a menu item by the command number in its data, whatever its language. Only the items
// directly in the menu bar's popups are searched, not those of nested submenus. Data that is no
// number reads as 0, so 0 is no useful command to ask for.
QAction* item(MainFrame* f, int command) {
    for (QAction* popup : f->menuBar()->actions())
        if (popup->menu() != nullptr)
            for (QAction* a : popup->menu()->actions())
                if (a->data().toInt() == command)
                    return a;
    return nullptr;
}

} // namespace

TEST(ShellTranslation, AnInstalledTranslationChangesTheTexts) {
    // Comes before the fixture, so texts looked up while the frame is being built are already
    // German, and the frame is gone before the translator is removed.
    German german;
    if (!german.made()) {
        GTEST_SKIP() << "lrelease (Debian's qt6-l10n-tools) is not installed";
    }
    ShellFixture shell;
    MainFrame* f = shell.frame();
    ASSERT_NE(item(f, 1024), nullptr);
    EXPECT_EQ(item(f, 1024)->text(), QStringLiteral("&Tortendiagramm"));
    // The popup is looked up by its translated title, so finding it proves that the title changed.
    EXPECT_NE(shell.popup(QStringLiteral("&Optionen")), nullptr);
    // A text that the catalogue does not translate stays as written.
    EXPECT_EQ(item(f, 1023)->text(), QStringLiteral("&Tree Map"));

    auto* pie_button = find_control(f->ribbon()->viewport(), 201);
    ASSERT_NE(pie_button, nullptr);
    // Reads the name given to assistive tools, from the catalogue's Ribbon entry, which has no
    // `&`.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pie_button)->text(QAccessible::Name),
              QStringLiteral("Tortendiagramm"));

    OpenView map(f, 1045);
    ASSERT_NE(map.window(), nullptr);
    // Only the start of the title is compared, so whatever follows the drive letter does not
    // matter here.
    EXPECT_TRUE(map.window()->windowTitle().startsWith(QStringLiteral("Platzkarte von Laufwerk C")))
        << map.window()->windowTitle().toStdString();

    // The wait dialog's count and the reason another host's drive is grey.
    EXPECT_EQ(directories_done_text(1234), "1,234 Verzeichnisse fertig");
    EXPECT_EQ(directories_done_text(1), "1 directory done");
    EXPECT_EQ(other_host_reason(OtherHostDrive{"web01", "/srv"}),
              "web01:/srv ist der Scan eines anderen Rechners");
}

TEST(ShellTranslation, TheScanDatabaseDialogsTextsAreTranslated) {
    // Built outside the German scope, so one frame is the parent of both dialogs and only the
    // translator differs between them.
    ShellFixture shell;
    std::string address;
    {
        German german;
        if (!german.made()) {
            GTEST_SKIP() << "lrelease (Debian's qt6-l10n-tools) is not installed";
        }
        ScanDatabaseDialog dialog(shell.frame(), address);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Scan-Datenbank"));
        EXPECT_EQ(dialog.item_text(100), "Die Scans stehen in dieser Datenbank.");
        EXPECT_EQ(dialog.item_text(IDCANCEL), "&Abbrechen");
        // The catalogue has no entry for this button, so one dialog shows a German Cancel beside
        // the untranslated Ok.
        EXPECT_EQ(dialog.item_text(IDOK), "&Ok");
        EXPECT_EQ(dialog.address_line()->accessibleName(), QStringLiteral("Scan-Datenbank"));
        // A bare file name is not an absolute path, so it is refused and the reason comes back as
        // text.
        EXPECT_EQ(scan_database_refusal("scans.sqlite"), "Geben Sie einen absoluten Pfad an.");
    }
    // Without the translation, the English as written.
    ScanDatabaseDialog dialog(shell.frame(), address);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Scan Database"));
    EXPECT_EQ(dialog.item_text(100),
              "Scans are recorded in and read from this database. Leave it empty for your own "
              "file, or give postgresql://HOST/DBNAME to share one with other machines (its "
              "password in ~/.pgpass):");
    EXPECT_EQ(dialog.item_text(IDCANCEL), "&Cancel");
    EXPECT_EQ(scan_database_refusal("scans.sqlite"),
              "Give the absolute path of a file, or a PostgreSQL address such as "
              "postgresql://HOST/DBNAME.");
}

TEST(ShellTranslation, TheLiveStatusAndTheSharedPartsTextsAreTranslated) {
    TempDir drive;
    for (int i = 0; i < 20; ++i) {
        // Twenty directories, D0 to D19, holding 100 to 119 bytes each: more than the pie has
        // slots for, so that some must be gathered.
        drive.make_file("D" + std::to_string(i) + "/f", static_cast<size_t>(100 + i));
    }
    // A regular file, used below as the path that cannot be charted as a drive.
    drive.make_file("plain", 1);
    ShellFixture shell({{'C', drive.path()}}, ShellFixture::TreeFiles::as_settings_hold);
    // Returns the name of the gathering row. The prefix `ALL` fits both `ALL OTHER` and `ALLE
    // ANDEREN` but none of the D directories. Without such a row it returns an empty string, which
    // makes the comparison fail.
    const auto other_row = [](const PieWindow* pie) {
        for (const std::string& name : pie->rows().names) {
            if (name.starts_with("ALL")) {
                return name;
            }
        }
        return std::string();
    };
    std::string error;
    {
        German german;
        if (!german.made()) {
            GTEST_SKIP() << "lrelease (Debian's qt6-l10n-tools) is not installed";
        }
        OpenView view(shell.frame(), 1024);
        auto* pie = dynamic_cast<PieWindow*>(view.window());
        ASSERT_NE(pie, nullptr);
        // The root and its 20 directories: 15 slots and the six others.
        EXPECT_EQ(other_row(pie), "ALLE ANDEREN (6)");
        // The print job, and with it the PDF document, is named in the translation too.
        TempDir out;
        const std::string pdf = out / "pie.pdf";
        // Must be set before the click, as it names the file where the test then looks for the
        // printout. It is unset afterwards so that it does not reach later tests in the same
        // process.
        setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
        QTest::mouseClick(shell.frame()->ribbon()->print_button(), Qt::LeftButton);
        settle();
        unsetenv("BRIMVIEW_PRINT_TO");
        EXPECT_NE(pdf_info(pdf).find("BRIM Tortendruck"), std::string::npos) << pdf_info(pdf);

        // The frame was built before the translator was installed, so its menus are still found by
        // their English names.
        QAction* live = shell.menu_item("&Options", "Li&ve Updates");
        ASSERT_NE(live, nullptr);
        live->trigger();
        const QString wanted = QStringLiteral("Brimview - C wird verfolgt");
        QElapsedTimer timer;
        timer.start();
        // The title changes some time after the trigger, so it is polled for up to ten seconds.
        // qWait keeps the event loop running, without which the change could not arrive.
        while (shell.frame()->windowTitle() != wanted && timer.elapsed() < 10000) {
            QTest::qWait(20);
        }
        EXPECT_EQ(shell.frame()->windowTitle(), wanted);
        live->trigger();

        EXPECT_FALSE(map_directory_as_drive(drive.path() + "/plain", error));
        EXPECT_EQ(error, drive.path() + "/plain ist kein Verzeichnis");
    }
    // Without the translation, as brimscan says them.
    OpenView view(shell.frame(), 1024);
    auto* pie = dynamic_cast<PieWindow*>(view.window());
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(other_row(pie), "ALL OTHER (6)");
    EXPECT_FALSE(map_directory_as_drive(drive.path() + "/plain", error));
    EXPECT_EQ(error, drive.path() +
                         "/plain is not a directory: only a directory can be charted as a drive");
}

TEST(ShellTranslation, WithoutATranslationTheBytesStay) {
    // Every byte of code page 437, line drawing and accented letters included, comes back.
    std::string all;
    // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
    // Byte 0 is left out.
    for (int b = 1; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(translated_cp437("Menu", all), all);
    EXPECT_EQ(translated_cp437("Menu", "C:\\WORK"), "C:\\WORK");
    // Values are put in once and not scanned again: the `%2` inside the first value survives,
    // where filling in one value after another would give `ab in b`. A place without a value,
    // `%3`, stays as written.
    EXPECT_EQ(filled_in("%1 in %2, %3 stays", {"a%2", "b"}), "a%2 in b, %3 stays");
}
