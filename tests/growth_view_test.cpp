// The growth view through the frame's Options menu: its dialog of scans, its bars' pixels and
// its printed change list, over real scans of a real directory tree changed between them.
#include "brimscan_run.h"
#include "db/scan_database.h"
#include "db/scan_writer.h"
#include "pdf_reading.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_box.h"
#include "platform/gui/message_box.h"
#include "shell_fixture.h"
#include "view_test_app.h"
#include "view_titles.h"
#include "views/growth/growth_dialog.h"
#include "views/growth/growth_window.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

void write_file(const std::string& path, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    const std::string bytes(size, 'x');
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(size));
    close(fd);
}

// Runs of spaces as one, as a PDF's text may lay them out.
std::string squeezed(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        if (!(ch == ' ' && !out.empty() && out.back() == ' ')) {
            out += ch;
        }
    }
    return out;
}

ColorRef pixel(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return rgb(static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
               static_cast<uint8_t>(qBlue(p)));
}

// While it lives, the accessibility events the views send are heard: their kinds, with the
// names of what they are about.
class Listening {
  public:
    Listening() {
        heard = &events_;
        kept_ = AccessibleView::set_event_hook(hear);
    }
    ~Listening() {
        AccessibleView::set_event_hook(kept_);
        heard = nullptr;
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;
    long times(QAccessible::Event type, const QString& name) const {
        return std::count(events_.begin(), events_.end(), std::make_pair(type, name));
    }

  private:
    using Events = std::vector<std::pair<QAccessible::Event, QString>>;
    static inline Events* heard = nullptr;
    static void hear(QAccessibleEvent* e) {
        if (heard != nullptr && e->accessibleInterface() != nullptr) {
            heard->emplace_back(e->type(), e->accessibleInterface()->text(QAccessible::Name));
        }
    }
    Events events_;
    AccessibleView::EventHook kept_;
};

class GrowthViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("BRIMVIEW_DB", database.c_str(), 1);
        drive().make_dirs("docs");
        write_file(drive() / "docs/report.txt", 1000);
        drive().make_dirs("gone");
        write_file(drive() / "gone/y", 200);
    }
    // The drive before the other three changes: a directory to rename, a sparse file to extend
    // and a directory to link into.
    void more_to_change() {
        drive().make_dirs("before");
        write_file(drive() / "before/kept", 123);
        drive().make_dirs("sparse");
        write_file(drive() / "sparse/image", 4096);
        drive().make_dirs("links");
    }
    void change_more() {
        ASSERT_EQ(rename((drive() / "before").c_str(), (drive() / "after").c_str()), 0);
        ASSERT_EQ(truncate((drive() / "sparse/image").c_str(), 1'000'000), 0);
        ASSERT_EQ(link((drive() / "docs/report.txt").c_str(), (drive() / "links/again").c_str()),
                  0);
    }
    void TearDown() override {
        unsetenv("BRIMVIEW_DB");
        set_message_box_answerer(nullptr);
    }

    const TempDir& drive() const { return shell.drive_c(); }
    void scan() {
        const ProgramRun run = brimscan({"scan", "C"}, "C=" + drive().path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
    }
    // Two scans (three in all give a growth rate), then +4,000 in docs, -200 with
    // gone removed, +2,000 in the new added, and a third scan.
    void scan_change_scan(bool all_six = false) {
        if (all_six) {
            more_to_change();
        }
        scan();
        scan();
        if (all_six) {
            change_more();
        }
        write_file(drive() / "docs/report.txt", 5000);
        ASSERT_EQ(unlink((drive() / "gone/y").c_str()), 0);
        ASSERT_EQ(rmdir((drive() / "gone").c_str()), 0);
        drive().make_dirs("added");
        write_file(drive() / "added/one", 2000);
        scan();
    }

    // The growth since the scan before the newest, opened through Options > Growth and printed
    // to the PDF file of the name: its text, runs of spaces as one.
    std::string printed_growth(const std::string& name) {
        answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
        shell.frame()->commands().send_command(1040);
        settle();
        EXPECT_NE(dynamic_cast<GrowthWindow*>(shell.frame()->active_child()), nullptr);
        const std::string pdf = temp / name;
        setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
        shell.frame()->commands().send_command(1026);
        settle();
        unsetenv("BRIMVIEW_PRINT_TO");
        return squeezed(pdf_text(pdf));
    }

    TempDir temp;
    const std::string database = temp / "scans.sqlite";
    ShellFixture shell;
};

