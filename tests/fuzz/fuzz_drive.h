#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Drive C of a fuzz target: a temporary directory made on first use (and removed at exit),
/// mapped as C and made the current drive letter. Each input is written as the drive's tree
/// file C:\BRIM\BRV32.TRE, replacing the last one, so that the readers find it where they look.
class FuzzDrive {
  public:
    static FuzzDrive& get();

    /// Writes the bytes as the tree file.
    void write_tree_file(const uint8_t* data, size_t size);
    /// The native path of the tree file.
    const std::string& tree_file() const { return tree_file_; }
    char letter() const { return 'C'; }

  private:
    FuzzDrive();
    std::string root_;
    std::string tree_file_;
};

/// Makes a Qt application on the offscreen platform, once, for targets that draw.
void ensure_gui_application();
