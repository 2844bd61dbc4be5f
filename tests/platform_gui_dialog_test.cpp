// Dialogs from resource descriptions, their controls, owner-drawn list boxes and message boxes.
#include "platform/gui/application.h"
#include "platform/gui/child_window.h"
#include "platform/gui/dialog.h"
#include "platform/gui/message_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises dialogs built from registered resource descriptions, from the creation of their
// controls to the id a modal run returns. The suite registers two descriptions once; a dialog then
// finds its description by name, builds the controls and passes list box measuring, drawing and
// notifications to virtual methods and handlers. Input comes from synthetic mouse and key events,
// and results are read from return values, control state or grabbed pixels. Message boxes go
// through a replaceable global answerer, which is reset after each test.
constexpr std::uint32_t visible_child = WS_CHILD | WS_VISIBLE;

// Must run before a dialog is constructed, since the constructor takes only a name. PICKONE has a
// system menu and a Cancel button with id 2; WAITMSG has neither, which decides how each reacts to
// Esc and to a close request.
void register_test_dialogs() {
    DialogResource pick;
    pick.name = "PICKONE";
    pick.caption = "Pick One";
    pick.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    pick.x = 79;
    pick.y = 79;
    pick.w = 142;
    pick.h = 77;
    // Each entry gives id, class, text, x, y, width, height and style. Positions are in dialog
    // units, and labels that no code looks up share the id -1.
    pick.controls = {
        {1, "BorBtn", "&Ok", 15, 55, 32, 20, visible_child | WS_TABSTOP},
        {2, "BorBtn", "&Cancel", 90, 55, 32, 20, visible_child | WS_TABSTOP},
        {-1, "static", "Select Drive", 20, 8, 40, 8, SS_LEFT},
        {113, "listbox", "", 85, 5, 49, 40,
         visible_child | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS},
    };
    register_dialog_resource(pick);

    DialogResource wait;
    wait.name = "WAITMSG";
    wait.caption = "Patience !!!!!";
    wait.style = WS_VISIBLE | WS_CAPTION | DS_MODALFRAME;
    wait.x = 82;
    wait.y = 79;
    wait.w = 138;
    wait.h = 52;
    wait.class_name = "bordlg";
    wait.controls = {
        {101, "BorShade", "", 30, 5, 95, 40, visible_child | BSS_GROUP},
        {-1, "static", "Generating Tree Map", 40, 10, 75, 10, SS_CENTER},
        {2099, "static", "", 40, 35, 80, 8, SS_LEFT},
    };
    register_dialog_resource(wait);
}

// The owner-drawn list: selected entries blue, the others yellow, each 20 pixels high.
class PickDialog : public Dialog {
  public:
    // The list is already available in the constructor, but its strings are added only in
    // setup_window(). A double click ends the dialog with the same result as the Ok button.
    explicit PickDialog(QWidget* parent) : Dialog(parent, "pickone") {
        list = item<ListBox>(113);
        commands().on_notification(113, [this](int code) {
            if (code == LBN_DBLCLK)
                close_window(IDOK);
        });
    }
    void setup_window() override {
        for (const char* s : {"[-c-]", "[-d-]", "[-e-]"})
            list->add_string(s);
        list->set_sel_index(0);
    }
    // Sets the row height that the pixel tests rely on: entry n covers y from 20n to 20n + 19.
    void measure_item(MeasureItem& mi) override {
        measured_control = mi.control_id;
        mi.item_height = 20;
    }
    void draw_item(DrawItem& di) override {
        // Keeps the reason for every draw request, so a test can tell a selection change from a
        // full redraw.
        actions.push_back(di.item_action);
        bool selected = di.item_state & ODS_SELECTED;
        di.dc->fill_rect(di.rect, Brush::solid(selected ? palette_index(4) : palette_index(15)));
        // Without transparent mode the text would paint its own background colour over the blue or
        // yellow fill.
        di.dc->set_bk_mode(TRANSPARENT);
        // Text starts 30 pixels in, which leaves the columns that the tests sample, such as x = 2,
        // showing only the fill.
        di.dc->text_out(di.rect.left + 30, di.rect.top, di.list->get_string(di.item_id));
    }
    ListBox* list = nullptr;
    int measured_control = 0;
    std::vector<int> actions;
};

class DialogTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { register_test_dialogs(); }
    // The installed answerers capture locals of their test by reference, so one left in place
    // would refer to dead variables in the next test.
    void TearDown() override { set_message_box_answerer({}); }
};

TEST_F(DialogTest, ControlsComeFromTheResourceInDialogUnits) {
    PickDialog d(nullptr);
    ASSERT_EQ(d.status(), 0);
    ASSERT_TRUE(d.create());
    EXPECT_EQ(d.windowTitle().toStdString(), "Pick One");
    // One dialog unit becomes two pixels in both directions: 142 × 77 units give 284 × 154, and
    // the list at (85, 5) lands at (170, 10).
    EXPECT_EQ(d.size(), QSize(284, 154));
    ASSERT_NE(d.list, nullptr);
    EXPECT_EQ(d.list->geometry(), QRect(170, 10, 98, 80));
    auto* ok = d.item<PushButton>(1);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), QRect(30, 110, 64, 40));
    EXPECT_EQ(d.item<ListBox>(1), nullptr); // wrong class
    // A lookup yields null both for an id that does not exist and, as above, for an id whose
    // control is of another class.
    EXPECT_EQ(d.item<PushButton>(3), nullptr);
    // Shows that create() alone has asked for the row height; the dialog has not been shown yet.
    EXPECT_EQ(d.measured_control, 113);
    EXPECT_EQ(d.list->item_height(), 20);
}

TEST_F(DialogTest, OwnerDrawnListDrawsEachItemInItsRectangle) {
    PickDialog d(nullptr);
    ASSERT_TRUE(d.create());
    d.show();
    QApplication::processEvents();
    ASSERT_EQ(d.list->count(), 3);
    EXPECT_EQ(d.list->get_string(1), "[-d-]");
    EXPECT_EQ(d.list->item_rect(1), (Rect{0, 20, d.list->viewport()->width(), 40}));

    QImage shot = d.list->viewport()->grab().toImage();
    const QRgb blue = qRgb(0, 0, 128), yellow = qRgb(255, 255, 0);
    EXPECT_EQ(shot.pixel(2, 2), blue);                 // entry 0, selected
    EXPECT_EQ(shot.pixel(2, 22), yellow);              // entry 1
    EXPECT_EQ(shot.pixel(2, 59), yellow);              // entry 2, last row
    EXPECT_EQ(shot.pixel(2, 61), qRgb(255, 255, 255)); // below the entries

    // A user's change of selection redraws the two entries with ODA_SELECT.
    d.actions.clear();
    // y = 45 lies in entry 2, which covers rows 40 to 59.
    QTest::mouseClick(d.list->viewport(), Qt::LeftButton, {}, QPoint(5, 45));
    EXPECT_EQ(d.list->get_sel_index(), 2);
    shot = d.list->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixel(2, 2), yellow);
    EXPECT_EQ(shot.pixel(2, 45), blue);
    EXPECT_NE(std::find(d.actions.begin(), d.actions.end(), ODA_SELECT), d.actions.end());
}

TEST_F(DialogTest, ListBoxEditingKeepsSelectionAndReportsBadIndexes) {
    PickDialog d(nullptr);
    ASSERT_TRUE(d.create());
    ListBox& l = *d.list;
    l.set_sel_index(2);
    // Returns the number of strings left. The selection stays with its string, so \"[-e-]\" moves
    // from index 2 to 1.
    EXPECT_EQ(l.delete_string(0), 2);
    EXPECT_EQ(l.get_sel_index(), 1);
    EXPECT_EQ(l.get_sel_string(), "[-e-]");
    EXPECT_EQ(l.delete_string(7), LB_ERR);
    EXPECT_EQ(l.set_sel_index(5), LB_ERR);
    // The failed selection of index 5 also clears the old one, while the failed deletion before it
    // changed nothing in the list.
    EXPECT_EQ(l.get_sel_index(), -1);
    EXPECT_EQ(l.get_string(9), "");
    EXPECT_EQ(l.get_string_len(0), 5);
    EXPECT_EQ(l.insert_string("[-z-]", 0), 0);
    // Inserting at 0 pushes the remaining strings down, so \"[-d-]\" goes from index 0 to 1.
    EXPECT_EQ(l.get_string(1), "[-d-]");
}

