#include "shell/ribbon.h"

#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "resources/commands.h"
#include "shell/main_frame.h"

#include <QCoreApplication>

namespace {

constexpr int button_y = 3;
constexpr int button_w = 65;
constexpr int button_h = 40;
constexpr int print_slot_x = 455;
constexpr int print1_id = 214;
constexpr int print2_id = 219;

// What a screen reader says for a button and what its tooltip tells: the name of the command it
// sends, as the menu item of that command says it (without the mnemonic mark), then what the
// command does. The window texts stay the faces' names.
struct ButtonSpeech {
    int id;
    const char* name;
    const char* does;
};
constexpr ButtonSpeech speech[] = {
    {218, QT_TRANSLATE_NOOP("Ribbon", "Select Drive"),
     QT_TRANSLATE_NOOP("Ribbon", "Choose the drive that the next view shows")},
    {201, QT_TRANSLATE_NOOP("Ribbon", "Pie Chart"),
     QT_TRANSLATE_NOOP("Ribbon", "Show the drive's largest directories as a pie chart")},
    {211, QT_TRANSLATE_NOOP("Ribbon", "Cum. Pie Chart"),
     QT_TRANSLATE_NOOP("Ribbon",
                       "Show the drive's largest directories with everything below them as a pie "
                       "chart")},
    {202, QT_TRANSLATE_NOOP("Ribbon", "Tree Map"),
     QT_TRANSLATE_NOOP("Ribbon", "List the drive's directories as a tree with their sizes")},
    {213, QT_TRANSLATE_NOOP("Ribbon", "Regen Tree"),
     QT_TRANSLATE_NOOP("Ribbon", "Choose a drive, scan it again and show its tree map")},
    {203, QT_TRANSLATE_NOOP("Ribbon", "Bar Graph"),
     QT_TRANSLATE_NOOP("Ribbon", "Show the drive's top-level directories as bars")},
    {204, QT_TRANSLATE_NOOP("Ribbon", "Disk Gauges"),
     QT_TRANSLATE_NOOP("Ribbon", "Show how full each drive is")},
    {219, QT_TRANSLATE_NOOP("Ribbon", "Print"),
     QT_TRANSLATE_NOOP("Ribbon", "Print the active view (no view that prints is open)")},
    {214, QT_TRANSLATE_NOOP("Ribbon", "Print"),
     QT_TRANSLATE_NOOP("Ribbon", "Print the active view")},
    {216, QT_TRANSLATE_NOOP("Ribbon", "Help"),
     QT_TRANSLATE_NOOP("Ribbon", "Open the help at its index")},
};

// Gives button b its accessible name, description and tooltip ("Pie Chart: Show ...").
void give_speech(BitmapButton* b) {
    for (const ButtonSpeech& s : speech) {
        if (s.id != b->id())
            continue;
        const QString name = QCoreApplication::translate("Ribbon", s.name);
        const QString does = QCoreApplication::translate("Ribbon", s.does);
        b->setAccessibleName(name);
        b->setAccessibleDescription(does);
        b->setToolTip(QCoreApplication::translate("Ribbon", "%1: %2").arg(name, does));
        return;
    }
}

} // namespace

Ribbon::Ribbon(MainFrame* frame) : ChildWindow(frame->client_area()), frame_(frame) {
    setObjectName(QStringLiteral("Ribbon"));
    set_border(true);
    set_background(rgb(192, 192, 192)); // the stock light grey brush

    struct Button {
        int id;
        const char* text;
        int x;
        int command; // 0: handled by the ribbon itself
    };
    static constexpr Button buttons[] = {
        {218, "Pie", 0, cmd::select_drive},
        {201, "Pie1", 65, cmd::pie_chart},
        {211, "Pie2", 130, cmd::cum_pie_chart},
        {202, "Tree1", 195, cmd::tree_map},
        {213, "Tree2", 260, 0},
        {203, "Bar", 325, cmd::bar_graph},
        {204, "Gauge", 390, cmd::disk_gauges},
    };
    for (const Button& b : buttons) {
        add_button(b.id, b.text, b.x);
        if (b.command != 0)
            commands().on_command(b.id, [command = b.command] { send_to_main_window(command); });
    }
    commands().on_command(213, [this] { frame_->regenerate(this); });

    print2_ = add_button(print2_id, "Print2", print_slot_x);
    add_button(216, "Help1", 530);

    commands().on_command(216, [] { send_to_main_window(cmd::help); });
    commands().on_command(print1_id, [] { send_to_main_window(cmd::print); });
    // The grey printer does nothing at all: it has no handler.
}

Ribbon::~Ribbon() = default;

BitmapButton* Ribbon::add_button(int id, const char* text, int x) {
    auto* b =
        new BitmapButton(viewport(), &commands(), id, text, x, button_y, button_w, button_h, false);
    give_speech(b);
    b->show();
    return b;
}

namespace {
// The button goes at once; the object itself at the next return to the event loop, since its
// own click may be what swapped it.
void take_away(BitmapButton* b) {
    if (b == nullptr)
        return;
    b->hide();
    b->deleteLater();
}
} // namespace

void Ribbon::show_print1() {
    if (print1_ != nullptr)
        return;
    take_away(print2_);
    print2_ = nullptr;
    print1_ = add_button(print1_id, "Print1", print_slot_x);
}

void Ribbon::show_print2() {
    if (print2_ != nullptr)
        return;
    take_away(print1_);
    print1_ = nullptr;
    print2_ = add_button(print2_id, "Print2", print_slot_x);
}