TEST_F(GrowthViewTest, OptionsGrowthAsksForTheScanAndShowsBarsUpAndDownFromTheZeroLine) {
    scan_change_scan();
    QAction* item = shell.menu_item("&Options", "Gro&wth...");
    ASSERT_NE(item, nullptr);

    std::string caption;
    std::vector<std::string> entries;
    int selected = -2;
    answer_next_modal([&](QWidget* modal) {
        caption = modal->windowTitle().toStdString();
        auto* dialog = dynamic_cast<Dialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        ListBox* list = dialog->item<ListBox>(growth_scan_list_id);
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            entries.push_back(list->get_string(i));
        }
        selected = list->get_sel_index();
        click_dialog_button(modal, 1);
    });
    shell.frame()->commands().send_command(1040);
    settle();
    EXPECT_EQ(caption, "Growth Since");
    // The scans before the newest, newest first, the previous one selected.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(selected, 0);
    EXPECT_NE(entries[0].find("  4 dirs  1,828 bytes  "), std::string::npos) << entries[0];

    auto* window = dynamic_cast<GrowthWindow*>(shell.frame()->active_child());
    ASSERT_NE(window, nullptr);
    const GrowthGraph& graph = window->graph();
    EXPECT_EQ(own_title(window->windowTitle()), "Drive C Growth since " + graph.older_time);
    EXPECT_EQ(entries[0].substr(0, graph.older_time.size()), graph.older_time);
    const std::string p = drive().path();
    std::vector<std::string> rows;
    for (size_t i = 0; i < graph.bars.size(); ++i) {
        rows.push_back(growth_list_row(graph, i));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "+5,800       0           " + p,
                        "+4,000  +4,000           " + p + "/docs",
                        "+2,000  +2,000  new      " + p + "/added",
                        "  -200    -200  removed  " + p + "/gone",
                    }));

    // The root's bar is the reference, 150 pixels up; docs 4,000 / 5,800 of it, 103 pixels;
    // gone hangs 200 / 5,800 × 150, 5 pixels, below the zero line. The four bars spread over
    // the window's width.
    const QImage image = client_picture(window);
    const GrowthLayout& layout = window->layout();
    const int zero = growth_zero_line(graph, layout);
    EXPECT_EQ(layout.full_height, 150);
    const auto bar_x = [&](int i) { return layout.pitch * i + 9; };
    EXPECT_EQ(window->reference_change(), 5800);
    EXPECT_EQ(pixel(image, bar_x(0), zero - 2), growth_colour);
    EXPECT_EQ(pixel(image, bar_x(0), zero - 149), growth_colour);
    EXPECT_EQ(pixel(image, bar_x(0), zero - 151), rgb(255, 255, 255));
    EXPECT_EQ(pixel(image, bar_x(1), zero - 102), growth_colour);
    EXPECT_EQ(pixel(image, bar_x(1), zero - 104), rgb(255, 255, 255));
    EXPECT_EQ(pixel(image, bar_x(3), zero + 2), shrinkage_colour);
    EXPECT_EQ(pixel(image, bar_x(3), zero + 4), shrinkage_colour);
    EXPECT_EQ(pixel(image, bar_x(3), zero + 7), rgb(255, 255, 255));
    EXPECT_EQ(pixel(image, bar_x(3), zero - 2), rgb(255, 255, 255));
    // The zero line runs under the bars; the bar of added has its "N" above it.
    EXPECT_EQ(pixel(image, bar_x(0) + 10, zero), rgb(0, 0, 0));
    int ink = 0;
    for (int x = bar_x(2) - 4; x < bar_x(2) + 11; ++x) {
        for (int y = zero - 50 - 16; y < zero - 50 - 2; ++y) {
            ink += pixel(image, x, y) == rgb(0, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 10) << "no mark above the new directory's bar";

    // Printed: the heading with the two times, then the change list.
    const std::string pdf = temp / "growth.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    shell.frame()->commands().send_command(1026);
    settle();
    unsetenv("BRIMVIEW_PRINT_TO");
    EXPECT_EQ(pdf_pages(pdf), 1);
    const std::string text = squeezed(pdf_text(pdf));
    EXPECT_NE(text.find("Drive C growth since " + graph.older_time + " to " + graph.newer_time),
              std::string::npos)
        << text;
    for (const std::string& row : rows) {
        EXPECT_NE(text.find(squeezed(row)), std::string::npos) << row << "\n" << text;
    }
}

TEST_F(GrowthViewTest, EveryKindOfChangeIsPrintedWithItsSignedFigures) {
    scan_change_scan(true);
    const std::string text = printed_growth("all.pdf");
    const std::string p = drive().path();
    // A grown file, a sparse file extended (no more blocks, but its size), a directory added
    // with content, one removed, one renamed (removed and new); a second name of a file met
    // before changes nothing (the file counts once, in docs), so links/ is not listed.
    for (const std::string& row : {
             "+1,001,704 0 " + p,
             "+995,904 +995,904 " + p + "/sparse",
             "+4,000 +4,000 " + p + "/docs",
             "+2,000 +2,000 new " + p + "/added",
             "-200 -200 removed " + p + "/gone",
             "+123 +123 new " + p + "/after",
             "-123 -123 removed " + p + "/before",
         }) {
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    }
    EXPECT_NE(text.find("Whole drive +1,001,704 bytes, 0 files, 0 directories"), std::string::npos)
        << text;
    EXPECT_EQ(text.find(p + "/links"), std::string::npos) << text;
}

TEST_F(GrowthViewTest, InUnitsTheHeadingAndTheListWriteTheChangesInUnits) {
    scan_change_scan();
    QAction* units = shell.menu_item("&Options", "Sizes in &KB, MB, GB");
    ASSERT_NE(units, nullptr);
    units->trigger();
    const std::string text = printed_growth("units.pdf");
    units->trigger();
    const std::string p = drive().path();
    for (const std::string& row : {
             std::string("Whole drive +5.7 KB, 0 files, 0 directories"),
             "+5.7 KB 0 " + p + "\n",
             "+3.9 KB +3.9 KB " + p + "/docs",
             "+2.0 KB +2.0 KB new " + p + "/added",
             "-200 B -200 B removed " + p + "/gone",
         }) {
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
    }
    EXPECT_EQ(text.find("bytes"), std::string::npos) << text;
}

TEST_F(GrowthViewTest, ANameWithADirectionMarkIsPrintedWithAQuestionMark) {
    scan();
    drive().make_dirs("exe.\u202Egpj");
    write_file(drive() / "exe.\u202Egpj/f", 2000);
    scan();
    const std::string text = printed_growth("marked.pdf");
    EXPECT_NE(text.find("+2,000 +2,000 new " + drive().path() + "/exe.?gpj"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("\u202E"), std::string::npos) << text;
}

TEST_F(GrowthViewTest, GrowthHasAMnemonicNoOtherOptionsItemUses) {
    std::vector<QChar> mnemonics;
    for (QAction* action : shell.popup("&Options")->actions()) {
        const QString text = action->text();
        const qsizetype at = text.indexOf('&');
        if (!action->isSeparator() && at >= 0 && at + 1 < text.size()) {
            const QChar mnemonic = text[at + 1].toLower();
            EXPECT_EQ(std::count(mnemonics.begin(), mnemonics.end(), mnemonic), 0)
                << text.toStdString();
            mnemonics.push_back(mnemonic);
        }
    }
    EXPECT_NE(std::find(mnemonics.begin(), mnemonics.end(), QChar('w')), mnemonics.end());
}

TEST_F(GrowthViewTest, ScansWithNoChangeShowAnEmptyListAndSaySo) {
    scan();
    scan();
    answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
    shell.frame()->commands().send_command(1040);
    settle();
    auto* window = dynamic_cast<GrowthWindow*>(shell.frame()->active_child());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->graph().bars.empty());
    EXPECT_EQ(window->graph().heading[1], "Whole drive 0 bytes, 0 files, 0 directories");
    EXPECT_TRUE(window->graph().heading[0].ends_with(" (apparent sizes)"));

    // With disk usage chosen, the view weighs and says so.
    shell.frame()->commands().send_command(1042);
    answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
    shell.frame()->commands().send_command(1040);
    settle();
    auto* on_disk = dynamic_cast<GrowthWindow*>(shell.frame()->active_child());
    ASSERT_NE(on_disk, nullptr);
    EXPECT_EQ(own_title(on_disk->windowTitle()),
              "Drive C Growth since " + on_disk->graph().older_time + " on disk");
    EXPECT_EQ(on_disk->graph().heading[1], "Whole drive 0 bytes on disk, 0 files, 0 directories");
    // Apparent sizes again: the open view follows.
    shell.frame()->commands().send_command(1041);
    EXPECT_EQ(own_title(on_disk->windowTitle()),
              "Drive C Growth since " + on_disk->graph().older_time);
    EXPECT_EQ(on_disk->graph().heading[1], "Whole drive 0 bytes, 0 files, 0 directories");
    on_disk->close_window();
    settle();

    const std::string pdf = temp / "nothing.pdf";
    setenv("BRIMVIEW_PRINT_TO", pdf.c_str(), 1);
    shell.frame()->commands().send_command(1026);
    settle();
    unsetenv("BRIMVIEW_PRINT_TO");
    EXPECT_NE(pdf_text(pdf).find("No directory changed between the two scans."), std::string::npos)
        << pdf_text(pdf);
}

TEST_F(GrowthViewTest, ScansThatExcludedDifferentDirectoriesSaySoInTheHeading) {
    scan();
    const ProgramRun run = brimscan({"scan", "--exclude", "docs", "C"}, "C=" + drive().path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
    shell.frame()->commands().send_command(1040);
    settle();
    auto* window = dynamic_cast<GrowthWindow*>(shell.frame()->active_child());
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->graph().heading.empty());
    EXPECT_EQ(window->graph().heading.back(),
              "The two scans excluded different directories: none, then \"docs\"; what only "
              "one left out shows as a change.");
}

TEST_F(GrowthViewTest, WithoutAnEarlierScanOfTheDriveItSaysSoAndOpensNothing) {
    std::vector<std::string> told;
    set_message_box_answerer([&](const MessageBoxRequest& request) {
        told.push_back(request.caption + ": " + request.text);
        return IDOK;
    });
    shell.frame()->commands().send_command(1040);
    // One scan of this drive, and an earlier one of another directory scanned as C:.
    TempDir other;
    ASSERT_EQ(brimscan({"scan", other.path()}).exit_code, 0);
    scan();
    shell.frame()->commands().send_command(1040);
    settle();
    EXPECT_EQ(told, (std::vector<std::string>{
                        "INFO: Drive C has no scan to compare yet. Regen Tree scans it; scan it "
                        "again later to see what changed.",
                        "INFO: Drive C has one scan and no earlier one to compare it with. Regen "
                        "Tree scans it; scan it again later to see what changed.",
                    }));
    EXPECT_TRUE(shell.frame()->mdi_children().empty());
}

} // namespace

