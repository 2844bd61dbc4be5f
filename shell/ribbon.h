#pragma once

#include "platform/gui/child_window.h"

class BitmapButton;
class MainFrame;

/// The ribbon: the strip of bitmap buttons across the top of the main frame window's client
/// area (class "Ribbon", light grey, with a one-pixel border). Its buttons, 65 × 40 pixels at
/// y 3, send the frame the same command numbers as the menu:
///
///   218 "Pie" (Select Drive, 1028), 201 "Pie1" (1024), 211 "Pie2" (1025), 202 "Tree1" (1023),
///   213 "Tree2" (the regenerate flow, with the ribbon as the dialog's parent), 203 "Bar"
///   (1021), 204 "Gauge" (1022), the print button slot at x 455, 216 "Help1" (1027) at x 530.
///
/// The print button slot holds exactly one of Print2 (219, a grey printer that does nothing)
/// and Print1 (214, a blue printer that sends 1026); the frame swaps them.
///
/// The window texts are the faces' names; what a screen reader says for a button (its
/// accessible name) is the command it sends as the menu names it ("Select Drive", "Pie Chart",
/// "Cum. Pie Chart", "Tree Map", "Regen Tree", "Bar Graph", "Disk Gauges", "Print", "Help"),
/// and its tooltip and accessible description say what the command does.
class Ribbon : public ChildWindow {
  public:
    explicit Ribbon(MainFrame* frame);
    ~Ribbon() override;

    /// The button in the print button slot: Print2 or Print1.
    BitmapButton* print_button() const { return print1_ != nullptr ? print1_ : print2_; }
    bool shows_print1() const { return print1_ != nullptr; }
    /// Destroys Print2 and creates Print1 in its place (nothing when Print1 is shown).
    void show_print1();
    /// Destroys Print1 and creates Print2 in its place (nothing when Print2 is shown).
    void show_print2();

  private:
    BitmapButton* add_button(int id, const char* text, int x);
    MainFrame* frame_;
    BitmapButton* print1_ = nullptr;
    BitmapButton* print2_ = nullptr;
};
