/*
 * Answers a request through the installed answerer when there is one; otherwise builds a
 * QMessageBox from the bits of type, runs it and turns the clicked button into its id. One group
 * of bits picks the icon, another the buttons, and a separate flag the default button. The
 * answerer gets its texts still in code page 437; only the real box converts them.
 */
#include "platform/gui/message_box.h"

#include "platform/cp437.h"
#include "platform/gui/window_styles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
// A static inside the function is built on first use, so an answerer can be installed even during
// static initialisation.
MessageBoxAnswerer& answerer() {
    static MessageBoxAnswerer a;
    return a;
}
QString qstr(std::string_view cp437) {
    return QString::fromStdString(utf8_from_cp437(cp437));
}
} // namespace

// There is one answerer for the whole process: a new one replaces the last, with no stacking.
void set_message_box_answerer(MessageBoxAnswerer a) {
    answerer() = std::move(a);
}

int message_box(QWidget* owner, std::string_view text, std::string_view caption, unsigned type) {
    if (answerer()) {
        MessageBoxRequest req{std::string(text), std::string(caption), type, owner};
        // A copy: the answerer may install another one.
        MessageBoxAnswerer a = answerer();
        return a(req);
    }
    // Without an owner the active window is the parent, which may be null too.
    QWidget* parent = owner ? owner->window() : QApplication::activeWindow();
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(qstr(caption));
    // Plain: a name in the text ("<h1>", "<font color=red>") shows as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(qstr(text));
    // These bits hold one value, not separate flags, so they are compared whole:
    // MB_ICONEXCLAMATION (0x30) contains the bits of both 0x10 and 0x20.
    switch (type & 0xF0) {
    case MB_ICONSTOP:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    QPushButton* escape = nullptr;
    int escape_answer = IDOK;
    std::vector<std::pair<QPushButton*, int>> answers;
    // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x0124, which gives 4 here: Yes and No, with
    // No the default. A value without a case gets OK alone.
    switch (type & 0x0F) {
    case MB_YESNO: {
        QPushButton* yes =
            box.addButton(QCoreApplication::translate("MessageBox", "&Yes"), QMessageBox::YesRole);
        QPushButton* no =
            box.addButton(QCoreApplication::translate("MessageBox", "&No"), QMessageBox::NoRole);
        answers = {{yes, IDYES}, {no, IDNO}};
        box.setDefaultButton((type & MB_DEFBUTTON2) != 0 ? no : yes);
        escape = no;
        escape_answer = IDNO;
        break;
    }
    case MB_OKCANCEL: {
        QPushButton* ok =
            box.addButton(QCoreApplication::translate("MessageBox", "OK"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QCoreApplication::translate("MessageBox", "Cancel"),
                                            QMessageBox::RejectRole);
        answers = {{ok, IDOK}, {cancel, IDCANCEL}};
        box.setDefaultButton((type & MB_DEFBUTTON2) != 0 ? cancel : ok);
        escape = cancel;
        escape_answer = IDCANCEL;
        break;
    }
    default: {
        QPushButton* ok =
            box.addButton(QCoreApplication::translate("MessageBox", "OK"), QMessageBox::AcceptRole);
        answers = {{ok, IDOK}};
        box.setDefaultButton(ok);
        escape = ok;
        escape_answer = IDOK;
        break;
    }
    }
    box.setEscapeButton(escape);
    box.exec();
    for (auto& [button, answer] : answers)
        if (box.clickedButton() == button)
            return answer;
    // Reached when none of the listed buttons counts as clicked; the answer is then the same as
    // for Esc.
    return escape_answer;
}
