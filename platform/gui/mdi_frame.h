#pragma once

#include "platform/gui/command_table.h"
#include "platform/gui/gdi_types.h"
#include "platform/gui/menu_description.h"

#include <QMainWindow>
#include <QMdiArea>

#include <string>
#include <string_view>
#include <vector>

class MdiChild;
class QAction;

/// The MDI frame window: a top-level window with the menu bar, a client area below it and the
/// MDI client (a QMdiArea) inside the client area. Other child windows of the client area (a
/// ribbon) are positioned by on_size.
///
/// - The menu: each item sends its command number to the frame's command table. The list of
///   open MDI children is added at the bottom of the popup window_list_popup (a separator,
///   then "&1 title", "&2 title", ...; choosing one activates that child).
/// - Commands 24337 (cascade), 24336 (tile), 24335 (arrange the minimised children) and 24338
///   (close all children, each asked can_close first) are in the frame's command table.
/// - A new view opens inside the visible part of the MDI client, where the cascade would put
///   it; the MDI client has scroll bars whenever a view lies outside that part.
/// - Ctrl+F4 and Ctrl+W close the active view (asking can_close), Ctrl+F6 and Ctrl+Tab activate
///   the next one, with Shift the previous one. A menu item's shortcut key sends its command.
/// - Closing the frame asks can_close of the frame and of every child; then the program's
///   message loop ends. While a scan pumps messages, closing the frame ends the program at
///   once with exit code 0.
/// - Destruction: the frame ignores every command from the moment its destruction starts
///   (MdiFrame's destructor), then destroys its MDI children, whose destructors may still send
///   commands (1104) safely.
class MdiFrame : public QMainWindow {
  public:
    MdiFrame(std::string_view cp437_title, const MenuDescription& menu, int window_list_popup = 0);
    ~MdiFrame() override;

    CommandTable& commands() { return commands_; }

    /// Where show_frame puts the window, as the old platform counted it: the outer size, caption
    /// and frame included (the window system adds its own decoration around the Qt window).
    /// Without it the window is 640 × 480 where the window system places it.
    void set_frame_geometry(int x, int y, int w, int h);
    Rect frame_geometry() const { return {x_, y_, x_ + w_, y_ + h_}; }
    /// Icon resource n for the caption; the colour of the client area around the MDI client.
    void set_icon(int n);
    int icon() const { return icon_; }
    void set_background(ColorRef colour);
    /// A construction failure code; show_frame refuses a frame whose status is not 0.
    int status() const { return status_; }
    void set_status(int s) { status_ = s; }
    /// Places and shows the window and sizes its client area. False when status() is not 0.
    bool show_frame();
    virtual bool can_close();

    /// The area that holds the MDI client and the other child windows.
    QWidget* client_area() const { return client_area_; }
    QMdiArea* mdi_client() const { return mdi_client_; }
    /// The client area, from (0, 0), in pixels.
    Rect client_rect() const;
    /// Resizes the window so that its client area becomes w × h pixels.
    void resize_client(int w, int h);

    /// Puts the view into a sub-window of the MDI client, sized as it asks, shows and
    /// activates it, then runs its setup_window. False (and nothing happens) when the view
    /// was made for another frame.
    bool add_child(MdiChild* view);
    /// The active (current) MDI child, or nullptr when none is open.
    MdiChild* active_child() const;
    /// The open MDI children, in creation order.
    std::vector<MdiChild*> mdi_children() const;

    void enable_menu_item(int command, bool enabled);
    bool menu_item_enabled(int command) const;
    /// The menu bar (for tests that walk it).
    QMenuBar* menu() const;

    /// Asks every child can_close; closes them all when all agree. True when they closed.
    bool close_children();

  protected:
    /// The client area changed to w × h; the default fits the MDI client to it.
    virtual void on_size(int w, int h);

    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void arrange_icons();
    void add_window_keys();
    /// Where a new view of this outer size goes in the MDI client's visible part.
    QPoint cascade_place(QSize size) const;
    void build_menu(const MenuDescription& menu);
    void fill_window_list();
    CommandTable commands_;
    QWidget* client_area_ = nullptr;
    QMdiArea* mdi_client_ = nullptr;
    int window_list_popup_ = 0;
    std::vector<QAction*> window_list_actions_;
    int status_ = 0;
    int icon_ = 0;
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    bool placed_ = false;
};
