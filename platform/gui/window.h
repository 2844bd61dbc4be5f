#pragma once

#include "platform/gui/device_context.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/window_styles.h"

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QMdiArea>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Scroller;
class MdiFrame;
class QMdiSubWindow;

/// What a window is created with. Set in the constructor; read when the window is created.
/// Title in code page 437. Position and size in pixels; CW_USEDEFAULT leaves them to the
/// framework. For an MDI child and a top-level window the size is the outer size, frame and
/// caption included; for a plain child window it is the whole child.
struct WindowAttributes {
    std::string title;
    std::uint32_t style = 0;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int w = CW_USEDEFAULT;
    int h = CW_USEDEFAULT;
};

/// The class attributes of a window, asked once when it is created.
struct WindowClass {
    int icon = 0; ///< icon resource number (":/icons/<n>.png"); 0 for none
    ColorRef background = rgb(255, 255, 255); ///< fills the update area before each paint
    bool erase_background = true;             ///< false: paint draws every pixel itself
};

/// Information for owner-drawn list box items (the parent's measure_item and draw_item).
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
    class ListBox* list = nullptr;
};

/// The base of every window of the system: a command table keyed by command number, the
/// creation attributes, the class hooks and the geometry calls. Each concrete window is also a
/// Qt widget (widget()); the object is destroyed with its widget.
///
/// Commands: on_command registers the handler of a command number (a menu item, a control's
/// id, 510, 1104, ...). send_command runs the handler at once and returns after it; a command
/// without a handler is ignored. A control reports to its parent window with its id and a
/// notification code: a code of 0 (a button's click) goes to the on_command handler of the
/// id, any code to the on_notification handler when one is registered (which then takes
/// precedence). Once a window is being destroyed it ignores every command sent to it.
///
/// Children: a Window constructed with a parent becomes its child; when the parent is created,
/// its children are created first and then the parent's setup_window runs. A child made after
/// the parent exists is created by calling create() on it.
class Window {
  public:
    explicit Window(Window* parent);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    /// The widget of this window.
    virtual QWidget* widget() = 0;
    const QWidget* widget() const { return const_cast<Window*>(this)->widget(); }
    /// The widget children go into and whose size is the client area.
    virtual QWidget* client_widget() { return widget(); }
    Window* parent_window() const { return parent_; }
    const std::vector<Window*>& child_windows() const { return children_; }
    /// The child window with the control id (controls) or nullptr.
    Window* child_with_id(int id) const;
    /// The control id of a control; −1 for other windows.
    virtual int control_id() const { return -1; }
    /// True from the moment the window's destruction started (it ignores commands then).
    bool being_destroyed() const { return destroying_; }

    WindowAttributes& attributes() { return attr_; }
    const WindowAttributes& attributes() const { return attr_; }

    /// Class name; empty for the framework's default class. Also the widget's object name.
    virtual std::string class_name() const { return {}; }
    /// Fills the class attributes; the default leaves the white background and no icon.
    virtual void get_window_class(WindowClass& wc) const;

    /// Makes the window exist: applies the attributes, creates the children, runs
    /// setup_window and shows the window when its style has WS_VISIBLE (plain children) or
    /// always (MDI children, top-level windows). False when status() is not 0 or the window
    /// cannot be made; the object is then not shown. Usually called through
    /// Application::make_window, which reports the failure.
    virtual bool create();
    bool is_created() const { return created_; }
    /// A construction failure code; create() refuses a window whose status is not 0.
    int status() const { return status_; }
    void set_status(int s) { status_ = s; }

    /// Runs after the window exists (its widget geometry and children are in place).
    virtual void setup_window() {}
    /// Asked before the window closes (by the user, close all, the end of the program).
    virtual bool can_close() { return true; }
    /// Asks can_close and, when it agrees, destroys the window. True when it closed.
    virtual bool close_window();
    /// Destroys the window at once, without asking; the object is deleted at the next return
    /// to the event loop and ignores commands from now on.
    virtual void destroy();

    // ---- Commands.
    void on_command(int id, std::function<void()> handler);
    void on_notification(int id, std::function<void(int notify_code)> handler);
    /// Runs the handler of the command; true when there was one.
    bool send_command(int id, int notify_code = 0);

