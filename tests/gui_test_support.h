#pragma once

// What every GUI test program shares: settle() and answering modal windows (from the GUI
// driving of tools/gui_driving), with a missing modal window failing the running test, and
// Qt's painting warnings, which fail the running test unless it expects them.

#include "painting_warnings.h"
#include "tools/gui_driving/gui_driving.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

class QWidget;

/// Runs answer on the next modal dialog or message box as soon as it is shown (by the command
/// the test sends after this call); the answer must close it. The test fails when none comes.
inline void answer_next_modal(std::function<void(QWidget* modal)> answer) {
    answer_next_modal(std::move(answer), [] { ADD_FAILURE() << "no modal window appeared"; });
}
