// Windows of the framework: command tables, the scroller, the MDI frame and its children, and
// what happens when the frame goes while its views still report to it.
#include "platform/gui/application.h"
#include "platform/gui/mdi_child.h"
#include "platform/gui/mdi_frame.h"
#include "platform/gui/message_box.h"
#include "platform/gui/scroller.h"
#include "platform/window_services.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class TestApplication : public Application {
  public:
    TestApplication() : Application("DEVOV") {}

  protected:
    // The tests that use this class give it their frame through set_main_window, so there is
    // nothing to make here.
    MdiFrame* init_main_window() override { return nullptr; }
};

// A painted child that records what its paint was given.
class ProbeWindow : public ChildWindow {
  public:
    explicit ProbeWindow(QWidget* parent = nullptr) : ChildWindow(parent, "Probe") {}
    // No scroll position used here gives an origin of -1, so this value means that paint has not
    // run yet.
    Point last_origin{-1, -1};
    Rect last_update;
    int sizes = 0;
    // Stays at -1 until the first on_size, which tells "never called" from a real size of 0.
    int last_w = -1, last_h = -1;

  protected:
    void paint(DeviceContext& dc, const Rect& update) override {
        last_origin = dc.viewport_org();
        last_update = update;
        // A black square at (100, 100) of the whole picture.
        dc.fill_rect({100, 100, 104, 104}, Brush::stock(BLACK_BRUSH));
    }
    void on_size(int w, int h) override {
        ++sizes;
        last_w = w;
        last_h = h;
    }
};

TEST(WindowCommands, SendCommandRunsTheHandlerBeforeItReturns) {
    ProbeWindow w;
    std::vector<std::string> log;
    w.commands().on_command(1021, [&] { log.push_back("bar graph"); });
    // Id 113 gets a handler of each kind, so the code sent with it decides which one runs.
    w.commands().on_notification(113,
                                 [&](int code) { log.push_back("list " + std::to_string(code)); });
    w.commands().on_command(113, [&] { log.push_back("list command"); });

    EXPECT_TRUE(w.commands().send_command(1021));
    ASSERT_EQ(log, (std::vector<std::string>{"bar graph"}));
    EXPECT_TRUE(
        w.commands().send_command(113, 2)); // a notification code goes to the notification handler
    EXPECT_FALSE(w.commands().send_command(4711));    // no handler: ignored
    EXPECT_FALSE(w.commands().send_command(1021, 1)); // a code other than 0 is no plain command
    // "list command" is missing because code 2 went to the notification handler alone, and the two
    // refused sends added nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"bar graph", "list 2"}));
}

