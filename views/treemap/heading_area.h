#pragma once

#include "platform/gui/child_window.h"

#include <string>
#include <string_view>

class DataArea;

/// The caption line of the tree map: "Drive C Directory ... Subdirs" followed by 35 spaces, so
/// that the grey band reaches past the last column.
std::string heading_caption(char drive_letter);

/// The 20-pixel strip above the data area with the column captions, white on grey (120, 120,
/// 120). It follows the data area's horizontal scroll position: the caption is drawn shifted
/// left by that position × 8 pixels. No scroll bars of its own.
class HeadingArea : public ChildWindow {
  public:
    /// The captions name the drive letter; data is the data area whose scroll position they
    /// follow (not owned, may be nullptr).
    HeadingArea(QWidget* parent, std::string_view cp437_title, DataArea* data, char drive_letter);

    char drive() const { return drive_; }

  protected:
    void paint(DeviceContext& dc, const Rect& update) override;

  private:
    DataArea* data_;
    char drive_;
};
