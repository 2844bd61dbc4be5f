// The drive selection dialog: the drives it lists for a drive map, how an entry is drawn, and
// how OK, Cancel and a double-click set the current drive letter.

#include "platform/drives.h"
#include "platform/gui/controls.h"
#include "shell/drive_dialog.h"
#include "shell/shared_state.h"
#include "shell_fixture.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every letter gets the same root, so these maps only decide which letters exist; "ABCD" gives
// four drives on one directory.
DriveMap map_of(const std::string& letters, const TempDir& root) {
    DriveMap m;
    for (char l : letters)
        m[l] = root.path();
    return m;
}

// Yields nullptr for a modal that is some other dialog, so a caller can assert before it touches
// the list.
ListBox* list_of(QWidget* modal) {
    auto* d = dynamic_cast<DriveDialog*>(modal);
    return d == nullptr ? nullptr : d->drive_list();
}

std::vector<std::string> entries_of(ListBox* list) {
    std::vector<std::string> e;
    for (int i = 0; i < list->count(); ++i)
        e.push_back(list->get_string(i));
    return e;
}

// The point is in the viewport's coordinates, which is why the clicks go to the viewport and not
// to the list widget. For an item from top 16 to bottom 32, y is 24. The index must name an
// existing entry.
QPoint centre_of(ListBox* list, int index) {
    const Rect r = list->item_rect(index);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Grabbing the viewport without the list's frame lets item_rect coordinates index the image
// directly. In RGB32 pixel() reports full alpha, as qRgb does, so colours can be compared with ==.
QImage picture_of(ListBox* list) {
    return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

const QRgb dark_green = qRgb(0, 128, 0);
const QRgb yellow = qRgb(255, 255, 0);
const QRgb dark_blue = qRgb(0, 0, 128);

// x1 and y1 are excluded, so a Rect's right and bottom can be passed unchanged. One exact match is
// enough; blended edge pixels of smoothed text do not count, and an empty range gives false.
bool row_has(const QImage& img, int x0, int x1, int y0, int y1, QRgb colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (img.pixel(x, y) == colour)
                return true;
    return false;
}

} // namespace

TEST(ShellDriveDialog, ListsTheDrivesButTheFloppies) {
    struct Case {
        const char* letters;
        std::vector<std::string> entries;
    };
    // A and B are dropped wherever they occur, and a gap stays a gap: "ACF" lists c and f, with
    // nothing for the letters between.
    const Case cases[] = {
        {"ABCD", {"[-c-]", "[-d-]"}},
        {"ACF", {"[-c-]", "[-f-]"}},
        {"ABC", {"[-c-]"}},
        {"CD", {"[-c-]", "[-d-]"}},
    };
    ShellFixture shell;
    for (const Case& c : cases) {
        set_drive_map(map_of(c.letters, shell.drive_c()));
        std::vector<std::string> shown;
        // Neither a valid index nor the expected 0, so a lambda that never ran cannot pass the
        // check below.
        int selected = -2;
        std::string caption;
        answer_next_modal([&](QWidget* modal) {
            caption = modal->windowTitle().toStdString();
            ListBox* list = list_of(modal);
            ASSERT_NE(list, nullptr);
            shown = entries_of(list);
            selected = list->get_sel_index();
            click_dialog_button(modal, 2);
        });
        // The dialog runs inside this call. The answer must therefore be registered first, and the
        // captured results can be read as soon as it returns.
        shell.frame()->commands().send_command(1028);
        EXPECT_EQ(caption, "Select Drive Letter");
        EXPECT_EQ(shown, c.entries) << c.letters;
        EXPECT_EQ(selected, 0) << c.letters;
        EXPECT_EQ(shared_state().current_drive_letter, "C") << "Cancel stores nothing";
    }
}

// The letter is the third character of the entry. A text that ends before it, such as "[-", leaves
// just the two blanks of the indent.
TEST(ShellDriveDialog, DisplayTextOfAnEntry) {
    EXPECT_EQ(drive_display_text("[-d-]"), "  d :");
    EXPECT_EQ(drive_display_text("[-c-]"), "  c :");
    EXPECT_EQ(drive_display_text("[-"), "  ");
}

// The three runs share one shell and build on each other: the D stored by the first is what Cancel
// must preserve and what the double-click must then change.
TEST(ShellDriveDialog, OkDoubleClickAndCancelChoose) {
    ShellFixture shell;
    set_drive_map(map_of("ABCD", shell.drive_c()));

    // Choosing D and OK sets the letter; nothing else happens.
    answer_next_modal([](QWidget* modal) {
        ListBox* list = list_of(modal);
        // Index 1 is D, because A and B are not listed.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre_of(list, 1));
        EXPECT_EQ(list->get_sel_index(), 1);
        click_dialog_button(modal, 1);
    });
    shell.frame()->commands().send_command(1028);
    EXPECT_EQ(shared_state().current_drive_letter, "D");
    EXPECT_TRUE(shell.frame()->mdi_children().empty());

    // Cancel after selecting another entry leaves D.
    answer_next_modal([](QWidget* modal) {
        ListBox* list = list_of(modal);
        EXPECT_EQ(list->get_sel_index(), 0) << "each run starts on the first drive";
        // C is selected while D is stored, so a Cancel that stored the selection would show up as
        // C.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre_of(list, 0));
        click_dialog_button(modal, 2);
    });
    shell.frame()->commands().send_command(1028);
    EXPECT_EQ(shared_state().current_drive_letter, "D");

    // A double-click chooses without OK.
    answer_next_modal([](QWidget* modal) {
        ListBox* list = list_of(modal);
        // No button is clicked here, so the double-click has to end the dialog by itself.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre_of(list, 0));
    });
    shell.frame()->commands().send_command(1028);
    EXPECT_EQ(shared_state().current_drive_letter, "C");
}

TEST(ShellDriveDialog, EmptyListOkStoresNothing) {
    ShellFixture shell;
    // Both letters are ones the list leaves out, so OK is clicked with no entry to take a letter
    // from.
    set_drive_map(map_of("AB", shell.drive_c()));
    shared_state().current_drive_letter = "C";
    bool empty = false;
    answer_next_modal([&](QWidget* modal) {
        empty = list_of(modal)->count() == 0;
        click_dialog_button(modal, 1);
    });
    shell.frame()->commands().send_command(1028);
    EXPECT_TRUE(empty);
    EXPECT_EQ(shared_state().current_drive_letter, "C");
}

TEST(ShellDriveDialog, EntriesAreDrawnWithPictureTextAndColours) {
    ShellFixture shell;
    set_drive_map(map_of("ABCD", shell.drive_c()));
    QImage img;
    Rect first, second;
    // The rectangles and the image are copied out because the dialog has ended by the time they
    // are checked. All are taken after one settle(), so they describe the same layout.
    answer_next_modal([&](QWidget* modal) {
        ListBox* list = list_of(modal);
        settle();
        first = list->item_rect(0);
        second = list->item_rect(1);
        img = picture_of(list);
        click_dialog_button(modal, 2);
    });
    shell.frame()->commands().send_command(1028);
    ASSERT_FALSE(img.isNull());

    // entry 0 is selected: dark green with dark blue text; entry 1 yellow with black text
    EXPECT_EQ(img.pixel(first.left + 2, first.top + 1), dark_green);
    // Two pixels in is left of both the picture (x + 10) and the text (x + 30), so this samples
    // plain background.
    EXPECT_EQ(img.pixel(second.left + 2, second.top + 1), yellow);
    EXPECT_TRUE(row_has(img, first.left + 30, first.left + 70, first.top, first.bottom, dark_blue));
    EXPECT_TRUE(
        row_has(img, second.left + 30, second.left + 70, second.top, second.bottom, qRgb(0, 0, 0)));
    // Columns 20 to 28 overlap the end of the 18-pixel picture (columns 10 to 27), so the check
    // also needs a picture without a pixel of exactly this blue.
    EXPECT_FALSE(row_has(img, first.left + 20, first.left + 29, first.top, first.bottom, dark_blue))
        << "text starts at x + 30";

    // the drive picture: the top 9 rows of bitmap 103 at (x + 10, y + 4), nothing of the rest
    const QImage drive = QImage(":/bitmaps/103.png").convertToFormat(QImage::Format_RGB32);
    // The same pixels are expected on the green and on the yellow row, so the background must not
    // show through the picture.
    for (const Rect& r : {first, second}) {
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 18; ++x)
                ASSERT_EQ(img.pixel(r.left + 10 + x, r.top + 4 + y), drive.pixel(x, y))
                    << "bitmap pixel " << x << "," << y;
        // Row 13 is the first one under the picture. In an entry of 13 rows or fewer it would lie
        // outside the entry, so it is compared only when it belongs to this one.
        if (r.top + 13 < r.bottom) {
            EXPECT_NE(img.pixel(r.left + 10, r.top + 13), drive.pixel(0, 9));
        }
    }

    // a short list takes the unselected colour below its entries, from the first row under
    // them on
    for (int y = second.bottom; y < second.bottom + 20; ++y)
        EXPECT_EQ(img.pixel(5, y), yellow) << "row " << y;
}

