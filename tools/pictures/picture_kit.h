#pragma once

// What every job of brim_pictures shares: the jobs, letting the windows paint, and grabbing
// and saving what the screen shows.

#include <QString>

class MainFrame;
class QWidget;

/// Settles the event loop for about a third of a second of real time, so that an X server has
/// drawn what the windows painted before the screen is grabbed.
void let_windows_paint();

/// Lets the windows paint, then saves to path (PNG) what the screen shows of frame and subject
/// together, so that a dialog over the frame shows with it; without an X server, the subject
/// as it paints itself. False, with a message on the error output, when the file cannot be
/// written.
bool save_picture(QWidget* frame, QWidget* subject, const QString& path);

/// The jobs. Each runs once the message loop runs, in the started program's main frame, saves
/// its files into dir and answers whether every one was written; the caller closes the frame.

/// frame.png, drive_dialog.png, about.png, help.png, wait_dialog.png, tree_map.png and
/// all_views.png: the frame as started, the dialogs over it, the wait dialog during the scan
/// that the tree map of a drive without tree file starts, the tree map after it, and every
/// view of the drive tiled in a larger frame.
bool take_tour(MainFrame* frame, const QString& dir);

/// pie.png, cumpie.png and bar.png: the pie chart, the cumulative pie chart and the bar graph
/// (scrolled to the middle) of drive C, each alone in the frame.
bool take_view_pictures(MainFrame* frame, const QString& dir);

/// treemap.png and treemap_print.pdf: the tree map of drive C in the frame, and its printout.
bool take_tree_map_pictures(MainFrame* frame, const QString& dir);

/// spacemap.png, spacemap_print.pdf and spacemap_zoomed.png: the space map of drive C in the
/// frame, once laid out, its printout, and the map zoomed into the largest top-level directory
/// with the largest directory in it selected and its tooltip shown.
bool take_space_map_pictures(MainFrame* frame, const QString& dir);

/// gauges.png and gauges_print.pdf: the disk gauges of the mapped drives, and their printout.
bool take_gauge_pictures(MainFrame* frame, const QString& dir);

/// selection_treemap.png, selection_pie.png, selection_bar.png and chart_directory.png: a
/// directory selected in the tree map (with the Directory menu open on it), in the cumulative
/// pie and in the bar graph, and the pie of the largest top-level directory's subtree.
bool take_selection_pictures(MainFrame* frame, const QString& dir);

/// Prints the active view to the PDF file at path with the Print command; false, with a
/// message on the error output, when no file came of it.
bool print_to_pdf(MainFrame* frame, const QString& path);
