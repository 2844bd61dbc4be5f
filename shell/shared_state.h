#pragma once

#include <cstdint>
#include <string>

/// The shell's program-wide state. There is one of each value, touched only on the
/// user-interface thread. Nothing of the core, of the views or of brimscan reads it: they take
/// the drive letter as an argument, and the printable view count lives beside the view
/// protocol (views/common/view_protocol.h).
struct SharedState {
    /// The start-up directory in DOS form, read once by the entry.
    std::string startup_directory;
    /// Always exactly one upper-case letter once the entry has run.
    std::string current_drive_letter = "C";
    /// Up to 30 marks (0x9D), grown by the wait dialog's listener as the walk reports each
    /// directory, and shown in the wait dialog.
    std::string progress_line;
    /// Written only by the print state update.
    int16_t last_printable_view_count = 0;
    /// True while the wait dialog is shown.
    bool wait_dialog_shown = false;

    char drive() const { return current_drive_letter.empty() ? 'C' : current_drive_letter[0]; }
};

SharedState& shared_state();

/// Puts the shared state in its starting values: reads the start-up directory and takes its
/// first character as the current drive letter.
void start_shared_state();