    // ---- Title (code page 437).
    std::string title() const { return attr_.title; }
    void set_title(std::string_view cp437_title);

    // ---- Geometry, in pixels. The client rectangle starts at (0, 0).
    Rect client_rect() const;
    /// The window's rectangle in its parent's client coordinates.
    Rect window_rect() const;
    void move_window(int x, int y, int w, int h, bool repaint = true);
    /// Resizes a top-level window (or MDI child) so that its client area becomes w × h.
    void resize_client(int w, int h);
    void show(bool visible = true);
    void enable(bool enabled = true);
    bool is_enabled() const;

    // ---- Painting.
    /// Marks the whole client area for repainting.
    void invalidate();
    /// Marks a rectangle (client coordinates) for repainting.
    void invalidate_rect(const Rect& r);
    /// Paints the marked parts now.
    void update_window();
    /// Turns the window's painting off and on again (WM_SETREDRAW); while off, nothing of it
    /// or its children is painted.
    void set_redraw(bool on);
    /// Repaints the rectangle (client coordinates) at once, children included.
    void redraw_now(const Rect& r);
    /// An information context of the window (metrics and capabilities, no drawing).
    std::unique_ptr<DeviceContext> get_dc();

    // ---- Owner drawing of list boxes that are children of this window.
    virtual void measure_item(MeasureItem& mi) { (void)mi; }
    virtual void draw_item(DrawItem& di) { (void)di; }

  protected:
    /// Called by the concrete classes when their widget is about to go, before any child is
    /// destroyed: from then on commands are ignored.
    void begin_destruction();
    void mark_created() { created_ = true; }
    /// Creates the children that are not created yet (create() of each).
    void create_children();

  private:
    friend class ChildWindow;
    Window* parent_ = nullptr;
    std::vector<Window*> children_;
    WindowAttributes attr_;
    int status_ = 0;
    bool created_ = false;
    bool destroying_ = false;
    std::map<int, std::function<void()>> commands_;
    std::map<int, std::function<void(int)>> notifications_;
};

/// A plain child window with a client area that paints through a DeviceContext, optional
/// scroll bars (WS_HSCROLL, WS_VSCROLL in the style) and an optional scroller. The base of
/// MdiChild.
///
/// Paint: before paint() the update area is filled with the class background and, with a
/// scroller, the context's origin is moved by minus position × unit on each axis; the update
/// rectangle is given in those scrolled coordinates (the pixels the paint must draw), and the
/// context clips to it. Size: on_size gets the new client width and height after the scroller
/// has recomputed its page sizes.
class ChildWindow : public QAbstractScrollArea, public Window {
  public:
    /// A child of parent (nullptr only for tests that show the window by itself).
    ChildWindow(Window* parent, std::string_view cp437_title = {});
    ~ChildWindow() override;

    QWidget* widget() override { return this; }
    QWidget* client_widget() override;
    bool create() override;
    using Window::destroy;
    using Window::show;

    /// Makes the scroller (owned by the window; replaces one made before).
    Scroller* create_scroller(int x_unit, int y_unit, long x_range, long y_range);
    Scroller* scroller() const { return scroller_.get(); }
    /// Deletes the scroller; the window stops scrolling.
    void release_scroller();

    /// Called by the scroller when its position changed by (dx, dy) units.
    void scrolled_by(long dx, long dy);

  protected:
    /// For MdiChild: a window that is not put into its parent's client area.
    ChildWindow(Window* parent, std::string_view cp437_title, bool in_parent_client);
    /// Applies the creation attributes and class to the widget (frame, scroll bars, name).
    void apply_attributes();
    void paint_now(QPaintEvent* e);
    /// The class attributes asked when the window was created.
    const WindowClass& window_class() const { return class_; }

    virtual void paint(DeviceContext& dc, const Rect& update) {
        (void)dc;
        (void)update;
    }
    virtual void on_size(int w, int h) {
        (void)w;
        (void)h;
    }

    bool viewportEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;

    /// Applies the style's scroll bar bits (and the scroller's ranges) to the scroll bars.
    void apply_scroll_bars();