TEST_F(DialogTest, ModalRunReturnsTheClosingId) {
    struct Case {
        const char* what;
        std::function<void(PickDialog&)> act;
        int result;
    };
    const std::vector<Case> cases = {
        {"Ok button",
         [](PickDialog& d) { QTest::mouseClick(d.item<PushButton>(1), Qt::LeftButton); }, IDOK},
        {"Cancel button",
         [](PickDialog& d) { QTest::mouseClick(d.item<PushButton>(2), Qt::LeftButton); }, IDCANCEL},
        {"Esc", [](PickDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](PickDialog& d) { d.close(); }, IDCANCEL},
        {"double click",
         [](PickDialog& d) {
             // y = 25 falls in entry 1, so the double click has to move the selection from 0 as
             // well as close the dialog.
             QTest::mouseDClick(d.list->viewport(), Qt::LeftButton, {}, QPoint(5, 25));
         },
         IDOK},
    };
    for (const Case& c : cases) {
        auto* d = new PickDialog(nullptr);
        // Queued beforehand because execute() blocks until the dialog closes; the action then runs
        // inside its event loop. The captured case stays valid, since the table outlives the loop.
        QTimer::singleShot(0, d, [d, &c] { c.act(*d); });
        int result = d->execute();
        EXPECT_EQ(result, c.result) << c.what;
        if (std::string(c.what) == "double click") {
            EXPECT_EQ(d->list->get_sel_index(), 1);
        }
        // The dialog object survives execute(), so its list can still be read above and the test
        // has to delete it.
        delete d;
    }
}

