#pragma once

#include "platform/gui/accessible_view.h"
#include "platform/gui/child_window.h"
#include "views/common/row_metrics.h"
#include "views/largest_files/file_rows.h"
#include "views/largest_files/file_table.h"

#include <cstdint>
#include <string>

class FilesHeading;
class QAction;
class QMenu;

/// The scrolling table of the Largest Files view: one row per file, 15 pixels high, the first
/// from y = 15 as in the tree map; scroll units 8 pixels across and 15 down. The path column
/// takes the width the window leaves (40 cells at the least); a path that does not fit is
/// clipped with "..." and shown whole as the tooltip of its row. With no rows the table's
/// message is shown where the first row would be.
///
/// A click selects a row; with a row selected, Up, Down, Page Up, Page Down, Home and End move
/// the selection, scrolling to keep it in view. The selected row is drawn in the selection colours,
/// as the tree map's. The right button, the Menu key and Shift+F10 open the file menu: Open
/// Containing Folder and Copy Path for the selected file (greyed without one, and for a path
/// that is not UTF-8, which could not be given back byte for byte).
///
/// To a screen reader the table is named after its window with its files counted, and its one
/// item is the selected file: its name, size and whole path (accessible_view.h).
class FilesArea : public ChildWindow, public AccessibleView {
  public:
    FilesArea(QWidget* parent, FileTable table);
    ~FilesArea() override;

    const FileTable& table() const { return table_; }
    /// Shows another table of the drive (read again after a change): the scroll position stays
    /// as far as the rows reach, and the selected file stays selected when it is a row of it.
    void replace_table(FileTable table);
    int64_t count() const { return static_cast<int64_t>(table_.rows.size()); }
    const FileLayout& layout() const { return layout_; }
    /// The heading that repaints with every paint of this area (not owned; may be null).
    void set_heading(FilesHeading* heading) { heading_ = heading; }

    /// The selected row; −1 while none is.
    int64_t selected() const { return selected_; }
    /// Selects row k (−1 for none) and scrolls it into view, or to the middle of the view
    /// (ScrollTo).
    void select(int64_t k, ScrollTo scroll = ScrollTo::nearest);
    /// The row under the point of the client area; −1 when there is none.
    int64_t row_at(int x, int y) const;
    /// The whole path of the file under the point; empty when there is none. What the tooltip
    /// shows.
    std::string path_at(int x, int y) const;

    QString accessible_text() const override;
    std::optional<AccessibleItem> accessible_item() const override;

    /// The file menu, its items enabled for the selection as it is now.
    QMenu* file_menu();
    /// The selected file's folder through the desktop's handler for folders; a message box
    /// when there is none.
    void open_containing_folder();
    /// The selected file's whole path to the clipboard, as text.
    void copy_path();

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;
    void on_size(int w, int h) override;
    bool viewportEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void lay_out(int width);
    const FileRow* usable_selection() const;
    void show_file_menu(const QPoint& global_pos);

    FileTable table_;
    FileLayout layout_;
    FilesHeading* heading_ = nullptr;
    int64_t selected_ = -1;
    QMenu* menu_ = nullptr;
    QAction* open_folder_ = nullptr;
    QAction* copy_path_ = nullptr;
};