TEST(WindowCommands, AHandlerMayReplaceItselfWhileRunning) {
    ProbeWindow w;
    int first = 0, second = 0;
    // The inner on_command takes the place of the handler that is still running. The first send
    // counts in first only, and the second reaches the replacement.
    w.commands().on_command(1, [&] {
        ++first;
        w.commands().on_command(1, [&] { ++second; });
    });
    w.commands().send_command(1);
    w.commands().send_command(1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(Scroller, PageSizesFollowTheClientAreaAndTheOriginFollowsThePosition) {
    ProbeWindow w;
    w.set_scroll_bars(true, true);
    w.resize(300, 200);
    // One step is 8 pixels across and 15 down; positions run from 0 to 30 and from 0 to 100.
    Scroller* s = w.create_scroller(8, 15, 30, 100);
    w.show();
    QApplication::processEvents();

    Rect client = w.client_rect();
    // Both scroll bars are needed, so the client area is smaller than the window.
    EXPECT_LT(client.width(), 300);
    EXPECT_LT(client.height(), 200);
    // A page is one step less than what fits, so a page scroll keeps a column in view. A client
    // width of 279 would give 280 / 8 - 1 = 34 steps.
    EXPECT_EQ(s->x_page(), (client.width() + 1) / 8 - 1);
    EXPECT_EQ(s->y_page(), (client.height() + 1) / 15 - 1);
    EXPECT_EQ(w.last_w, client.width());

    w.resize(400, 320);
    // The new size reaches the scroller and on_size through events, so they must be processed
    // before the sizes are compared.
    QApplication::processEvents();
    client = w.client_rect();
    EXPECT_EQ(s->x_page(), (client.width() + 1) / 8 - 1);
    EXPECT_EQ(s->y_page(), (client.height() + 1) / 15 - 1);
    EXPECT_EQ(w.last_h, client.height());

    // Positions are counted in steps, not pixels: (3, 2) moves the picture by 3 × 8 = 24 and 2 ×
    // 15 = 30 pixels.
    s->scroll_to(3, 2);
    EXPECT_EQ(s->x_pos(), 3);
    EXPECT_EQ(s->y_pos(), 2);
    // grab paints the viewport during the call, so the values recorded by paint are fresh in the
    // lines below.
    QImage shot = w.viewport()->grab().toImage();
    EXPECT_EQ(w.last_origin, (Point{-24, -30}));
    // The update rectangle is given in coordinates of the whole picture, so its corner is the
    // scroll offset and not (0, 0).
    EXPECT_EQ(w.last_update.left, 24);
    EXPECT_EQ(w.last_update.top, 30);
    // The square of the whole picture at (100, 100) shows at (76, 70) of the client area.
    EXPECT_EQ(shot.pixel(76, 70), qRgb(0, 0, 0));
    // One pixel left of the square is still background. The right and bottom edges are not filled
    // either: 104 - 24 = 80 and 104 - 30 = 74 lie just outside it.
    EXPECT_EQ(shot.pixel(75, 70), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(80, 74), qRgb(255, 255, 255));

    // Positions outside the range are pulled to its nearest end, here 30 and 0.
    s->scroll_to(1000, -5);
    EXPECT_EQ(s->x_pos(), 30);
    EXPECT_EQ(s->y_pos(), 0);
    // Shrinking the range also moves a position that no longer fits, from 30 down to 10.
    s->set_range(10, 0);
    EXPECT_EQ(s->x_pos(), 10);
}

// Draws a mark that stays at x 50 of the client area whatever the scroll position, as the bar
// graph's scale legend does.
class LegendWindow : public ChildWindow {
  public:
    LegendWindow() : ChildWindow(nullptr, "Legend") {}

  protected:
    void paint(DeviceContext& dc, const Rect& update) override {
        (void)update;
        // Adding the scroll offset cancels the shift of the origin. At position 3 the mark is
        // drawn at 24 + 50 = 74 and shows at 74 - 24 = 50.
        int p = static_cast<int>(scroller()->x_pos()) * 8;
        dc.fill_rect({p + 50, 10, p + 52, 12}, Brush::stock(BLACK_BRUSH));
    }
};

TEST(Scroller, ScrollingRepaintsPicturesThatDependOnThePosition) {
    LegendWindow w;
    w.set_scroll_bars(true, false);
    w.resize(200, 100);
    // The scroller has to exist before the window is shown, because paint asks it for the
    // position.
    w.create_scroller(8, 15, 40, 0);
    w.show();
    QApplication::processEvents();
    // If scrolling merely moved the pixels already on the screen, the old mark would end up at 50
    // - 24 = 26, where the last check expects white.
    w.scroller()->scroll_to(3, 0);
    QApplication::processEvents();
    // What is on the screen now, not a fresh rendering.
    QImage screen = w.screen()->grabWindow(w.winId()).toImage();
    // The picture is of the whole window, so client positions need the offset of the viewport
    // inside it.
    QPoint at = w.viewport()->mapTo(&w, QPoint(0, 0));
    EXPECT_EQ(screen.pixel(at + QPoint(50, 10)), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(at + QPoint(26, 10)), qRgb(255, 255, 255));
}

TEST(Scroller, RangeZeroHidesTheBarAndPageSizeIsAtLeastOne) {
    ProbeWindow w;
    w.set_scroll_bars(true, true);
    w.resize(120, 100);
    Scroller* s = w.create_scroller(8, 15, 0, 0);
    w.show();
    QApplication::processEvents();
    // With nothing to scroll both bars go away, and the client area is the full size of the
    // window.
    EXPECT_EQ(w.client_rect().width(), 120);
    EXPECT_EQ(w.client_rect().height(), 100);
    // This gives 121 / 8 - 1 = 14 steps across; the next line gives 101 / 15 - 1 = 5 down.
    EXPECT_EQ(s->x_page(), 121 / 8 - 1);
    EXPECT_EQ(s->y_page(), 101 / 15 - 1);
    s->scroll_by(1, 1);
    EXPECT_EQ(s->x_pos(), 0);
    // The formula alone would give 6 / 8 - 1 = -1 here, so the lower limit of 1 has to step in.
    w.resize(5, 5);
    QApplication::processEvents();
    EXPECT_EQ(s->x_page(), 1);
    EXPECT_EQ(s->y_page(), 1);
}

// The third value of an item makes it start out disabled, as item 1026 does until enable_menu_item
// is called.
const MenuDescription test_menu = {
    {"&File", {{"Print &Setup", 1103}, {"&Exit", 101}}},
    {"&Window",
     {{"&Cascade", 24337}, {"&Tile", 24336}, {"Arrange &Icons", 24335}, {"Close &all", 24338}}},
    {"&Options", {{"pri&Nt", 1026, true}}},
};

// Both counters are globals because they are read after the frame and its views are gone. A test
// sets them to 0 before the part it counts.
int print_updates = 0;
int views_destroyed = 0;

class TestFrame : public MdiFrame {
  public:
    TestFrame() : MdiFrame("Brimview", test_menu, 0) {
        setObjectName(QStringLiteral("BrvWindow"));
        // Counts the reports that the views send, so a test can tell whether the frame still
        // handled them.
        commands().on_command(1104, [this] { ++print_updates, ++own_updates; });
    }
    int own_updates = 0;
};

// A view that reports to the main window from its constructor and destructor, like the
// printable views.
class TestView : public MdiChild {
  public:
    TestView(MdiFrame* frame, std::string_view title) : MdiChild(frame, title) {
        setObjectName(QStringLiteral("BRVTEST"));
        set_initial_size(360, 330);
        // The command is routed through the application's main window, so set_main_window must
        // come before the first view is made.
        send_to_main_window(1104);
    }
    // This also runs while the frame is being taken down, when the command must find no handler to
    // run and do no harm.
    ~TestView() override {
        ++views_destroyed;
        send_to_main_window(1104);
    }
    bool allow_close = true;
    // Asked before the view is closed, one at a time or with all the others; false keeps it open.
    bool can_close() override { return allow_close; }
};

std::vector<std::string> window_list(TestFrame& f) {
    QMenu* file = f.menu()->actions().at(0)->menu();
    // Emitting the signal by hand stands in for opening the menu, which is when the frame brings
    // its list of views up to date.
    emit file->aboutToShow();
    std::vector<std::string> out;
    bool after_separator = false;
    for (QAction* a : file->actions()) {
        // The list of views follows the separator. Without a separator nothing is collected and
        // the result is empty.
        if (a->isSeparator())
            after_separator = true;
        else if (after_separator)
            out.push_back(a->text().toStdString());
    }
    return out;
}

TEST(MdiFrame, ChildrenOpenActiveListedAndClosable) {
    TestApplication app;
    // The frame is made on the heap, and destroy_main_window at the end of the test takes it down
    // together with its views.
    auto* frame = new TestFrame;
    app.set_main_window(frame);
    ASSERT_TRUE(frame->show_frame());
    EXPECT_EQ(frame->objectName().toStdString(), "BrvWindow");
    EXPECT_FALSE(frame->menu_item_enabled(1026));
    frame->enable_menu_item(1026, true);
    EXPECT_TRUE(frame->menu_item_enabled(1026));
    EXPECT_EQ(frame->active_child(), nullptr);

    // The default size handling fits the MDI client to the client area.
    frame->resize_client(600, 300);
    QApplication::processEvents();
    EXPECT_EQ(frame->client_rect(), (Rect{0, 0, 600, 300}));
    EXPECT_EQ(window_rect(frame->mdi_client()), (Rect{0, 0, 600, 300}));

    print_updates = 0;
    auto* a = new TestView(frame, "Drive C Largest 16 Directories");
    EXPECT_EQ(print_updates, 1); // sent from the constructor, handled at once
    // Constructing a view with the frame is not enough to open it: add_child puts it in a
    // subwindow and makes it the active one.
    ASSERT_TRUE(frame->add_child(a));
    auto* b = new TestView(frame, "Tree Map (C)");
    ASSERT_TRUE(frame->add_child(b));
    EXPECT_EQ(frame->active_child(), b);
    EXPECT_EQ(a->sub_window()->size(), QSize(360, 330));
    EXPECT_EQ(a->objectName().toStdString(), "BRVTEST");
    EXPECT_EQ(frame->mdi_children(), (std::vector<MdiChild*>{a, b}));
    // Entries are numbered in the order the views were added, with the digit as the access key.
    EXPECT_EQ(window_list(*frame),
              (std::vector<std::string>{"&1 Drive C Largest 16 Directories", "&2 Tree Map (C)"}));

    // Its own close box asks it too.
    b->allow_close = false;
    EXPECT_FALSE(b->close_window());
    // Closed views are deleted later, through a posted event. Delivering those events here makes
    // sure that both views stay because of the refusal and not because a deletion is still
    // waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->mdi_children().size(), 2u);
    b->allow_close = true;

    // Close all asks every child first; one refusal keeps them all.
    a->allow_close = false;
    // The result says that a handler ran, not that the views closed: it is true even though a
    // refuses. b would agree to close, yet it stays as well.
    EXPECT_TRUE(frame->commands().send_command(CM_CLOSECHILDREN));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->mdi_children().size(), 2u);
    a->allow_close = true;
    views_destroyed = 0;
    // Cascade, tile and arrange only have to run with two open views; where they put them is not
    // checked here.
    frame->commands().send_command(CM_CASCADECHILDREN);
    frame->commands().send_command(CM_TILECHILDREN);
    frame->commands().send_command(CM_ARRANGEICONS);
    frame->commands().send_command(CM_CLOSECHILDREN);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(views_destroyed, 2);
    EXPECT_EQ(frame->mdi_children().size(), 0u);
    EXPECT_EQ(frame->active_child(), nullptr);
    EXPECT_TRUE(window_list(*frame).empty());
    app.destroy_main_window();
}

// A view painted all red, to be found in the frame's picture.
class RedView : public TestView {
  public:
    using TestView::TestView;

  protected:
    void paint(DeviceContext& dc, const Rect&) override {
        // The rectangle is larger than any view in these tests, so the whole client area turns
        // red.
        dc.fill_rect({0, 0, 2000, 2000}, Brush::solid(rgb(255, 0, 0)));
    }
};

// QRect's right and bottom are the last pixels inside it, hence the <= in both loops. The mask
// drops the alpha byte, so opaque red, 0xFFFF0000, is counted.
int red_pixels(const QImage& image, const QRect& inside) {
    int n = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    return n;
}

TEST(MdiFrame, NewViewsOpenInsideTheVisiblePartWhereTheCascadePutsThem) {
    TestApplication app;
    auto* frame = new TestFrame;
    app.set_main_window(frame);
    ASSERT_TRUE(frame->show_frame());
    // A view of 360 by 330 has 140 pixels of play across and 90 down in this area. The cascade has
    // to start over at the corner once its next step would go beyond that.
    frame->resize_client(500, 420);
    QApplication::processEvents();
    const QRect visible = frame->mdi_client()->viewport()->rect();
    std::vector<RedView*> views;
    for (int i = 0; i < 6; ++i) {
        views.push_back(new RedView(frame, "view " + std::to_string(i)));
        ASSERT_TRUE(frame->add_child(views.back()));
        // The subwindow's placing is settled by events, so they are processed before its geometry
        // is read.
        QApplication::processEvents();
        const QRect placed = views.back()->sub_window()->geometry();
        EXPECT_EQ(placed.size(), QSize(360, 330)) << i; // the default size stays
        EXPECT_TRUE(visible.contains(placed)) << i;
    }
    // Each a caption's height below and right of the one before, starting over at the corner.
    const QPoint first = views[0]->sub_window()->pos();
    const QPoint second = views[1]->sub_window()->pos();
    EXPECT_EQ(first, QPoint(0, 0));
    EXPECT_GT(second.x(), 0);
    // The step is the same in both directions, so the views line up along a diagonal.
    EXPECT_EQ(second.x(), second.y());
    // The active view's red shows in the frame's picture, all within the visible part.
    const QImage picture = frame->mdi_client()->viewport()->grab().toImage();
    const QRect active = views.back()->sub_window()->geometry();
    // The caption and border of the view are not red, so the count stays below the full area. More
    // than half also means that no other view covers it.
    EXPECT_GT(red_pixels(picture, active), active.width() * active.height() / 2);
    EXPECT_FALSE(frame->mdi_client()->horizontalScrollBar()->isVisible());

    // A view moved out of sight is reached by the scroll bars.
    views[0]->sub_window()->move(600, 500);
    QApplication::processEvents();
    EXPECT_TRUE(frame->mdi_client()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(frame->mdi_client()->verticalScrollBar()->isVisible());
    EXPECT_GT(frame->mdi_client()->horizontalScrollBar()->maximum(), 0);
    app.destroy_main_window();
}

TEST(MdiFrame, ControlF4ClosesTheActiveViewAndControlF6OrTabMovesToTheNext) {
    TestApplication app;
    auto* frame = new TestFrame;
    app.set_main_window(frame);
    ASSERT_TRUE(frame->show_frame());
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    std::vector<TestView*> views;
    for (const char* title : {"one", "two", "three"}) {
        views.push_back(new TestView(frame, title));
        frame->add_child(views.back());
    }
    QApplication::processEvents();
    ASSERT_EQ(frame->active_child(), views[2]);
    // The key goes to the view and not to the frame, as it would with the focus in the view. Which
    // view comes next is left open; it just has to be another one.
    QTest::keyClick(frame->active_child(), Qt::Key_F6, Qt::ControlModifier);
    QApplication::processEvents();
    const MdiChild* after_f6 = frame->active_child();
    EXPECT_NE(after_f6, views[2]);
    QTest::keyClick(frame->active_child(), Qt::Key_Tab, Qt::ControlModifier);
    QApplication::processEvents();
    // Tab has to move on from where F6 stopped. With three views that may lead back to the first
    // one or on to the third.
    EXPECT_NE(frame->active_child(), after_f6);

    // Kept only to compare addresses: the view is deleted below, and the pointer must not be
    // followed after that.
    const MdiChild* closing = frame->active_child();
    views_destroyed = 0;
    QTest::keyClick(frame->active_child(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(views_destroyed, 1);
    EXPECT_EQ(frame->mdi_children().size(), 2u);
    for (MdiChild* left : frame->mdi_children())
        EXPECT_NE(left, closing);
    // A view that says no stays.
    static_cast<TestView*>(frame->active_child())->allow_close = false;
    // The refusal is asked for on the keyboard path too, so the two remaining views are both still
    // there.
    QTest::keyClick(frame->active_child(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->mdi_children().size(), 2u);
    static_cast<TestView*>(frame->active_child())->allow_close = true;
    app.destroy_main_window();
}

TEST(MdiFrame, ViewsDestroyedWithTheFrameMaySendItCommands) {
    TestApplication app;
    auto* frame = new TestFrame;
    app.set_main_window(frame);
    ASSERT_TRUE(frame->show_frame());
    frame->add_child(new TestView(frame, "one"));
    frame->add_child(new TestView(frame, "two"));
    // Reset after the views are added, because each constructor has already sent one command that
    // was counted.
    print_updates = 0;
    views_destroyed = 0;
    app.destroy_main_window();
    // Both destructors ran and both sent 1104, so the zero below means that the commands were
    // ignored, not that none were sent.
    EXPECT_EQ(views_destroyed, 2);
    EXPECT_EQ(print_updates, 0); // the frame was already ignoring its commands
    EXPECT_EQ(app.main_window(), nullptr);
    // With no main window there is nobody to send to, and the call returns false.
    EXPECT_FALSE(send_to_main_window(1104));
}

TEST(MdiFrame, MenuItemsSendTheirCommandsToTheFrame) {
    TestApplication app;
    auto* frame = new TestFrame;
    app.set_main_window(frame);
    ASSERT_TRUE(frame->show_frame());
    int exits = 0;
    // TestFrame has no handler of its own for 101, so the count can come only from this one.
    frame->commands().on_command(101, [&] { ++exits; });
    QMenu* file = frame->menu()->actions().at(0)->menu();
    // With no views open the menu holds just its two described items, without a separator or a
    // list.
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_EQ(file->actions().at(1)->text().toStdString(), "&Exit");
    file->actions().at(1)->trigger();
    EXPECT_EQ(exits, 1);
    app.destroy_main_window();
}

TEST(ApplicationRun, AMainWindowThatCannotBeMadeShowsTheErrorBoxInsteadOfTheLoop) {
    struct Case {
        const char* what;
        int status; // 0: no window at all
        std::string text;
    };
    // A missing window is reported as -1, while a window that was made but failed is reported with
    // its own status.
    const std::vector<Case> cases = {
        {"no window", 0, "Error code = -1. Continue?"},
        {"failed window", -4, "Error code = -4. Continue?"},
    };
    for (const Case& c : cases) {
        class FailingApplication : public Application {
          public:
            // A local class cannot use the variables of the function around it, so the status is
            // passed in.
            explicit FailingApplication(int status) : Application("DEVOV"), status_(status) {}

          protected:
            MdiFrame* init_main_window() override {
                if (status_ == 0)
                    return nullptr;
                auto* f = new TestFrame;
                // The frame exists but carries an error, so run has to turn it down before
                // entering the message loop.
                f->set_status(status_);
                return f;
            }

          private:
            int status_;
        } app(c.status);
        std::vector<MessageBoxRequest> asked;
        // The answer is No to "Continue?", and run then returns 1.
        set_message_box_answerer([&](const MessageBoxRequest& r) {
            asked.push_back(r);
            return IDNO;
        });
        EXPECT_EQ(app.run(), 1) << c.what;
        // The answerer refers to asked, which ends with this round of the loop. It is removed
        // before the ASSERT below, which could leave the test early.
        set_message_box_answerer({});
        ASSERT_EQ(asked.size(), 1u) << c.what;
        EXPECT_EQ(asked[0].text, c.text);
        EXPECT_EQ(asked[0].caption, "Application Error");
        // The low four bits of the type hold the choice of buttons; the mask drops the icon and
        // other flags.
        EXPECT_EQ(asked[0].type & 0xF, MB_YESNO);
        EXPECT_EQ(app.main_window(), nullptr);
    }
}

TEST(MessagePump, PumpsAtMostOnceEveryTenMilliseconds) {
    install_platform_hooks();
    // Later pumps are measured from the last one that ran, so the test needs a known starting
    // point. Each sleep of 12 milliseconds then exceeds the limit of 10.
    pump_messages(); // settles the clock
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    int ran = 0;
    QTimer::singleShot(0, qApp, [&] { ++ran; });
    pump_messages();
    EXPECT_EQ(ran, 1);
    // This timer is due at once, but it waits through the pump that comes too soon and runs in the
    // next one that is let through.
    QTimer::singleShot(0, qApp, [&] { ++ran; });
    pump_messages(); // too soon
    EXPECT_EQ(ran, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    pump_messages();
    EXPECT_EQ(ran, 2);
}

TEST(MessagePumpDeathTest, ClosingTheMainWindowDuringAScanEndsTheProgram) {
    // The child ends with 0 only if closing the frame stops the program. If the scan runs to its
    // end, after at least 200 × 11 milliseconds, it exits with 3 and the test fails.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestApplication app;
            auto* frame = new TestFrame;
            app.set_main_window(frame);
            frame->show_frame();
            QTimer::singleShot(0, frame, [frame] { frame->close(); });
            // The scan: pumps for as long as it is allowed to run.
            for (int i = 0; i < 200; ++i) {
                // The frame's close is delivered inside this call, so the program has to end from
                // within the pump, without returning to the loop.
                pump_messages();
                // Slightly more than 10 milliseconds, so that the next pump is not skipped as too
                // soon.
                std::this_thread::sleep_for(std::chrono::milliseconds(11));
            }
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
