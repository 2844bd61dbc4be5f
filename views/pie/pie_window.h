#pragma once

#include "platform/gui/window.h"
#include "views/pie/pie_drawing.h"
#include "charts/pie_selection.h"
#include "charts/size_table_fill.h"

#include <cstdint>
#include <string_view>

class Printer;

/// The pie chart window "BRVPIEWIN": an MDI child that shows the 16 largest
/// directories of its drive, weighed as the constructor is told (by own size, or cumulative),
/// as a pie with a legend.
///
/// The constructor does all the data work before the window exists: it counts
/// itself as a printable view (command 1104 to the main window), opens the tree
/// file of the current drive letter (scanning the drive first when there is
/// none), makes the selection, copies it and closes the file. From then on the
/// window never reads the tree file again.
///
/// The pie keeps the client size the window had when it was set up; resizing
/// only changes what can be scrolled. Command 510 prints it on `printer` (one
/// page, "BRIM Pie Print"); a null printer makes 510 do nothing. The printer is
/// not owned.
class PieWindow : public MdiChild {
  public:
    PieWindow(Window* parent, std::string_view cp437_title, Printer* printer,
              Weighing weighing = Weighing::own_size);
    ~PieWindow() override;

    std::string class_name() const override { return "BRVPIEWIN"; }
    void get_window_class(WindowClass& wc) const override;
    void setup_window() override;

    const PieSelection& rows() const { return rows_; }
    /// The client size captured at set-up and scale factor 1.
    PieGeometry screen_geometry() const { return geometry_; }
    /// The sum of the 16 byte counts, as the last drawing showed it.
    int64_t total_bytes() const { return total_bytes_; }
    char drive_letter() const { return drive_letter_; }

    /// Draws the page of the pie printout: the window's geometry scaled from
    /// the printer font's average character width and height.
    void draw_printed(DeviceContext& dc, int char_width, int line_height);

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;
    void on_size(int w, int h) override;

  private:
    void print();

    PieSelection rows_;
    int64_t total_bytes_ = 0;
    PieGeometry geometry_;
    char drive_letter_ = 'C';
    Printer* printer_ = nullptr;
};