namespace {

/// Three scans of drive C written through the database layer, ending `apart` nanoseconds after
/// one another, the drive growing by 1,000,000 bytes on disk each time.
void record_growing_scans(const std::string& database_path, const std::string& root,
                          int64_t apart) {
    std::string error;
    std::unique_ptr<ScanDatabase> database = ScanDatabase::open_for_writing(database_path, error);
    ASSERT_TRUE(database) << error;
    const int64_t first = 1'800'000'000'000'000'000;
    for (int s = 0; s < 3; ++s) {
        const int64_t grown = 1'000'000 * (s + 1);
        ScanWriter writer(*database);
        ASSERT_TRUE(writer.begin_scan({'C', root, first + s * apart - 1'000'000'000, "{}"}));
        ASSERT_TRUE(writer.add_directory({0, "", 0x10, 100, 4096, 1, 1'700'000'000, 0}));
        ASSERT_TRUE(writer.add_directory({1, "docs", 0x10, grown, grown, 1, 1'700'000'000, 0}));
        ASSERT_TRUE(writer.finish_scan(first + s * apart)) << writer.error();
    }
}

} // namespace

TEST_F(GrowthViewTest, TheFullByEstimateComesOnlyFromScansThatSpanADay) {
    struct Case {
        int64_t apart;
        bool estimate;
    };
    constexpr int64_t minute = 60'000'000'000;
    for (const Case c : {Case{2 * minute + minute / 2, false}, Case{24 * 60 * minute, true}}) {
        const TempDir place;
        const std::string db = place / "scans.sqlite";
        setenv("BRIMVIEW_DB", db.c_str(), 1);
        record_growing_scans(db, drive().path(), c.apart);
        answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
        shell.frame()->commands().send_command(1040);
        settle();
        auto* view = dynamic_cast<GrowthWindow*>(shell.frame()->active_child());
        ASSERT_NE(view, nullptr);
        const std::vector<std::string>& heading = view->graph().heading;
        const auto rate = std::find_if(heading.begin(), heading.end(), [](const std::string& l) {
            return l.starts_with("Growth +");
        });
        ASSERT_NE(rate, heading.end()) << "no growth rate";
        EXPECT_EQ(rate->find("full about") != std::string::npos, c.estimate) << *rate;
        EXPECT_EQ(rate->find("+1,000,000 bytes a day") != std::string::npos, c.estimate) << *rate;
        shell.frame()->close_children();
        settle();
    }
}

TEST_F(GrowthViewTest, TheBarsFillATallWindowAndTheirLabelsLieAcrossWhereTheyFit) {
    scan_change_scan();
    answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
    shell.frame()->resize(1100, 1000);
    shell.frame()->commands().send_command(1040);
    settle();
    auto* window = dynamic_cast<GrowthWindow*>(shell.frame()->active_child());
    ASSERT_NE(window, nullptr);
    window->resize_client(900, 800);
    settle();
    const QImage image = client_picture(window);
    const int h = window->client_rect().bottom;
    ASSERT_GE(h, 700);
    const GrowthGraph& graph = window->graph();
    const int heading = static_cast<int>(graph.heading.size()) * 16;

    // The reference bar (the root's, leftmost) rises from 24 pixels below the heading to the
    // zero line; the zero line lies halfway down the bars' room.
    int top = -1;
    int zero = -1;
    for (int y = 0; y < h; ++y) {
        if (pixel(image, 9, y) == growth_colour) {
            top = top < 0 ? y : top;
            zero = y + 1;
        }
    }
    ASSERT_GT(top, 0);
    EXPECT_EQ(top, heading + 24 + 1); // inside its black outline
    EXPECT_GT(zero - top, 300) << "bars no taller than in a small window";
    EXPECT_EQ(pixel(image, 9, top - 2), rgb(255, 255, 255));

    // The labels lie across under their bars, one line each, ending 24 pixels above the
    // window's bottom edge, where the change list begins below them.
    const int pitch = window->layout().pitch;
    ASSERT_GT(pitch, growth_bar_pitch);
    const auto ink_in = [&](int left, int right, int from, int to) {
        int ink = 0;
        for (int x = left; x < right; ++x) {
            for (int y = from; y < to; ++y) {
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            }
        }
        return ink;
    };
    const int labels = growth_labels_top(graph, window->layout());
    const int line = window->layout().labels_height;
    EXPECT_LE(line, 16);
    EXPECT_EQ(labels + line + 24, h);
    for (int i = 0; i < static_cast<int>(graph.bars.size()); ++i) {
        // Across: ink right of the bar's width, on the label's line; nothing below it.
        EXPECT_GT(ink_in(pitch * i + 24, pitch * (i + 1) - 10, labels, labels + line), 10) << i;
        EXPECT_EQ(ink_in(pitch * i, pitch * (i + 1), labels + line + 1, h), 0) << i;
    }
}

TEST_F(GrowthViewTest, AScreenReaderHearsTheWholeDriveAndTheBarAtTheLeftEdge) {
    scan_change_scan();
    answer_next_modal([](QWidget* modal) { click_dialog_button(modal, 1); });
    shell.frame()->commands().send_command(1040);
    settle();
    auto* window = dynamic_cast<GrowthWindow*>(shell.frame()->active_child());
    ASSERT_NE(window, nullptr);
    // Narrow, so that the graph scrolls past its bars.
    window->resize_client(120, 300);
    settle();
    const GrowthGraph& graph = window->graph();
    const std::string p = drive().path();

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Chart);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(),
              window->windowTitle().toStdString() + ", " + graph.heading[1] + ", 4 bars");
    EXPECT_EQ(graph.heading[1].rfind("Whole drive +5,800 bytes, ", 0), 0u) << graph.heading[1];
    // The item: the selected child, the bar drawn at full height.
    const auto item = [&]() -> QAccessibleInterface* {
        for (int i = 0; i < a->childCount(); ++i) {
            if (QAccessibleInterface* c = a->child(i); c != nullptr && c->state().selected) {
                return c;
            }
        }
        return nullptr;
    };
    ASSERT_NE(item(), nullptr);
    EXPECT_EQ(item()->role(), QAccessible::ListItem);
    EXPECT_EQ(item()->text(QAccessible::Name).toStdString(), p) << "the root is named by its path";
    EXPECT_EQ(item()->text(QAccessible::Description).toStdString(),
              "Change: +5,800 bytes, Own change: 0 bytes, Path: " + p);
    const QRect viewport(window->viewport()->mapToGlobal(QPoint(0, 0)), window->viewport()->size());
    EXPECT_TRUE(viewport.contains(item()->rect()));
    EXPECT_EQ(item()->rect().width(), 18);

    // Right scrolls 8 pixels at a time; each bar that comes to the left edge is told of once,
    // as the selection and, the window having the focus, as the focus.
    window->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
    window->setFocus();
    ASSERT_TRUE(window->hasFocus());
    {
        Listening listening;
        for (int i = 0; i < 100 && window->leftmost_bar() != 3; ++i) {
            QTest::keyClick(window, Qt::Key_Right);
        }
        ASSERT_EQ(window->leftmost_bar(), 3);
        for (const char* name : {"docs", "added", "gone"}) {
            EXPECT_EQ(listening.times(QAccessible::Selection, QString::fromUtf8(name)), 1) << name;
            EXPECT_EQ(listening.times(QAccessible::Focus, QString::fromUtf8(name)), 1) << name;
        }
    }
    ASSERT_NE(item(), nullptr);
    EXPECT_EQ(item()->text(QAccessible::Name).toStdString(), "gone");
    EXPECT_EQ(item()->text(QAccessible::Description).toStdString(),
              "Change: -200 bytes, Own change: -200 bytes, removed, Path: " + p + "/gone");
    EXPECT_TRUE(item()->state().focused);

    // Another graph (a rescan, another measure) tells of its bar even where the index stays.
    Listening listening;
    GrowthGraph again = graph;
    again.bars[3].name = "elsewhere";
    window->show_graph({"Drive C Growth", again});
    EXPECT_EQ(listening.times(QAccessible::Selection, QStringLiteral("elsewhere")), 1);
}
