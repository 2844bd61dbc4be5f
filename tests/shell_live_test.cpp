// Options > Live Updates: the frame watches the current drive and the open views follow it.
#include "shell_fixture.h"
#include "temp_dir.h"
#include "views/pie/pie_window.h"
#include "views/treemap/data_area.h"
#include "views/treemap/tree_map_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The top of the tree map's row k.
int row_y(int64_t k) {
    return static_cast<int>(15 * (k + 1));
}

// Runs the event loop until done() holds, at most timeout_ms; done() then.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeout_ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(20);
    }
    return done();
}

class LiveShell : public ::testing::Test {
  protected:
    LiveShell() : shell({{'C', drive.path()}}, ShellFixture::TreeFiles::as_settings_hold) {
        drive.make_file("A/own", 5000);
        drive.make_file("A/A1/f", 20000);
        drive.make_file("A/A2/f", 10000);
        drive.make_file("B/f", 7000);
        shell.frame()->set_measure(Measure::apparent);
    }
    std::string title() const { return shell.frame()->windowTitle().toStdString(); }

    TempDir drive;
    ShellFixture shell;
};

TEST_F(LiveShell, AFileGrownShowsInTheOpenViewsUntilTheOptionIsTurnedOff) {
    OpenView tree(shell.frame(), 1023);
    auto* map = dynamic_cast<TreeMapWindow*>(tree.window());
    ASSERT_NE(map, nullptr);
    OpenView cum(shell.frame(), 1025);
    auto* pie = dynamic_cast<PieWindow*>(cum.window());
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->rows().byte_counts[0], 35000);
    EXPECT_EQ(title(), "Brimview"); // off: nothing said

    QAction* item = shell.menu_item("&Options", "Li&ve Updates");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(QSettings("brimview", "brimview").value("drives/live_updates").toBool());
    ASSERT_TRUE(wait_until([&] { return title() == "Brimview - C live"; })) << title();

    drive.make_file("A/A1/grown", 4000);
    const std::string a1 = drive.path() + "/A/A1\nOwn: 24,000 bytes\nCumulative: 24,000 bytes\n"
                                          "Files: 2\nSubdirectories: 0";
    EXPECT_TRUE(wait_until([&] {
        return pie->rows().byte_counts[0] == 39000 &&
               map->data_area()->tooltip_at(30, row_y(2) + 3) == a1;
    })) << pie->rows().byte_counts[0]
        << "\n"
        << map->data_area()->tooltip_at(30, row_y(2) + 3);

    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(title(), "Brimview");
    drive.make_file("A/A1/unseen", 1000);
    // Nothing follows any more: a second and a half later the pie has not moved.
    EXPECT_FALSE(wait_until([&] { return pie->rows().byte_counts[0] != 39000; }, 1500));
}

TEST_F(LiveShell, ADriveWatchedByBrimscanIsNotWatchedTwiceAndTheViewsFollowIt) {
    OpenView cum(shell.frame(), 1025);
    auto* pie = dynamic_cast<PieWindow*>(cum.window());
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->rows().byte_counts[0], 35000);

    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BRIMVIEW_DRIVES", QString::fromStdString("C=" + drive.path()));
    watch.setProcessEnvironment(env);
    watch.start(BRIMSCAN_PATH, {"watch", "C"});
    ASSERT_TRUE(watch.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(wait_until([&] {
        said += watch.readAllStandardError();
        return said.contains("is live");
    })) << said.toStdString();

    shell.frame()->set_live_updates(true);
    const std::string by = "Brimview - C watched by process " + std::to_string(watch.processId());
    ASSERT_TRUE(wait_until([&] { return title() == by; })) << title();

    drive.make_file("A/A2/grown", 2000);
    EXPECT_TRUE(wait_until([&] { return pie->rows().byte_counts[0] == 37000; }))
        << pie->rows().byte_counts[0];
    EXPECT_EQ(title(), by);

    watch.terminate();
    // It applies what it has heard and writes the tree file before it ends; as root it hears
    // the whole of the temporary directory's file system, which the tests beside it keep
    // writing, and that may take a while under their load.
    EXPECT_TRUE(watch.waitForFinished(120000));
    EXPECT_EQ(watch.exitCode(), 0) << (said + watch.readAllStandardError()).toStdString();
    // The lock is free again: the frame watches the drive itself.
    EXPECT_TRUE(wait_until([&] { return title() == "Brimview - C live"; }, 60000)) << title();
    shell.frame()->set_live_updates(false);
}

} // namespace
