#pragma once

#include <memory>
#include <string>

class Printout;
class QWidget;
class QPrinter;

/// The printer object: the printer that printouts go to, chosen once per run.
///
/// - Which printer: with BRIMVIEW_PRINT_TO=FILE.pdf set, that PDF file, and the print and
///   setup dialogs answer themselves with their defaults (no one needs to be at the screen).
///   Otherwise the default CUPS printer, or a PDF file in the working directory named after
///   the job title (never overwriting a file: "BRIM Print (2).pdf", ...) when the machine has
///   no printer.
/// - The device context runs at 300 dots per inch; its default font is DejaVu Sans Mono sized
///   so that tmAveCharWidth is 30 (12 points, 10 characters per inch).
/// - print(): disables the parent window while the job runs, runs the printout's calls (see
///   printout.h) with the print dialog when the printout asks for it, an abort dialog with a
///   Cancel button while the pages print, and reports a failure itself in a message box
///   ("Printer Error"). The result says whether the job completed: false when the user
///   cancelled, the device could not be opened or failed, or no page was printed.
/// - setup(): Print Setup, the printer selection dialog; the choice holds for later prints.
class Printer {
  public:
    Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    ~Printer();

    bool print(QWidget* parent, Printout& printout);
    void setup(QWidget* parent);

    /// The printer's name, or the PDF file's path when it prints to a file.
    std::string device_name() const;

  private:
    void choose_device(const std::string& title);
    std::unique_ptr<QPrinter> printer_;
    bool chosen_by_user_ = false;
};
