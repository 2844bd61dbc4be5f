#pragma once

// Driving the program's windows without a person at the screen: what the GUI tests and the
// picture tool share.

#include <functional>

class QWidget;

/// Runs what the event loop would between two actions of a person: pending events, paints and
/// geometry changes, and the deletion of closed windows, for a few rounds so that what one
/// round posts is handled by the next. Waits for nothing that takes time.
void settle();

/// Runs answer on the next modal dialog or message box as soon as it is shown (by the command
/// sent after this call); the answer must close it. When none is shown within 10 seconds of
/// the event loop, gives up and calls on_missing (if set).
void answer_next_modal(std::function<void(QWidget* modal)> answer,
                       std::function<void()> on_missing);
