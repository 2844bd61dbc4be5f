#pragma once

/// Registers the program's dialog resources with the framework: "USEROPTS" (the drive
/// selection dialog), "WAITMSG" (the wait dialog shown during a scan) and "ABOUT3" (the About
/// box). Calling it again registers them again, unchanged.
void register_dialog_resources();

/// Control ids that the program reaches inside its dialogs.
constexpr int drive_list_id = 113;      ///< USEROPTS: the owner-drawn drive list
constexpr int wait_progress_id = 2099;  ///< WAITMSG: the scan's progress text
constexpr int wait_count_id = 2100;     ///< WAITMSG: the directories done
constexpr int wait_time_left_id = 2101; ///< WAITMSG: the time left, from the last scan
constexpr int about_version_id = 1201;  ///< ABOUT3: the version line
constexpr int about_release_id = 1202;  ///< ABOUT3: "Release " and brim_version, below it