  private:
    std::unique_ptr<Scroller> scroller_;
    bool in_size_ = false;
    bool size_again_ = false;
    WindowClass class_;
};

/// An MDI child window: created inside the frame's MDI client (the parent must be the
/// MdiFrame). The title is the caption, the icon that of the class. The size in the attributes
/// is the outer size of the child. Closing it (its close box, close all, Window::close_window)
/// asks can_close, then destroys it; its destructor runs while the frame is still whole, so it
/// can send commands to the frame.
class MdiChild : public ChildWindow {
  public:
    MdiChild(Window* parent, std::string_view cp437_title);
    ~MdiChild() override;

    bool create() override;
    bool close_window() override;
    void destroy() override;
    /// The MDI frame window (the parent).
    MdiFrame* frame() const;
    /// The sub-window that carries this child in the MDI client (nullptr before create()).
    QMdiSubWindow* sub_window() const { return sub_; }

  protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    friend class MdiFrame;
    QMdiSubWindow* sub_ = nullptr;
    bool sub_going_ = false; ///< the sub-window is being deleted and takes this child with it
};

/// The MDI client: the area of the frame that holds the MDI children. The frame's default
/// size handling fits it to the whole client area; the frame may move it elsewhere.
class MdiClient : public QMdiArea, public Window {
  public:
    explicit MdiClient(MdiFrame* frame);
    ~MdiClient() override;
    QWidget* widget() override { return this; }
    bool create() override;
    using Window::destroy;
    using Window::show;
};

/// A menu bar described as data: popups of items. Texts in code page 437 with "&" before the
/// mnemonic letter.
struct MenuItemDescription {
    std::string text;
    int command = 0;
    bool greyed = false;
};
struct MenuPopupDescription {
    std::string text;
    std::vector<MenuItemDescription> items;
};
using MenuDescription = std::vector<MenuPopupDescription>;

/// The MDI frame window: a top-level window with the menu bar, a client area below it and the
/// MDI client inside the client area. Plain child windows made with the frame as parent (a
/// ribbon) also live in the client area; on_size positions them.
///
/// - The menu: each item sends its command number to the frame (send_command). The list of
///   open MDI children is added at the bottom of the popup window_list_popup (a separator,
///   then "&1 title", "&2 title", ...; choosing one activates that child).
/// - Commands 24337 (cascade), 24336 (tile), 24335 (arrange the minimised children) and 24338
///   (close all children, each asked can_close first) are in the frame's command table.
/// - Closing the frame asks can_close of the frame and of every child; then the program's
///   message loop ends. While a scan pumps messages, closing the frame ends the program at
///   once with exit code 0.
/// - Destruction: the frame ignores every command from the moment its destruction starts
///   (MdiFrame's destructor), then destroys its MDI children, whose destructors may still send
///   commands (1104) safely.
class MdiFrame : public QMainWindow, public Window {
  public:
    MdiFrame(std::string_view cp437_title, const MenuDescription& menu, int window_list_popup = 0);
    ~MdiFrame() override;

    QWidget* widget() override { return this; }
    QWidget* client_widget() override { return client_area_; }
    bool create() override;
    bool can_close() override;
    using Window::destroy;
    using Window::show;

    MdiClient* mdi_client() const { return mdi_client_; }
    /// The active (current) MDI child, or nullptr when none is open.
    MdiChild* active_child() const;
    /// The open MDI children, in creation order.
    std::vector<MdiChild*> mdi_children() const;

    void enable_menu_item(int command, bool enabled);
    bool menu_item_enabled(int command) const;
    /// The menu bar (for tests that walk it).
    QMenuBar* menu() const;

    void cascade_children();
    void tile_children();
    void arrange_icons();
    /// Asks every child can_close; closes them all when all agree. True when they closed.
    bool close_children();

  protected:
    /// The client area changed to w × h; the default fits the MDI client to it.
    virtual void on_size(int w, int h);

    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    friend class MdiChild;
    void build_menu(const MenuDescription& menu);
    void fill_window_list();
    QWidget* client_area_ = nullptr;
    MdiClient* mdi_client_ = nullptr;
    int window_list_popup_ = 0;
    std::vector<class QAction*> window_list_actions_;
};
