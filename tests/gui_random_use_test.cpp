// The whole frame driven as a person uses it, in a fixed pseudo-random order: views opened,
// clicked, scrolled, resized, printed and closed, the space map zoomed, the measure changed and
// the tree regenerated. Qt's painting warnings fail the test (gui_test_main.cpp); each action
// is traced, so that a failure names the action that drew wrongly.
#include "platform/gui/list_box.h"
#include "platform/gui/message_box.h"
#include "resources/commands.h"
#include "shell/drive_dialog.h"
#include "shell_fixture.h"
#include "views/spacemap/space_map_window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace {

// Builds two small drives, then plays up to 300 pseudo-random user actions against the frame and
// its active view. For an action, one draw picks the kind and further draws pick details such as
// the view, point or size. A trace naming the action is set before the action runs and stays in
// force while the test lets events settle, so a failure in either carries its name. The loop stops
// at the first failure or after three seconds, and the remaining views are then closed.
constexpr int view_commands[] = {cmd::bar_graph,    cmd::disk_gauges,   cmd::tree_map,
                                 cmd::pie_chart,    cmd::cum_pie_chart, cmd::space_map,
                                 cmd::largest_files};

// A drive with enough directories to scroll and zoom: three levels of a few each, files of
// several sizes.
void fill_drive(const TempDir& drive) {
    // Five top names, four SUB and three PART directories give 60 leaf directories with one file
    // each.
    const char* const top[] = {"DOS", "WINDOWS", "GAMES", "WORK", "MUSIC"};
    int n = 0;
    for (const char* t : top)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                const std::string dir =
                    std::string(t) + "/SUB" + std::to_string(i) + "/PART" + std::to_string(j);
                // Sizes cycle with a period of 17: the first file has 1000 + 3571 = 4,571 bytes,
                // the 16th 58,136 and the 17th 1,000. The counter starts afresh on each call, so
                // both drives get the same files.
                drive.make_file(dir + "/DATA.BIN", 1000 + 3571 * static_cast<size_t>(++n % 17));
            }
}

// Answers the drive dialog: the entry, then OK or Cancel.
void answer_drive_dialog(int entry, int button) {
    // Call this before the command that opens the dialog, as it answers the next modal. The values
    // are captured by copy because the lambda runs after this function has returned.
    answer_next_modal([entry, button](QWidget* modal) {
        if (auto* d = dynamic_cast<DriveDialog*>(modal)) {
            // An empty list would make the modulo divide by zero. Otherwise an entry past the end
            // wraps round: entry 1 in a list of one selects 0.
            if (d->drive_list()->count() > 0)
                d->drive_list()->set_sel_index(entry % d->drive_list()->count());
        }
        click_dialog_button(modal, button);
    });
}

// Holds a reference to the fixture, so it must not outlive it. A seed repeats its draws with the
// same standard library, but the distribution's results may differ between libraries.
class RandomUse {
  public:
    RandomUse(ShellFixture& shell, const std::string& pdf, unsigned seed)
        : shell_(shell), pdf_(pdf), random_(seed) {}

