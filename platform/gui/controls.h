#pragma once

#include "platform/gui/command_table.h"
#include "platform/gui/device_context.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/window_styles.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The controls of dialogs and windows: Qt widgets with a control id, children of the widget
/// they sit on. A control that reports does so to its owner's command table with
/// owner->send_command(id, notification code). Geometry in pixels of the parent (dialogs
/// convert their dialog units first). Texts in code page 437.

/// The control with the id among the direct children of parent, or nullptr.
QWidget* find_control(const QWidget* parent, int id);

class ListBox;

/// Information for owner-drawn list box items (the owner's measure_item and draw_item).
struct MeasureItem {
    int control_id = 0;
    int item_id = 0;     ///< item index
    int item_width = 0;  ///< set by the handler (pixels; 0 keeps the list's width)
    int item_height = 0; ///< set by the handler (pixels); preset to tmHeight of the system font
};

struct DrawItem {
    int control_id = 0;
    int item_id = 0;     ///< item index, −1 for an empty list that has the focus
    int item_action = 0; ///< ODA_DRAWENTIRE, ODA_SELECT, ODA_FOCUS
    int item_state = 0;  ///< ODS_SELECTED, ODS_FOCUS
    /// The list's drawing surface in its client coordinates, not clipped to the item: drawing
    /// outside rect (below the last item, say) lands in the list.
    DeviceContext* dc = nullptr;
    Rect rect; ///< the item, in the list's client coordinates
    ListBox* list = nullptr;
};

/// A push button; a click sends (id, BN_CLICKED) to the parent. A default button (BS_DEFPUSHBUTTON,
/// or set_default) is pressed by Enter in its dialog.
class PushButton : public QAbstractButton {
  public:
    PushButton(QWidget* parent, CommandTable* owner, int id, std::string_view cp437_text, int x,
               int y, int w, int h, bool is_default = false);
    int id() const { return id_; }
    bool is_default() const { return default_; }
    void set_default(bool d);
    /// The window text (WM_SETTEXT); shown at the next paint.
    void set_text(std::string_view cp437_text);
    const std::string& text_cp437() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    /// Draws the face; BitmapButton replaces it.
    virtual void draw_face(QPainter& p);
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
    void draw_face(QPainter& p) override;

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

/// A list box of strings. With LBS_OWNERDRAWFIXED the owner draws the items: its
/// measure_item is asked once, before the list is first shown, for the height of every item;
/// its draw_item is called for every item the list repaints: ODA_SELECT for the items whose
/// selection changed since the last paint, ODA_DRAWENTIRE for the others; the item state
/// carries ODS_SELECTED and, for the selected item of a focused list, ODS_FOCUS.
/// Without owner drawing the list draws its strings in the system font, the selected one in
/// the highlight colours.
///
/// Notifications to the owner (with LBS_NOTIFY): LBN_SELCHANGE when the user changes the
/// selection, LBN_DBLCLK on a double click on an item.
class ListBox : public QAbstractScrollArea {
  public:
    ListBox(QWidget* parent, CommandTable* owner, int id, int x, int y, int w, int h,
            std::uint32_t style);
    int id() const { return id_; }
    std::uint32_t list_style() const { return style_; }

    /// The owner's drawing of an owner-drawn list.
    void set_owner_draw(std::function<void(MeasureItem&)> measure,
                        std::function<void(DrawItem&)> draw);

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

    /// Asks the owner's measure_item (owner-drawn lists), once; showing the list calls it.
    void measure_items();

  protected:
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void user_select(int index);
    void update_bar();
    void paint_items(QPaintEvent* e);
    int index_at(int y) const;
    void notify(int code);
    int selection_was_ = -2; ///< the selection before a change not yet painted (−2: none)
    CommandTable* owner_;
    int id_;
    std::uint32_t style_;
    std::function<void(MeasureItem&)> measure_;
    std::function<void(DrawItem&)> draw_;
    std::vector<std::string> items_;
    int sel_ = -1;
    int top_ = 0;
    int item_height_ = 16;
    bool measured_ = false;
};
