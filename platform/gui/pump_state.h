#pragma once

// The state of the scan's message pump, shared by the application and the frame.

/// True while pump_gui_messages is dispatching events (a scan is running underneath).
bool gui_pump_active();
