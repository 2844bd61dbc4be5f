/*
 * Keeps a list of strings with a single selection on top of Qt's list widget and paints its items
 * through a device context. The selection lives in sel_, and Qt's current row is made to follow
 * it; selecting_ marks the moves the list makes itself, so that only the user's moves are reported
 * to the owner. Each change of selection remembers the previous one, which the next paint uses to
 * tell changed items from the rest. In a paint, the delegate hands each item back to the list,
 * which draws it itself or lets the owner do so.
 */
#include "platform/gui/list_box.h"

#include "platform/cp437.h"
#include "platform/gui/controls.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

QString qstr(std::string_view cp437) {
    return QString::fromStdString(utf8_from_cp437(cp437));
}

// The item's code page 437 bytes, beside the text Qt shows.
constexpr int cp437_role = Qt::UserRole;

// Hands every item of a paint to its list, which draws it as the old platform drew a list entry.
class EntryPainter : public QAbstractItemDelegate {
  public:
    explicit EntryPainter(ListBox* list) : QAbstractItemDelegate(list), list_(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int top = option.rect.top();
        // The rectangle spans the full viewport width and the list's own item height, whatever
        // width Qt gives the item.
        list_->draw_entry(*p, index.row(),
                          Rect{0, top, list_->viewport()->width(), top + list_->item_height()});
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {list_->viewport()->width(), list_->item_height()};
    }
    // An invalid index stands for no particular item; the signal makes the view drop the sizes it
    // has stored.
    void item_height_changed() { emit sizeHintChanged(QModelIndex()); }

  private:
    ListBox* list_;
};

} // namespace

ListBox::ListBox(QWidget* parent, CommandTable* owner, int id, int x, int y, int w, int h,
                 std::uint32_t style)
    : QListWidget(parent), owner_(owner), id_(id), style_(style) {
    set_control_id(this, id);
    setObjectName(QStringLiteral("ListBox%1").arg(id));
    setFont(control_font());
    if (style & WS_BORDER) {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Equal sizes let Qt measure one item for all, which holds because sizeHint does not depend on
    // the index.
    setUniformItemSizes(true);
    setSpacing(0);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    setItemDelegate(new EntryPainter(this));
    setGeometry(x, y, w, h);
    QFontMetrics m(control_font());
    item_height_ = m.ascent() + m.descent();

    // Rows that Qt moves by itself, on a mouse press for instance, arrive here. Moves made under
    // selecting_ are already recorded in sel_, and a row below 0 is no choice of the user, so
    // neither is reported.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (selecting_ || row < 0 || row == sel_)
            return;
        selection_was_ = sel_;
        sel_ = row;
        viewport()->update();
        notify(LBN_SELCHANGE);
    });
}

ListBox::~ListBox() = default;

void ListBox::set_owner_draw(std::function<void(MeasureItem&)> measure,
                             std::function<void(DrawItem&)> draw) {
    measure_ = std::move(measure);
    draw_ = std::move(draw);
}

void ListBox::showEvent(QShowEvent* e) {
    measure_items();
    QListWidget::showEvent(e);
}

void ListBox::measure_items() {
    if (measured_ || !(style_ & LBS_OWNERDRAWFIXED))
        return;
    // Set before the owner is asked, so that the question is put once even if its handler leads
    // back here.
    measured_ = true;
    MeasureItem mi;
    mi.control_id = id_;
    mi.item_id = 0;
    mi.item_width = viewport()->width();
    mi.item_height = item_height_;
    if (measure_)
        measure_(mi);
    // A height of 0 or less from the owner leaves the present height as it is.
    if (mi.item_height > 0)
        set_item_height(mi.item_height);
}

int ListBox::add_string(std::string_view text) {
    return insert_string(text, count());
}

