#pragma once

#include "platform/text_output.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

/// The run time's text output window: a plain top-level window with a scrolling text area and
/// one input line, made on first use. Every line written also goes to standard error.
/// read_line shows the window and waits for Enter. end() titles the window "(Inactive
/// Brimview)" and waits until the user closes it when it was used and a real display is
/// present; on the offscreen platform, with CI set, or when nothing was written, the program
/// ends at once. When the window was used, end() first calls the before-hold hook (with or
/// without a display, so that what it does can be seen where nobody can close the window):
/// the program's other windows step aside there. install_platform_hooks installs the one
/// instance as the core's sink.
class TextOutputWindow : public TextOutputSink {
  public:
    TextOutputWindow();
    ~TextOutputWindow() override;

    void write_line(std::string_view cp437_line) override;
    std::string read_line() override;
    [[noreturn]] void end(int exit_code) override;

    /// The lines written so far (code page 437), for tests.
    const std::string& text() const { return text_; }
    /// The window, or nullptr before the first use.
    QWidget* window() const;
    /// For tests: the next read_line returns this line without waiting.
    void queue_input(std::string_view cp437_line);

    /// The function called just before the window holds the program: by end(), and by a
    /// read_line that waits for the user; empty: none.
    void set_before_hold(std::function<void()> hook) { before_hold_ = std::move(hook); }
    const std::function<void()>& before_hold() const { return before_hold_; }

  private:
    void ensure_window();
    struct Ui;
    std::unique_ptr<Ui> ui_;
    std::string text_;
    std::function<void()> before_hold_;
};

/// The one text output window.
TextOutputWindow& text_output_window();