// The counterpart of the test above: there the last entry is unselected and its yellow continues
// downwards, here the only entry is selected and no yellow may follow it.
TEST(ShellDriveDialog, SingleSelectedEntryKeepsTheListBackgroundBelow) {
    ShellFixture shell;
    set_drive_map(map_of("ABC", shell.drive_c()));
    QImage img;
    Rect only;
    answer_next_modal([&](QWidget* modal) {
        ListBox* list = list_of(modal);
        settle();
        only = list->item_rect(0);
        img = picture_of(list);
        click_dialog_button(modal, 2);
    });
    shell.frame()->commands().send_command(1028);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixel(only.left + 2, only.top + 1), dark_green);
    EXPECT_NE(img.pixel(5, only.bottom + 6), yellow);
}

TEST(ShellDriveDialog, EachEntryShowsItsDrivesRootAndTheListGrowsToHoldIt) {
    ShellFixture shell;
    const std::string deep = shell.drive_c().path() + "/a rather long directory name/and below";
    set_drive_map({{'C', shell.drive_c().path()}, {'D', "/"}, {'E', deep}});
    // The root is appended to the display text after one blank: "  c :" becomes "  c : " plus the
    // path. Without a root the blank is missing too.
    EXPECT_EQ(drive_entry_text("[-c-]"), "  c : " + shell.drive_c().path());
    EXPECT_EQ(drive_entry_text("[-d-]"), "  d : /");
    EXPECT_EQ(drive_entry_text("[-e-]"), "  e : " + deep);
    EXPECT_EQ(drive_entry_text("[-q-]"), "  q :") << "a letter not mapped has no root";

    QImage img;
    Rect third;
    int list_width = 0;
    int dialog_width = 0;
    answer_next_modal([&](QWidget* modal) {
        ListBox* list = list_of(modal);
        settle();
        // Index 2 is E, which has the longest root and is unselected, so its text is black.
        third = list->item_rect(2);
        list_width = list->width();
        dialog_width = modal->width();
        img = picture_of(list);
        click_dialog_button(modal, 2);
    });
    shell.frame()->commands().send_command(1028);
    ASSERT_FALSE(img.isNull());
    // The list was 98 pixels wide; the widest root now fits, and the dialog grew as much.
    EXPECT_GT(list_width, 300);
    // Everything beside the list keeps its 186 pixels: a list of 400 would need a dialog of 586.
    EXPECT_EQ(dialog_width - list_width, 284 - 98);
    // The root's text runs far to the right of the letter, and ends inside the list.
    EXPECT_TRUE(
        row_has(img, third.left + 250, third.left + 300, third.top, third.bottom, qRgb(0, 0, 0)));
    EXPECT_FALSE(
        row_has(img, img.width() - 4, img.width(), third.top, third.bottom, qRgb(0, 0, 0)));
}

// The root comes to 236 characters: 6 for "/start", 10 times 7 and 20 times 8 for the levels. Its
// list must stop at exactly the widest width allowed.
TEST(ShellDriveDialog, ARootTooLongForTheWidestListLosesItsMiddle) {
    ShellFixture shell;
    std::string endless = "/start";
    for (int i = 0; i < 30; ++i)
        endless += "/level" + std::to_string(i);
    set_drive_map({{'C', endless}});
    int list_width = 0;
    answer_next_modal([&](QWidget* modal) {
        settle();
        list_width = list_of(modal)->width();
        click_dialog_button(modal, 2);
    });
    shell.frame()->commands().send_command(1028);
    EXPECT_EQ(list_width, DriveDialog::most_list_width);
}
