#pragma once

#include <cstdint>
#include <string>

/// The program-wide state through which the shell and the views talk to each other. There is
/// one of each value, touched only on the user-interface thread.
struct SharedState {
    /// The start-up directory in DOS form, read once by the entry.
    std::string startup_directory;
    /// Always exactly one upper-case letter once the entry has run.
    std::string current_drive_letter = "C";
    /// Up to 30 marks (0x9D), grown by the walk and shown in the wait dialog.
    std::string progress_line;
    /// Set by the Cum. Pie Chart command, cleared by the Pie Chart command and by the selection.
    bool cumulative_mode = false;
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
