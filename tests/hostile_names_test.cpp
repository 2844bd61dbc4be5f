// Directory names that look like markup or steer the text: "<font color=red size=7>X",
// "<h1>Big", "<img src=...>", a right-to-left override, an escape sequence and a newline. A real
// drive scanned into a real database, every view opened through the frame; each tooltip, the
// Move to Trash question and the titles read back as the widget shows them: the characters
// written, nothing styled, and every control character or direction mark as '?'.

#include "platform/gui/message_box.h"
#include "platform/gui/plain_text.h"
#include "platform/visible_text.h"
#include "resources/commands.h"
#include "shell_fixture.h"
#include "shown_text.h"
#include "view_titles.h"
#include "views/bar/bar_window.h"
#include "views/common/row_metrics.h"
#include "views/largest_files/files_area.h"
#include "views/largest_files/largest_files_window.h"
#include "views/pie/pie_window.h"
#include "views/spacemap/space_map_window.h"
#include "views/treemap/data_area.h"
#include "views/treemap/listing_source.h"
#include "views/treemap/tree_map_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int chart_command = 1063;
constexpr int trash_command = 1065;

struct Hostile {
    std::string name;  // on the drive
    std::string shown; // as every window shows it
    size_t bytes;      // of its one file, f
};

const std::vector<Hostile>& hostile_names() {
    static const std::vector<Hostile> names = {
        {"<font color=red size=7>X", "<font color=red size=7>X", 9000},
        {"<h1>Big", "<h1>Big", 8000},
        {"<img src=x.png>", "<img src=x.png>", 7000},
        {"exe.\u202Egpj", "exe.?gpj", 6000},
        {"ctl\x1b[2J\nline\u2066", "ctl?[2J?line?", 5000},
        {"Tom&Jerry", "Tom&Jerry", 4000},
    };
    return names;
}

// The first point of the widget whose text (text_at) starts with `wanted`; (-1, -1) for none.
QPoint point_of(QWidget* widget, const std::function<std::string(int, int)>& text_at,
                const std::string& wanted) {
    for (int y = 1; y < widget->height(); y += 3) {
        for (int x = 1; x < widget->width(); x += 3) {
            if (text_at(x, y).starts_with(wanted)) {
                return {x, y};
            }
        }
    }
    return {-1, -1};
}

// The tooltip a person sees who rests the mouse at `at` of the widget.
ShownText tooltip_shown(QWidget* widget, QPoint at) {
    QHelpEvent hover(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &hover);
    ShownText shown = shown_tooltip();
    QToolTip::hideText();
    return shown;
}

class HostileNames : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const Hostile& h : hostile_names()) {
            shell.drive_c().make_file(h.name + "/f", h.bytes);
        }
        shell.frame()->set_measure(Measure::apparent);
    }
    std::string root() const { return shell.drive_c().path(); }

    // Every hostile directory's tooltip in a view: found where text_at says its path, shown
    // with the path's characters as written and nothing styled. `path_only`: the tooltip is
    // the path of the directory's file f and nothing more (Largest Files).
    void expect_plain_tooltips(const char* view, QWidget* widget,
                               const std::function<std::string(int, int)>& text_at,
                               bool path_only = false) {
        for (const Hostile& h : hostile_names()) {
            const std::string path = root() + "/" + h.shown + (path_only ? "/f" : "\n");
            const QPoint at = point_of(widget, text_at, path);
            ASSERT_GE(at.x(), 0) << view << ": no tooltip names " << path;
            const ShownText shown = tooltip_shown(widget, at);
            EXPECT_TRUE(path_only ? shown.text == path : shown.text.starts_with(path))
                << view << ": " << shown.text;
            EXPECT_FALSE(shown.styled) << view << ": " << h.name;
        }
    }

    ShellFixture shell;
};

TEST_F(HostileNames, EveryViewsTooltipShowsTheNameAsWritten) {
    {
        OpenView view(shell.frame(), cmd::tree_map);
        auto* window = dynamic_cast<TreeMapWindow*>(view.window());
        ASSERT_NE(window, nullptr);
        DataArea* area = window->data_area();
        expect_plain_tooltips("tree map", area->viewport(),
                              [area](int x, int y) { return area->tooltip_at(x, y); });
    }
    {
        OpenView view(shell.frame(), cmd::cum_pie_chart);
        auto* pie = dynamic_cast<PieWindow*>(view.window());
        ASSERT_NE(pie, nullptr);
        expect_plain_tooltips("pie", pie->viewport(),
                              [pie](int x, int y) { return pie->tooltip_at(x, y); });
    }
    {
        OpenView view(shell.frame(), cmd::bar_graph);
        auto* bar = dynamic_cast<BarWindow*>(view.window());
        ASSERT_NE(bar, nullptr);
        expect_plain_tooltips("bar graph", bar->viewport(),
                              [bar](int x, int y) { return bar->tooltip_at(x, y); });
    }
    {
        OpenView view(shell.frame(), cmd::space_map);
        auto* map = dynamic_cast<SpaceMapWindow*>(view.window());
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < 1000 && !map->map_ready(); ++i) {
            settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(map->map_ready());
        expect_plain_tooltips("space map", map->viewport(),
                              [map](int x, int y) { return map->tooltip_at(x, y); });
    }
    {
        OpenView view(shell.frame(), cmd::largest_files);
        auto* files = dynamic_cast<LargestFilesWindow*>(view.window());
        ASSERT_NE(files, nullptr);
        FilesArea* area = files->files_area();
        expect_plain_tooltips(
            "largest files", area->viewport(),
            [area](int x, int y) { return visible_text(area->path_at(x, y)); }, true);
    }
}