TEST_F(DialogTest, ModelessDialogShowsAtOnceAndTakesItsTexts) {
    auto* d = new Dialog(nullptr, "WaitMsg"); // names are looked up without case
    ASSERT_TRUE(d->create());
    // No call to show() is needed: this description carries WS_VISIBLE, which PICKONE lacks.
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    d->set_item_text(2099, "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(d->item_text(2099), "C:\\WINDOWS\\SYSTEM");
    ASSERT_NE(d->item<StaticText>(2099), nullptr);
    // Reads the label underneath as well, so the new text is known to have reached the widget and
    // not just the dialog's lookup.
    EXPECT_EQ(d->item<StaticText>(2099)->QLabel::text().toStdString(), "C:\\WINDOWS\\SYSTEM");
    ASSERT_NE(d->item<Shade>(101), nullptr);
    EXPECT_EQ(d->item<Shade>(101)->shade_style(), BSS_GROUP);
    // No close box and no Cancel control: Esc and the close request leave it on the screen.
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    // Delivers any deletion that the close request might have queued, so a dialog that wrongly
    // accepted it would not pass unnoticed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(d->isVisible());
    d->destroy();
    // destroy() hides the dialog at once but leaves the object alive, so it can still be queried
    // until the deferred deletion is delivered below.
    EXPECT_FALSE(d->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DialogTest, UnknownResourceIsReportedAndRefused) {
    std::vector<MessageBoxRequest> asked;
    // Answers at once, so the error box does not wait for a user, and keeps each request for the
    // checks below.
    set_message_box_answerer([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDYES;
    });
    class App : public Application {
      public:
        App() : Application("DEVOV") {}
        MdiFrame* init_main_window() override { return nullptr; }
    } app;
    EXPECT_EQ(app.exec_dialog(new Dialog(nullptr, "NOSUCH")), -1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Error code = -1. Continue?");
    EXPECT_EQ(asked[0].caption, "Application Error");
    // The low four bits hold the button set; masking them out ignores icon and other flags.
    EXPECT_EQ(asked[0].type & 0xF, MB_YESNO);
}

TEST_F(DialogTest, ButtonsSendTheirIdToTheirParent) {
    // A ribbon-like plain window with a bitmap button that has no faces yet.
    class Strip : public ChildWindow {
      public:
        Strip() : ChildWindow(nullptr, "") {}
    } strip;
    // The button belongs to the strip's viewport, which deletes it, and reports its id to the
    // command table passed in, here the strip's own.
    auto* b = new BitmapButton(strip.viewport(), &strip.commands(), 201, "Pie1", 65, 3, 65, 40);
    int pressed = 0;
    strip.commands().on_command(201, [&] { ++pressed; });
    strip.resize(600, 48);
    strip.show();
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->geometry(), QRect(65, 3, 65, 40));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(b->has_faces());
}

TEST_F(DialogTest, BitmapButtonShowsTheFaceOfItsState) {
    class Strip : public ChildWindow {
      public:
        Strip() : ChildWindow(nullptr, "") {}
    } strip;
    auto* b = new BitmapButton(strip.viewport(), &strip.commands(), 901, "Pie1", 0, 3, 65, 40);
    // A second button is needed to hold the focus, so the first can be seen in its plain,
    // unfocused state.
    auto* other = new PushButton(strip.viewport(), &strip.commands(), 902, "x", 100, 3, 65, 40);
    strip.resize(200, 48);
    strip.show();
    // A widget has the focus only inside the active window, so without this the focused face would
    // not appear.
    QApplication::setActiveWindow(&strip);
    ASSERT_TRUE(b->has_faces());
    other->setFocus();
    // Grabs the button anew on every call, so each check sees the state set just before it: red
    // for up, green for down, blue for focused.
    auto centre = [&] { return b->grab().toImage().pixel(32, 20); };
    EXPECT_EQ(centre(), qRgb(255, 0, 0));
    b->setDown(true);
    EXPECT_EQ(centre(), qRgb(0, 255, 0));
    b->setDown(false);
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());
    EXPECT_EQ(centre(), qRgb(0, 0, 255));
    // The 63 × 39 face is centred on the 65 × 40 button.
    QImage face = b->grab().toImage();
    // (65 - 63) div 2 leaves one column on each side, so columns 0 and 64 are grey and the face
    // covers 1 to 63.
    EXPECT_EQ(face.pixel(0, 20), qRgb(192, 192, 192));
    EXPECT_NE(face.pixel(1, 20), qRgb(192, 192, 192));
    EXPECT_EQ(face.pixel(64, 20), qRgb(192, 192, 192));
}

TEST_F(DialogTest, MessageBoxIsAnsweredByTheInstalledAnswerer) {
    std::vector<MessageBoxRequest> asked;
    set_message_box_answerer([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDOK;
    });
    EXPECT_EQ(message_box(nullptr,
                          "This option prints the ACTIVE Window. Currently no window is open.",
                          "INFO", MB_OK),
              IDOK);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "INFO");
    EXPECT_EQ(asked[0].type, MB_OK);
    // Only Yes continues.
    EXPECT_FALSE(Application::error_box(5));
    // The answerer returned IDOK, which is not Yes, so error_box() gave false; its request is the
    // latest one recorded.
    EXPECT_EQ(asked.back().text, "Error code = 5. Continue?");
}

TEST_F(DialogTest, RealMessageBoxCanBeFoundAndAnswered) {
    // Without an answerer the box is a real window: find it and press No.
    std::string seen_title, seen_text;
    // Queued first because message_box() blocks; the lambda runs in the box's own event loop, once
    // the box is on the screen.
    QTimer::singleShot(0, qApp, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                // Title and text are copied while the box is open, since the call returns only the
                // id of the pressed button.
                seen_title = box->windowTitle().toStdString();
                seen_text = box->text().toStdString();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QLatin1String("&No"))
                        b->click();
            }
    });
    EXPECT_EQ(message_box(nullptr, "Runtime error 100", "Error", MB_YESNO), IDNO);
    EXPECT_EQ(seen_title, "Error");
    EXPECT_EQ(seen_text, "Runtime error 100");
}

} // namespace
