#pragma once

#include <cstdint>
#include <sys/types.h>

/// When a process of this machine began: field 22 of /proc/<pid>/stat, in clock ticks since
/// the machine booted. A process id names one process at a time only: once that process has
/// ended the system gives the id to another, which began later. So a process id together with
/// its start time names one process for as long as the machine runs.
///
/// 0 with the start time in ticks; ESRCH when no process has that id; another errno when it
/// cannot be told (no /proc, a process the system hides from this user).
int process_start_time(pid_t pid, uint64_t& ticks);

/// A tag of the place where process ids and start times mean what they mean to this process:
/// this boot of this machine, in this process's pid namespace. Two processes with the same tag
/// may judge each other's process ids; a process id written under another tag (another boot,
/// another machine sharing a directory, another container) tells nothing here. Computed once;
/// 0 is a tag like any other.
uint32_t process_space_tag();
