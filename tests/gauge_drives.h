#pragma once

#include <cstdint>
#include <map>
#include <string>

/// Drives whose free and total bytes the test decides: each letter is mapped to a made-up
/// root and the platform's disk space query answers from the table below. The drive map and
/// the query are put back when the object goes.
class GaugeDrives {
  public:
    GaugeDrives();
    ~GaugeDrives();
    GaugeDrives(const GaugeDrives&) = delete;
    GaugeDrives& operator=(const GaugeDrives&) = delete;

    /// Maps the drive (or changes what it reports).
    void set(char letter, int64_t free_bytes, int64_t total_bytes);
    /// The drive stays mapped but can no longer be read: its queries give −1.
    void remove(char letter);
    /// Drives C, D, E, ... up to count drives, each total bytes, free_percent of it free.
    void set_first(int count, int64_t total_bytes, double free_percent);

  private:
    void apply();
    struct Space {
        int64_t free_bytes;
        int64_t total_bytes;
        bool readable;
    };
    std::map<char, Space> drives_;
};
