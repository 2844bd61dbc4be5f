#pragma once

#include <functional>
#include <string>

/// A fresh directory under the temporary directory ($TMPDIR, else /tmp), removed with
/// everything in it (read-only parts included) when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    /// path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    /// Makes the directories of a relative path (like mkdir -p).
    void make_dirs(const std::string& relative) const;
    /// Writes a file of the given size (zero bytes), making its directories.
    void make_file(const std::string& relative, size_t size = 0) const;

  private:
    std::string path_;
};

/// While it lives, BRIMVIEW_DB names a scan database in a directory of its own, when nothing
/// in the test had set it before: the scans of a test never reach the user's own database,
/// and one that the tests' environment names is forgotten as the tests start.
class OwnScanDatabase {
  public:
    OwnScanDatabase();
    ~OwnScanDatabase();
    OwnScanDatabase(const OwnScanDatabase&) = delete;
    OwnScanDatabase& operator=(const OwnScanDatabase&) = delete;

  private:
    TempDir dir_;
    bool set_ = false;
};

/// Visits every entry below dir, never following a link, holding a bounded number of
/// descriptors however deep the tree goes. Each entry is visited with its parent's descriptor
/// and its name; a directory twice, before it is entered (leaving false, so that the visitor
/// may open it up) and after everything below it (leaving true, so that it may be removed).
void walk_below(const std::string& dir,
                const std::function<void(int parent_fd, const std::string& name, bool is_dir,
                                         bool leaving)>& visit);
