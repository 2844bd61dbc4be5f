/*
 * Holds the one state object, built on first use.
 */
#include "shell/shared_state.h"

#include "platform/drives.h"

SharedState& shared_state() {
    static SharedState state;
    return state;
}

void start_shared_state() {
    SharedState& state = shared_state();
    state = SharedState{};
    state.startup_directory = startup_directory();
    // An empty directory leaves the letter empty, which drive() reads as 'C'.
    state.current_drive_letter = state.startup_directory.substr(0, 1);
}
