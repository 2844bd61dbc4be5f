#pragma once

#include "gui_test_support.h"
#include "platform/drives.h"
#include "shell/brim_application.h"
#include "shell/main_frame.h"
#include "temp_dir.h"

#include <QWidget>

#include <memory>
#include <string>

class QAction;
class QMenu;

/// A running shell for one test: drives C and D mapped to fresh temporary directories (or
/// the drive map given), the application object "DEVOV" and its main frame window created and
/// shown on the offscreen platform, the current drive letter C. The tree files of its drives are
/// asked for on the drives, as a user who checked Options > Tree File on the Drive for each has
/// them (the settings hold the roots while it lives): the tests find them there. With
/// TreeFiles::as_settings_hold the settings are left as they are, and so is the layer's wish.
/// Options > Live Updates is off while it lives (MainFrame::set_live_updates turns it on).
class ShellFixture {
  public:
    enum class TreeFiles { on_the_drives, as_settings_hold };
    ShellFixture();
    explicit ShellFixture(const DriveMap& drives, TreeFiles tree_files = TreeFiles::on_the_drives);
    ~ShellFixture();

    MainFrame* frame() const { return frame_; }
    /// The temporary drives (only when no drive map was given).
    const TempDir& drive_c() const { return *c_; }
    const TempDir& drive_d() const { return *d_; }

    /// The menu bar's popup with the text (e.g. "&Options"), or nullptr.
    QMenu* popup(const QString& text) const;
    /// The action of the popup with the text, or nullptr.
    QAction* menu_item(const QString& popup_text, const QString& item_text) const;

    /// The visible top-level windows titled text.
    static int visible_windows_titled(const QString& text);

  private:
    void start(const DriveMap& drives);
    bool asked_on_drives_ = true;
    OwnScanDatabase database_;
    std::unique_ptr<TempDir> c_;
    std::unique_ptr<TempDir> d_;
    std::unique_ptr<BrimApplication> app_;
    MainFrame* frame_ = nullptr;
};

/// A view opened through the frame's command, the frame settled, while in scope; at its end the
/// view (when still open) is closed and the frame settled again.
class OpenView {
  public:
    OpenView(MainFrame* frame, int command);
    ~OpenView();
    OpenView(const OpenView&) = delete;
    OpenView& operator=(const OpenView&) = delete;

    /// The window the command opened (the frame's active child), or nullptr.
    MdiChild* window() const { return window_; }

  private:
    MainFrame* frame_;
    MdiChild* window_;
};

/// Clicks the dialog's control with the id (a push button).
void click_dialog_button(QWidget* dialog, int id);
