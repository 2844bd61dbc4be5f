#pragma once

#include "platform/gui/application.h"

/// The application object "DEVOV": registers the program's dialog resources and makes the
/// main frame window as its main window.
class BrimApplication : public Application {
  public:
    BrimApplication();

  protected:
    MdiFrame* init_main_window() override;
};
