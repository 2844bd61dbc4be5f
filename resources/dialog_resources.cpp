/*
 * Describes three dialogs as plain data and hands them to the framework, which takes each under
 * its name. Every builder fills a fresh DialogResource, so the dialogs share nothing but the push
 * button style. QT_TRANSLATE_NOOP only marks a text for extraction and leaves it as written, with
 * the dialog's name as context: changing a literal or its context detaches it from its
 * translations.
 */
#include "resources/dialog_resources.h"

#include "platform/brim_version.h"
#include "platform/gui/dialog_resource.h"
#include "platform/gui/window_styles.h"

#include <QtGlobal>

#include <string>

namespace {

// WS_TABSTOP lets the keyboard reach the button.
constexpr std::uint32_t push_button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

DialogResource drive_selection() {
    DialogResource r;
    r.name = "USEROPTS";
    r.caption = QT_TRANSLATE_NOOP("USEROPTS", "Select Drive Letter");
    r.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    r.x = 79;
    r.y = 79;
    r.w = 142;
    r.h = 77;
    // Ids 1 and 2 are the Windows IDOK and IDCANCEL; −1 is for statics that need no id of their
    // own. The label ends at 20 + 48 = 68, short of the list at 85. LBS_HASSTRINGS makes an
    // owner-drawn list keep its items' strings.
    r.controls = {
        {1, "BorBtn", QT_TRANSLATE_NOOP("USEROPTS", "&Ok"), 15, 55, 32, 20, push_button},
        {2, "BorBtn", QT_TRANSLATE_NOOP("USEROPTS", "&Cancel"), 90, 55, 32, 20, push_button},
        // 48 units wide rather than 40: the label is 89 pixels long in the system font and
        // would otherwise wrap and lose its second word.
        {-1, "static", QT_TRANSLATE_NOOP("USEROPTS", "Select Drive"), 20, 8, 48, 8,
         WS_CHILD | WS_VISIBLE | SS_LEFT},
        {drive_list_id, "listbox", "", 85, 5, 49, 40,
         WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
             LBS_HASSTRINGS},
    };
    return r;
}

DialogResource wait_message() {
    DialogResource r;
    r.name = "WAITMSG";
    r.class_name = "bordlg";
    r.caption = QT_TRANSLATE_NOOP("WAITMSG", "Patience !!!!!");
    r.style = WS_VISIBLE | WS_CAPTION | DS_MODALFRAME; // no system menu: it cannot be closed
    r.x = 82;
    r.y = 79;
    r.w = 138;
    // Below the system's face: the directories done, the time left and Cancel.
    r.h = 98;
    // The three statics with empty text are reached by their ids to show progress. The first has
    // to stay inside the group frame, which ends at 5 + 40 = 45 (it ends at 43); Cancel ends at 73
    // + 20 = 93 of the 98 units.
    r.controls = {
        {101, "BorShade", "", 30, 5, 95, 40, WS_CHILD | WS_VISIBLE | BSS_GROUP},
        {-1, "static", "#1102", 5, 5, 16, 16, WS_CHILD | WS_VISIBLE | SS_ICON},
        {-1, "static", QT_TRANSLATE_NOOP("WAITMSG", "Generating Tree Map"), 40, 10, 75, 10,
         WS_CHILD | WS_VISIBLE | SS_CENTER},
        {-1, "static", QT_TRANSLATE_NOOP("WAITMSG", "Please Wait"), 45, 20, 65, 8,
         WS_CHILD | WS_VISIBLE | SS_CENTER},
        {wait_progress_id, "static", "", 40, 35, 80, 8, WS_CHILD | WS_VISIBLE | SS_LEFT},
        {wait_count_id, "static", "", 4, 50, 130, 8, WS_CHILD | WS_VISIBLE | SS_CENTER},
        {wait_time_left_id, "static", "", 4, 60, 130, 8, WS_CHILD | WS_VISIBLE | SS_CENTER},
        {2, "BorBtn", QT_TRANSLATE_NOOP("WAITMSG", "&Cancel"), 53, 73, 32, 20, push_button},
    };
    return r;
}

DialogResource about_box() {
    DialogResource r;
    r.name = "ABOUT3";
    r.class_name = "bordlg";
    r.caption = QT_TRANSLATE_NOOP("ABOUT3", "Brimview");
    r.style = WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    r.x = 70;
    r.y = 24;
    r.w = 138;
    r.h = 107;
    // The sentence in the frame is three statics, each translated by itself, so a translation has
    // to be split over the same three lines. The release line is joined at run time and carries no
    // translation mark.
    r.controls = {
        {-1, "static", "#1102", 5, 5, 16, 16, WS_CHILD | WS_VISIBLE | SS_ICON},
        {about_version_id, "static", QT_TRANSLATE_NOOP("ABOUT3", "Brimview Version 1.01"), 31, 10,
         90, 8, WS_CHILD | WS_VISIBLE | SS_CENTER},
        // This build's release, under the system's own version line.
        {about_release_id, "static", std::string("Release ") + brim_version, 31, 22, 90, 8,
         WS_CHILD | WS_VISIBLE | SS_CENTER},
        {102, "BorShade", "", 0, 39, 140, 5, WS_CHILD | WS_VISIBLE | BSS_HDIP},
        {101, "BorShade", "", 19, 44, 100, 40, WS_CHILD | WS_VISIBLE | BSS_GROUP},
        {-1, "static", QT_TRANSLATE_NOOP("ABOUT3", "Where the space"), 35, 49, 70, 10,
         WS_CHILD | WS_VISIBLE | SS_LEFT},
        {-1, "static", QT_TRANSLATE_NOOP("ABOUT3", "on your drives"), 35, 59, 70, 8,
         WS_CHILD | WS_VISIBLE | SS_LEFT},
        {-1, "static", QT_TRANSLATE_NOOP("ABOUT3", "has gone."), 35, 69, 70, 8,
         WS_CHILD | WS_VISIBLE | SS_LEFT},
        {1, "BorBtn", QT_TRANSLATE_NOOP("ABOUT3", "&Ok"), 55, 85, 32, 20, push_button},
    };
    return r;
}

} // namespace

// The builders are local to this file, so a new one takes effect only with a line here.
void register_dialog_resources() {
    register_dialog_resource(drive_selection());
    register_dialog_resource(wait_message());
    register_dialog_resource(about_box());
}
