#pragma once

#include "platform/gui/window.h"

#include <string>

/// A view window that shows only its title, standing in for a view that is still to come. A
/// printable placeholder counts in the printable view count like the real printable views:
/// +1 and command 1104 when constructed, −1 and 1104 when destroyed.
class PlaceholderView : public MdiChild {
public:
    PlaceholderView(MdiFrame* frame, const std::string& cp437_title, bool printable);
    ~PlaceholderView() override;

protected:
    void paint(DeviceContext& dc, const Rect& update) override;

private:
    bool printable_;
};
