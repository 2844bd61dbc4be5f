#pragma once

#include "platform/gui/child_window.h"

class FilesArea;

/// The 20-pixel strip above the Largest Files table with its captions, white on grey (120, 120,
/// 120) across the whole strip, following the table's horizontal scroll position.
class FilesHeading : public ChildWindow {
  public:
    /// area is the table whose columns and scroll position the captions follow (not owned).
    FilesHeading(QWidget* parent, FilesArea* area);

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;

  private:
    FilesArea* area_;
};
