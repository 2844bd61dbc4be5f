#pragma once

#include "platform/gui/window.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

/// The controls of dialogs and windows. Each is a child Window with a control id; it reports
/// to its parent window with parent->send_command(id, notification code). Geometry in pixels
/// of the parent's client area (dialogs convert their dialog units first). Texts in code page
/// 437.

/// A push button; a click sends (id, BN_CLICKED) to the parent. A default button (BS_DEFPUSHBUTTON,
/// or set_default) is pressed by Enter in its dialog.
class PushButton : public QAbstractButton, public Window {
  public:
    PushButton(Window* parent, int id, std::string_view cp437_text, int x, int y, int w, int h,
               bool is_default = false);
    QWidget* widget() override { return this; }
    bool create() override;
    using Window::destroy;
    using Window::show;
    int id() const { return id_; }
    int control_id() const override { return id_; }
    bool is_default() const { return default_; }
    void set_default(bool d);

  protected:
    void paintEvent(QPaintEvent* e) override;
    /// Draws the face; BitmapButton replaces it.
    virtual void draw_face(QPainter& p);
    void keyPressEvent(QKeyEvent* e) override;

  private:
    int id_;
    bool default_;
};

/// The bitmap push button: three faces taken from the bitmap resources id + 1000 (normal),
/// id + 3000 (pressed) and id + 5000 (with the focus; the normal face when there is none).
/// Without a normal face it looks like a PushButton with its text. The window text is kept
/// (and used as the accessible name) but not drawn over a face.
class BitmapButton : public PushButton {
  public:
    BitmapButton(Window* parent, int id, std::string_view cp437_text, int x, int y, int w, int h,
                 bool is_default = false);
    bool has_faces() const;

  protected:
    void draw_face(QPainter& p) override;

  private:
    QImage normal_;
    QImage pressed_;
    QImage focused_;
};

/// Static text (SS_LEFT, SS_CENTER, SS_RIGHT) or an icon (SS_ICON with the text "#n").
class StaticText : public QLabel, public Window {
  public:
    StaticText(Window* parent, int id, std::string_view cp437_text, int x, int y, int w, int h,
               std::uint32_t style = SS_LEFT);
    QWidget* widget() override { return this; }
    bool create() override;
    using Window::destroy;
    using Window::show;
    int id() const { return id_; }
    int control_id() const override { return id_; }
    /// The text (WM_SETTEXT); shown at the next paint.
    void set_text(std::string_view cp437_text);
    std::string text() const { return text_; }

  private:
    int id_;
    std::string text_;
};

/// The shade control: BSS_GROUP a recessed group box (dark grey top and left edges, white
/// bottom and right), BSS_HDIP a horizontal dip line (dark grey over white) across its middle,
/// BSS_VDIP a vertical one.
class Shade : public QWidget, public Window {
  public:
    Shade(Window* parent, int id, int x, int y, int w, int h, std::uint32_t style);
    QWidget* widget() override { return this; }
    bool create() override;
    using Window::destroy;
    using Window::show;
    int id() const { return id_; }
    int control_id() const override { return id_; }
    std::uint32_t shade_style() const { return style_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    int id_;
    std::uint32_t style_;
};

/// A list box of strings. With LBS_OWNERDRAWFIXED the parent draws the items: its
/// measure_item is asked once, when the list is created, for the height of every item; its
/// draw_item is called for every item the list repaints: ODA_SELECT for the items whose
/// selection changed since the last paint, ODA_DRAWENTIRE for the others; the item state
/// carries ODS_SELECTED and, for the selected item of a focused list, ODS_FOCUS.
/// Without owner drawing the list draws its strings in the system font, the selected one in
/// the highlight colours.
///
/// Notifications to the parent (with LBS_NOTIFY): LBN_SELCHANGE when the user changes the
/// selection, LBN_DBLCLK on a double click on an item.
class ListBox : public QAbstractScrollArea, public Window {
  public:
    ListBox(Window* parent, int id, int x, int y, int w, int h, std::uint32_t style);
    QWidget* widget() override { return this; }
    bool create() override;
    using Window::destroy;
    using Window::show;
    int id() const { return id_; }
    int control_id() const override { return id_; }
    std::uint32_t list_style() const { return style_; }

    /// Appends (or inserts in order with LBS_SORT); the index of the new string.
    int add_string(std::string_view cp437_text);
    /// Inserts at index (−1: at the end); the index or LB_ERR.
    int insert_string(std::string_view cp437_text, int index);
    /// Removes the string; the number of strings left, or LB_ERR for a bad index.
    int delete_string(int index);
    void clear();
    int count() const;
    /// The string at index; empty for a bad index.
    std::string get_string(int index) const;
    int get_string_len(int index) const; ///< LB_ERR for a bad index
    /// Selects the item (−1 selects none); LB_ERR for a bad index (then nothing is selected).
    int set_sel_index(int index);
    int get_sel_index() const; ///< −1 when nothing is selected
    std::string get_sel_string() const;
    int item_height() const { return item_height_; }
    void set_item_height(int h);
    int top_index() const { return top_; }
    /// The item rectangle in client coordinates (for tests).
    Rect item_rect(int index) const;

    /// Asks the parent's measure_item (owner-drawn lists); create() calls it.
    void measure_items();

  protected:
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    void user_select(int index);
    void update_bar();
    void paint_items(QPaintEvent* e);
    int index_at(int y) const;
    void notify(int code);
    int selection_was_ = -2; ///< the selection before a change not yet painted (−2: none)
    int id_;
    std::uint32_t style_;
    std::vector<std::string> items_;
    int sel_ = -1;
    int top_ = 0;
    int item_height_ = 16;
    bool measured_ = false;
};
