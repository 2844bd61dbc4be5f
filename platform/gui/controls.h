#pragma once

#include "platform/gui/command_table.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/window_styles.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <string_view>

/// The controls of dialogs and windows: Qt widgets with a control id, children of the widget
/// they sit on. A control that reports does so to its owner's command table with
/// owner->send_command(id, notification code). Geometry in pixels of the parent (dialogs
/// convert their dialog units first). Texts in code page 437.

/// The control with the id among the direct children of parent, or nullptr.
QWidget* find_control(const QWidget* parent, int id);
/// Gives a control its id (every control's constructor does).
void set_control_id(QWidget* control, int id);
/// The plain face of the system font that controls write in (the bold one is wider than the
/// dialog units that the resources measure their texts in).
QFont control_font();

/// A push button in the face of the program's dialogs, drawn by the dialog button style: light
/// grey with a black outline (doubled for the default button and while it has the focus) and
/// a raised white and dark grey bevel, sunken while pressed; the text centred, with a dotted
/// frame around it while the button has the focus. A click sends (id, BN_CLICKED) to the
/// owner. A default button (BS_DEFPUSHBUTTON) is pressed by Enter in its dialog.
class PushButton : public QPushButton {
  public:
    PushButton(QWidget* parent, CommandTable* owner, int id, std::string_view cp437_text, int x,
               int y, int w, int h, bool is_default = false);
    int id() const { return id_; }
    bool is_default() const { return default_; }
    /// The window text (WM_SETTEXT); shown at the next paint.
    void set_text(std::string_view cp437_text);
    const std::string& text_cp437() const { return text_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    CommandTable* owner_;
    int id_;
    bool default_;
    std::string text_;
};

/// The bitmap push button: three faces taken from the bitmap resources id + 1000 (normal),
/// id + 3000 (pressed) and id + 5000 (with the focus; the normal face when there is none).
/// Without a normal face it looks like a PushButton with its text. The window text is kept
/// (and used as the accessible name) but not drawn over a face.
class BitmapButton : public PushButton {
  public:
    BitmapButton(QWidget* parent, CommandTable* owner, int id, std::string_view cp437_text, int x,
                 int y, int w, int h, bool is_default = false);
    bool has_faces() const;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QImage normal_;
    QImage pressed_;
    QImage focused_;
};

/// Static text (SS_LEFT, SS_CENTER, SS_RIGHT) or an icon (SS_ICON with the text "#n").
class StaticText : public QLabel {
  public:
    StaticText(QWidget* parent, int id, std::string_view cp437_text, int x, int y, int w, int h,
               std::uint32_t style = SS_LEFT);
    int id() const { return id_; }
    /// The text (WM_SETTEXT); shown at the next paint.
    void set_text(std::string_view cp437_text);
    std::string text() const { return text_; }

  private:
    int id_;
    std::uint32_t style_;
    std::string text_;
};

/// The shade control: BSS_GROUP a recessed group box (dark grey top and left edges, white
/// bottom and right), BSS_HDIP a horizontal dip line (dark grey over white) across its middle,
/// BSS_VDIP a vertical one.
class Shade : public QWidget {
  public:
    Shade(QWidget* parent, int id, int x, int y, int w, int h, std::uint32_t style);
    int id() const { return id_; }
    std::uint32_t shade_style() const { return style_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    int id_;
    std::uint32_t style_;
};