    // One action of the user, chosen at random. What it is is traced (in the failures of the
    // test) from its beginning to the next action's.
    void act() {
        MainFrame* frame = shell_.frame();
        // Null when no view is open, so the cases below must cope with that. It is read once,
        // before the action changes which view is active.
        MdiChild* view = frame->active_child();
        switch (pick(12)) {
        case 0:
        case 1: {
            const int command = view_commands[pick(std::size(view_commands))];
            trace("open view " + std::to_string(command));
            frame->commands().send_command(command);
            break;
        }
        case 2:
            trace("click in " + title(view));
            click(view, false);
            break;
        case 3: {
            static constexpr Qt::Key keys[] = {Qt::Key_Down,   Qt::Key_Up,   Qt::Key_PageDown,
                                               Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End,
                                               Qt::Key_Left,   Qt::Key_Right};
            const Qt::Key key = keys[pick(std::size(keys))];
            trace("key " + std::to_string(key));
            // Qt reports no focus widget when none of the application's windows has the focus; the
            // key then goes to the frame.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : frame, key);
            break;
        }
        case 4:
            trace("scroll " + title(view));
            if (view != nullptr) {
                QList<QAbstractScrollArea*> areas = view->findChildren<QAbstractScrollArea*>();
                // findChildren returns descendants without the view itself, which has scroll bars
                // of its own.
                areas.prepend(view);
                // Bars without a range are skipped. The + 1 makes the maximum reachable: a range
                // of 0 to 100 draws from 101 values.
                for (QAbstractScrollArea* area : areas)
                    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                        if (bar->maximum() > bar->minimum())
                            bar->setValue(
                                bar->minimum() +
                                pick(static_cast<size_t>(bar->maximum() - bar->minimum()) + 1));
            }
            break;
        case 5:
            trace("resize " + title(view));
            if (view != nullptr)
                view->resize_client(60 + pick(600), 40 + pick(450));
            else
                frame->resize_client(300 + pick(500), 200 + pick(400));
            break;
        case 6:
            // Without a space map in front this action opens one, which gives later draws
            // something to zoom. With one, two draws in three zoom in.
            if (auto* map = dynamic_cast<SpaceMapWindow*>(view)) {
                if (pick(3) == 0) {
                    trace("zoom out of the space map");
                    QTest::keyClick(map, Qt::Key_Backspace);
                } else {
                    trace("zoom into the space map");
                    click(map, true);
                }
            } else {
                trace("open the space map");
                frame->commands().send_command(cmd::space_map);
            }
            break;
        case 7:
            trace("print " + title(view));
            setenv("BRIMVIEW_PRINT_TO", pdf_.c_str(), 1);
            frame->commands().send_command(cmd::print);
            unsetenv("BRIMVIEW_PRINT_TO");
            break;
        case 8: {
            const bool disk = pick(2) == 0;
            trace(disk ? "measure disk usage" : "measure apparent sizes");
            frame->commands().send_command(disk ? cmd::disk_usage : cmd::apparent_sizes);
            break;
        }
        case 9:
            trace("close " + title(view));
            if (view != nullptr)
                view->close_window();
            break;
        case 10: {
            const int entry = pick(2);
            const bool ok = pick(4) != 0;
            trace("regen tree, entry " + std::to_string(entry) + (ok ? ", OK" : ", Cancel"));
            // The answer must be in place before the command is sent, since the dialog opens
            // during it.
            answer_drive_dialog(entry, ok ? IDOK : IDCANCEL);
            frame->commands().send_command(cmd::regen_tree);
            break;
        }
        default:
            trace("toggle largest first");
            frame->commands().send_command(cmd::largest_first);
            break;
        }
    }

  private:
    // Gives 0 to n - 1. n must be at least 1, because 0 - 1 wraps to the largest size_t.
    int pick(size_t n) {
        return static_cast<int>(std::uniform_int_distribution<size_t>(0, n - 1)(random_));
    }

    void trace(const std::string& action) {
        // GoogleTest keeps traces on a stack and a trace's destructor pops the top one, so the old
        // trace must go before the new one is pushed.
        trace_.reset();
        trace_.emplace(__FILE__, __LINE__, "action " + std::to_string(++count_) + ": " + action);
    }

    void click(MdiChild* view, bool twice) {
        if (view == nullptr)
            return;
        QWidget* surface = view->viewport();
        // A viewport squeezed to zero width or height still yields coordinate 0, keeping pick's
        // argument above zero.
        const QPoint at(pick(std::max(1, surface->width())), pick(std::max(1, surface->height())));
        if (twice)
            QTest::mouseDClick(surface, Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(surface, Qt::LeftButton, {}, at);
    }

    static std::string title(const MdiChild* view) {
        return view != nullptr ? view->windowTitle().toStdString() : std::string("no view");
    }

    ShellFixture& shell_;
    std::string pdf_;
    std::mt19937 random_;
    int count_ = 0;
    std::optional<::testing::ScopedTrace> trace_;
};

TEST(GuiRandomUse, AFixedSequenceOfActionsPaintsWithoutWarnings) {
    ShellFixture shell;
    fill_drive(shell.drive_c());
    fill_drive(shell.drive_d());
    // The mask keeps the button set and drops the other flag bits. Questions are answered with No
    // or Cancel, other boxes with OK, so none waits for a user.
    set_message_box_answerer([](const MessageBoxRequest& box) {
        return (box.type & 0xF) == MB_YESNO      ? IDNO
               : (box.type & 0xF) == MB_OKCANCEL ? IDCANCEL
                                                 : IDOK;
    });
    const std::string pdf = shell.drive_d() / "printed.pdf";
    RandomUse user(shell, pdf, 25);
    QElapsedTimer clock;
    clock.start();
    // Bounded by time as well as by count: a slow machine does fewer actions, not a longer test.
    int done = 0;
    for (; done < 300 && clock.elapsed() < 3000; ++done) {
        user.act();
        settle();
        // Stopping here leaves the trace on the action that failed, and later actions add no
        // failures of their own.
        if (::testing::Test::HasFailure())
            break;
    }
    // A run cut short by a failure would miss this minimum too and report a second, misleading
    // error.
    if (!::testing::Test::HasFailure()) {
        EXPECT_GT(done, 40) << "too few actions to mean anything";
    }
    // A view that refuses to close stays active, so without the break this loop would never end.
    while (MdiChild* view = shell.frame()->active_child())
        if (!view->close_window())
            break;
    settle();
}

} // namespace