TEST_F(HostileNames, MoveToTrashAsksInPlainTextAndMovesNothingOnNo) {
    OpenView view(shell.frame(), cmd::tree_map);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    DataArea* area = window->data_area();
    for (const Hostile& h : hostile_names()) {
        const std::string path = root() + "/" + h.shown;
        int64_t row = -1;
        for (int64_t k = 0; k < area->count() && row < 0; ++k) {
            if (area->tooltip_at(30, static_cast<int>(15 * (k + 1)) + 3).starts_with(path + "\n")) {
                row = k;
            }
        }
        ASSERT_GE(row, 0) << path;
        area->select(row);
        // The real box: its text read back as it shows it, then No.
        ShownText question;
        Qt::TextFormat format = Qt::AutoText;
        answer_next_modal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            format = box->textFormat();
            question = shown_text(box->text(), format);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        shell.frame()->commands().send_command(trash_command);
        settle();
        std::string size = std::to_string(h.bytes);
        size.insert(size.size() - 3, ",");
        EXPECT_EQ(format, Qt::PlainText) << h.name;
        EXPECT_EQ(question.text,
                  "Move " + path + " to the trash?\n\nIt holds " + size + " bytes in 1 file.");
        EXPECT_FALSE(question.styled) << h.name;
        EXPECT_TRUE(std::filesystem::exists(root() + "/" + h.name)) << h.name;
    }
}

// The row of the tree map whose tooltip starts with path, selected.
void select_row_of(DataArea* area, const std::string& path) {
    for (int64_t k = 0; k < area->count(); ++k) {
        if (area->tooltip_at(30, static_cast<int>(15 * (k + 1)) + 3).starts_with(path + "\n")) {
            area->select(k);
            return;
        }
    }
    ADD_FAILURE() << "no row of " << path;
}

TEST_F(HostileNames, ATitleAndTheWindowListShowTheNameAsWritten) {
    OpenView view(shell.frame(), cmd::tree_map);
    auto* window = dynamic_cast<TreeMapWindow*>(view.window());
    ASSERT_NE(window, nullptr);
    struct Case {
        std::string name;
        std::string title;
    };
    for (const Case& c :
         {Case{"exe.?gpj", "Drive C Largest Cumulative Directories in exe.?gpj"},
          Case{"Tom&Jerry", "Drive C Largest Cumulative Directories in Tom&Jerry"}}) {
        shell.frame()->mdi_client()->setActiveSubWindow(window->sub_window());
        select_row_of(window->data_area(), root() + "/" + c.name);
        OpenView chart(shell.frame(), chart_command);
        auto* pie = dynamic_cast<PieWindow*>(chart.window());
        ASSERT_NE(pie, nullptr);
        EXPECT_EQ(own_title(pie->windowTitle()), c.title);
        // The File menu lists the open windows last; the item shows the title, its '&' too.
        const QList<QAction*> items = shell.popup("&File")->actions();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_TRUE(own_title(items.back()->iconText()).ends_with(c.title))
            << items.back()->text().toStdString();
    }
}

// The image of a widget as it is drawn now.
QImage picture(QWidget* widget) {
    settle();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Twin directories whose names differ only where one holds a direction mark and the other the
// '?' it shows as, each with a file of the same size and time.
class MarkedTwins : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const std::string& name : {marked, plain}) {
            shell.drive_c().make_file(name + "/f", 6000);
            std::filesystem::last_write_time(shell.drive_c() / (name + "/f"),
                                             std::filesystem::file_time_type{});
        }
        shell.frame()->set_measure(Measure::apparent);
    }
    // The rows of the twins in a listing drawn on `viewport` (row k at the top of row k + 1, the
    // name's column from x on), found by the text of each row (text_of) starting with
    // wanted(name), drawn alike.
    void expect_twin_rows_alike(const char* view, QWidget* viewport, int64_t rows, int x,
                                const std::function<std::string(int64_t)>& text_of,
                                const std::function<std::string(const std::string&)>& wanted) {
        int64_t found[2] = {-1, -1};
        for (int twin = 0; twin < 2; ++twin) {
            const std::string text = wanted(twin == 0 ? marked : plain);
            for (int64_t k = 0; k < rows && found[twin] < 0; ++k) {
                found[twin] = text_of(k).starts_with(text) ? k : -1;
            }
            ASSERT_GE(found[twin], 0) << view << ": no row of " << text;
        }
        const QImage image = picture(viewport);
        const auto strip = [&](int64_t k) {
            return image.copy(x, static_cast<int>(screen_row_height * (k + 1)), image.width() - x,
                              screen_row_height);
        };
        EXPECT_EQ(strip(found[0]), strip(found[1]))
            << view << " rows " << found[0] << " and " << found[1];
    }
    ShellFixture shell;
    const std::string root = shell.drive_c().path();
    const std::string marked = "exe.\u202Egpj";
    const std::string plain = "exe.?gpj";
};

