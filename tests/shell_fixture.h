#pragma once

#include "platform/drives.h"
#include "shell/brim_application.h"
#include "shell/main_frame.h"
#include "temp_dir.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;

/// A running shell for one test: drives C and D mapped to fresh temporary directories (or
/// the drive map given), the application object "DEVOV" and its main frame window created and
/// shown on the offscreen platform, the current drive letter C.
class ShellFixture {
  public:
    ShellFixture();
    explicit ShellFixture(const DriveMap& drives);
    ~ShellFixture();

    MainFrame* frame() const { return frame_; }
    /// The temporary drives (only when no drive map was given).
    const TempDir& drive_c() const { return *c_; }
    const TempDir& drive_d() const { return *d_; }

    /// Processes pending events for a moment, so that geometry and paints settle.
    static void settle();

    /// Runs answer on the next modal dialog or message box as soon as it is shown (the test
    /// that sends the command which opens it). The answer must close it.
    static void answer_next_modal(std::function<void(QWidget* modal)> answer);

    /// The menu bar's popup with the text (e.g. "&Options"), or nullptr.
    QMenu* popup(const QString& text) const;
    /// The action of the popup with the text, or nullptr.
    QAction* menu_item(const QString& popup_text, const QString& item_text) const;

    /// The visible top-level windows titled text.
    static int visible_windows_titled(const QString& text);

  private:
    void start(const DriveMap& drives);
    std::unique_ptr<TempDir> c_;
    std::unique_ptr<TempDir> d_;
    std::unique_ptr<BrimApplication> app_;
    MainFrame* frame_ = nullptr;
};

/// Clicks the dialog's control with the id (a push button).
void click_dialog_button(QWidget* dialog, int id);