int ListBox::insert_string(std::string_view text, int index) {
    const int n = count();
    if (index < 0)
        index = n;
    if (index > n)
        return LB_ERR;
    auto* item = new QListWidgetItem(qstr(text));
    item->setData(cp437_role, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    // Qt may move its current row while items come or go; the flag keeps the slot from reporting
    // that as a choice of the user.
    selecting_ = true;
    insertItem(index, item);
    selecting_ = false;
    // The selection stays with its string, not with its number: with item 2 selected, an insertion
    // at 1 makes it 3.
    if (sel_ >= index)
        ++sel_;
    follow_selection();
    viewport()->update();
    return index;
}

int ListBox::delete_string(int index) {
    if (index < 0 || index >= count())
        return LB_ERR;
    selecting_ = true;
    delete takeItem(index);
    selecting_ = false;
    // Removing the selected string leaves nothing selected and sends no notification; removing one
    // before it moves the number down, so 3 becomes 2.
    if (sel_ == index)
        sel_ = -1;
    else if (sel_ > index)
        --sel_;
    follow_selection();
    viewport()->update();
    return count();
}

std::string ListBox::get_string(int index) const {
    if (index < 0 || index >= count())
        return {};
    return item(index)->data(cp437_role).toByteArray().toStdString();
}

int ListBox::get_string_len(int index) const {
    if (index < 0 || index >= count())
        return LB_ERR;
    return static_cast<int>(get_string(index).size());
}

// Selects on behalf of the program: the owner gets no LBN_SELCHANGE from here. user_select adds
// the notification for keys and double clicks.
int ListBox::set_sel_index(int index) {
    if (index < -1 || index >= count()) {
        sel_ = -1;
        follow_selection();
        viewport()->update();
        return LB_ERR;
    }
    if (index != sel_) {
        selection_was_ = sel_;
        sel_ = index;
        follow_selection();
        if (index >= 0)
            scrollToItem(item(index), QAbstractItemView::EnsureVisible);
        viewport()->update();
    }
    return index;
}

void ListBox::follow_selection() {
    // Qt's current row is the selection, so that a click on any other row changes it.
    selecting_ = true;
    setCurrentRow(sel_);
    selecting_ = false;
}

void ListBox::set_item_height(int h) {
    item_height_ = std::max(1, h);
    // The cast relies on the delegate set in the constructor; another delegate on this list would
    // break it.
    static_cast<EntryPainter*>(itemDelegate())->item_height_changed();
    doItemsLayout();
    viewport()->update();
}

Rect ListBox::item_rect(int index) const {
    // The scroll bar counts items, not pixels, because the list scrolls per item. With a height of
    // 16 and three items scrolled away, item 5 lies at y 32 to 48.
    const int top = verticalScrollBar()->value();
    const int y = (index - top) * item_height_;
    return {0, y, viewport()->width(), y + item_height_};
}

int ListBox::visible_items() const {
    // Only whole items count as a page: 100 pixels at a height of 16 give 6. The lower limit of 1
    // keeps the page keys moving in a very low list.
    return std::max(1, viewport()->height() / std::max(1, item_height_));
}

void ListBox::notify(int code) {
    if ((style_ & LBS_NOTIFY) && owner_)
        owner_->send_command(id_, code);
}

// The common path of keys and double clicks: an index out of range or already selected is dropped,
// so the owner hears of real changes only.
void ListBox::user_select(int index) {
    if (index < 0 || index >= count() || index == sel_)
        return;
    set_sel_index(index);
    notify(LBN_SELCHANGE);
}

void ListBox::paintEvent(QPaintEvent* e) {
    // Every item of this paint draws through one device context, which keeps what an item
    // leaves selected in it for the next. The list view hands each item the painter it made
    // for this paint and ends that painter before it returns: the context is bound to it item
    // by item (draw_entry), so that nothing saved on it outlives it.
    painting_changed_ = std::exchange(selection_was_, -2);
    paint_dc_ = DeviceContext::for_parts_of(*viewport());
    QListWidget::paintEvent(e);
    paint_dc_.reset();
}

void ListBox::draw_entry(QPainter& p, int index, const Rect& r) {
    // Painted outside the list's own paint, an item has a context of its own.
    std::unique_ptr<DeviceContext> own;
    if (!paint_dc_)
        own = DeviceContext::for_parts_of(*viewport());
    DeviceContext& dc = paint_dc_ ? *paint_dc_ : *own;
    const PainterBinding bound(dc, p);
    const bool selected = index == sel_;
    if (style_ & LBS_OWNERDRAWFIXED) {
        DrawItem di;
        di.control_id = id_;
        di.item_id = index;
        // After a move from item 2 to item 5, painting_changed_ is 2 and sel_ is 5, so these two
        // get ODA_SELECT. A paint with no change behind it has −2 and gives ODA_DRAWENTIRE
        // throughout.
        const bool changed =
            painting_changed_ != -2 && (index == painting_changed_ || index == sel_);
        di.item_action = changed ? ODA_SELECT : ODA_DRAWENTIRE;
        di.item_state = (selected ? ODS_SELECTED : 0) | (selected && hasFocus() ? ODS_FOCUS : 0);
        di.dc = &dc;
        di.rect = r;
        di.list = this;
        if (draw_)
            draw_(di);
        return;
    }
    // A plain list: the string, the selected one in the highlight colours.
    if (selected) {
        dc.fill_rect(r, Brush::solid(get_sys_color(COLOR_HIGHLIGHT)));
        dc.set_text_color(get_sys_color(COLOR_HIGHLIGHTTEXT));
        dc.set_bk_mode(TRANSPARENT);
    }
    dc.text_out(r.left + 2, r.top, get_string(index));
    // Black text on an opaque background is put back because the next item of the paint draws
    // through the same context and would inherit the highlight settings.
    dc.set_text_color(rgb(0, 0, 0));
    dc.set_bk_mode(OPAQUE);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click on an item selects it and reports, whether or not a press came first.
    const QModelIndex index = indexAt(e->position().toPoint());
    if (e->button() != Qt::LeftButton || !index.isValid()) {
        QListWidget::mouseDoubleClickEvent(e);
        return;
    }
    // If the press before has already selected the row, this does nothing; otherwise the owner
    // gets LBN_SELCHANGE ahead of LBN_DBLCLK.
    user_select(index.row());
    notify(LBN_DBLCLK);
    e->accept();
}

// Works out a target row and leaves the check to user_select, so an empty list, where a target may
// be 0 or −1, stays unchanged. With nothing selected, Up and Down both go to the first item. With
// 20 items, 6 to a page and item 17 selected, PageDown aims at 23 and stops at 19.
void ListBox::keyPressEvent(QKeyEvent* e) {
    const int n = count();
    int target = sel_;
    switch (e->key()) {
    case Qt::Key_Up:
        target = sel_ <= 0 ? 0 : sel_ - 1;
        break;
    case Qt::Key_Down:
        target = sel_ < 0 ? 0 : std::min(n - 1, sel_ + 1);
        break;
    case Qt::Key_PageUp:
        target = std::max(0, sel_ - visible_items());
        break;
    case Qt::Key_PageDown:
        target = std::min(n - 1, std::max(0, sel_) + visible_items());
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = n - 1;
        break;
    default:
        // Other keys keep Qt's handling; if that moves the current row, the slot in the
        // constructor records and reports it.
        QListWidget::keyPressEvent(e);
        return;
    }
    user_select(target);
    e->accept();
}

void ListBox::focusInEvent(QFocusEvent* e) {
    QListWidget::focusInEvent(e);
    // The selected item's state includes the focus, so it has to be drawn again when the focus
    // comes or goes.
    viewport()->update();
}

void ListBox::focusOutEvent(QFocusEvent* e) {
    QListWidget::focusOutEvent(e);
    viewport()->update();
}