TEST_F(MarkedTwins, ARowWithADirectionMarkLooksAsItsTwinWithAQuestionMark) {
    {
        OpenView view(shell.frame(), cmd::tree_map);
        auto* window = dynamic_cast<TreeMapWindow*>(view.window());
        ASSERT_NE(window, nullptr);
        DataArea* area = window->data_area();
        // From the name on: the last row's tree glyph is a corner.
        expect_twin_rows_alike(
            "tree map", area->viewport(), area->count(), 21,
            [&](int64_t k) { return area->listing().shown_path(k) + "\n"; },
            [&](const std::string& name) { return root + "/" + name + "\n"; });
    }
    {
        OpenView view(shell.frame(), cmd::largest_files);
        auto* files = dynamic_cast<LargestFilesWindow*>(view.window());
        ASSERT_NE(files, nullptr);
        FilesArea* area = files->files_area();
        expect_twin_rows_alike(
            "largest files", area->viewport(), area->count(), 0,
            [&](int64_t k) { return area->table().rows[static_cast<size_t>(k)].path; },
            [&](const std::string& name) { return root + "/" + name + "/f"; });
    }
    {
        OpenView view(shell.frame(), cmd::cum_pie_chart);
        auto* pie = dynamic_cast<PieWindow*>(view.window());
        ASSERT_NE(pie, nullptr);
        const PieSelection& rows = pie->rows();
        EXPECT_EQ(std::count(rows.names.begin(), rows.names.end(), plain), 2);
    }
}

// The tooltip Qt shows for a plain text, as an image.
QImage tooltip_image(const QString& text, bool as_plain, QWidget* over) {
    if (as_plain) {
        show_plain_tooltip(QPoint(100, 100), text.toStdString(), over);
    } else {
        QToolTip::showText(QPoint(100, 100), text, over);
    }
    QLabel* label = shown_tooltip_label();
    QImage image = label != nullptr ? label->grab().toImage() : QImage();
    QToolTip::hideText();
    settle();
    return image;
}

TEST(PlainTooltip, LooksAsTheSameTextDrawnPlainly) {
    // Qt draws a text plainly when its first line holds no tag: a name on the second line is
    // drawn as written, and show_plain_tooltip must draw it so wherever it stands.
    QWidget over;
    over.resize(300, 300);
    over.show();
    settle();
    for (const char* text :
         {"x\n<font color=red size=7>X</font> and more", "x\n<h1>Big</h1>", "x\n<img src=big.png>",
          "x\n/srv/a  b &amp; c\nOwn: 5,000 bytes\nCumulative: 35,000 bytes",
          // A long path is one line.
          "x\n/srv/a long path/with many words in it/that goes on and on/past eighty characters"}) {
        const QImage plain = tooltip_image(QString::fromUtf8(text), false, &over);
        ASSERT_FALSE(plain.isNull()) << text;
        EXPECT_EQ(tooltip_image(QString::fromUtf8(text), true, &over), plain) << text;
    }
}

TEST(PlainTooltip, ATextWiderThanTheScreenBreaksAtSpacesAsPlainTextDoes) {
    QWidget over;
    over.resize(300, 300);
    over.show();
    settle();
    const QPoint at(100, 100);
    const int screen_width = QGuiApplication::screenAt(at)->geometry().width();
    QString text = QStringLiteral("x\n/srv");
    while (QFontMetrics(QToolTip::font()).horizontalAdvance(text) < 2 * screen_width) {
        text += QStringLiteral("/<h1>a name</h1>");
    }
    show_plain_tooltip(at, text.toStdString(), &over);
    const QLabel* label = shown_tooltip_label();
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->width(), screen_width);
    const ShownText shown = shown_text(label->text(), label->textFormat());
    EXPECT_EQ(shown.text, text.toStdString());
    EXPECT_FALSE(shown.styled);
    QToolTip::hideText();
    // Qt's own plain tooltip of it fits the screen too.
    QToolTip::showText(at, QStringLiteral("x\n") + text, &over);
    ASSERT_NE(shown_tooltip_label(), nullptr);
    EXPECT_LE(shown_tooltip_label()->width(), screen_width);
    QToolTip::hideText();
    settle();
}

} // namespace
