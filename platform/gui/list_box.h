#pragma once

#include "platform/gui/command_table.h"
#include "platform/gui/device_context.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/window_styles.h"

#include <QListWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
    /// outside rect (below the last item, say) lands in the list. One surface serves every item
    /// of a paint, so what one item leaves selected the next one finds.
    DeviceContext* dc = nullptr;
    Rect rect; ///< the item, in the list's client coordinates
    ListBox* list = nullptr;
};

/// A list box of strings (code page 437), a QListWidget whose items all have the same height
/// and scroll one item at a time. With LBS_OWNERDRAWFIXED the owner draws the items: its
/// measure_item is asked once, before the list is first shown, for the height of every item;
/// its draw_item is called for every item the list repaints: ODA_SELECT for the items whose
/// selection changed since the last paint, ODA_DRAWENTIRE for the others; the item state
/// carries ODS_SELECTED and, for the selected item of a focused list, ODS_FOCUS.
/// Without owner drawing the list draws its strings in the system font, the selected one in
/// the highlight colours. The list's background is white.
///
/// Notifications to the owner (with LBS_NOTIFY): LBN_SELCHANGE when the user changes the
/// selection (mouse or keys), LBN_DBLCLK on a double click on an item. Keys: Up and Down move
/// the selection by one, PageUp and PageDown by a page, Home and End to the ends.
class ListBox : public QListWidget {
  public:
    ListBox(QWidget* parent, CommandTable* owner, int id, int x, int y, int w, int h,
            std::uint32_t style);
    ~ListBox() override;
    int id() const { return id_; }
    std::uint32_t list_style() const { return style_; }

    /// The owner's drawing of an owner-drawn list.
    void set_owner_draw(std::function<void(MeasureItem&)> measure,
                        std::function<void(DrawItem&)> draw);

    /// Appends; the index of the new string.
    int add_string(std::string_view cp437_text);
    /// Inserts at index (−1: at the end); the index or LB_ERR.
    int insert_string(std::string_view cp437_text, int index);
    /// Removes the string; the number of strings left, or LB_ERR for a bad index.
    int delete_string(int index);
    /// The string at index; empty for a bad index.
    std::string get_string(int index) const;
    int get_string_len(int index) const; ///< LB_ERR for a bad index
    /// Selects the item (−1 selects none) and scrolls it into view; LB_ERR for a bad index
    /// (then nothing is selected).
    int set_sel_index(int index);
    int get_sel_index() const { return sel_; } ///< −1 when nothing is selected
    std::string get_sel_string() const { return get_string(sel_); }
    int item_height() const { return item_height_; }
    /// The item rectangle in client coordinates (for tests).
    Rect item_rect(int index) const;

    /// Asks the owner's measure_item (owner-drawn lists), once; showing the list calls it.
    void measure_items();

    /// For the item painter: draws item `index` in `rect` on the painter of the running paint.
    void draw_entry(QPainter& p, int index, const Rect& rect);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void set_item_height(int h);
    void user_select(int index);
    void follow_selection();
    void notify(int code);
    int visible_items() const;
    CommandTable* owner_;
    int id_;
    std::uint32_t style_;
    std::function<void(MeasureItem&)> measure_;
    std::function<void(DrawItem&)> draw_;
    int sel_ = -1;
    int selection_was_ = -2;    ///< the selection before a change not yet painted (−2: none)
    int painting_changed_ = -2; ///< selection_was_ as the running paint took it
    bool selecting_ = false;    ///< the list itself is moving the current row
    int item_height_ = 16;
    bool measured_ = false;
    std::unique_ptr<DeviceContext> paint_dc_; ///< the context of the running paint's items
};
