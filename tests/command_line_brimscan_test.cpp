// brimscan's command lines as a user and a script meet them: every command's help, the one-line
// report of a wrong command line, the exit statuses, "--", -q and the progress display.
#include "brimscan_run.h"
#include "fixture_texts.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An environment variable set for the object's life, restored after.
class SetVariable {
  public:
    // Keeps the name's pointer, not a copy, so the name must outlive the object; the callers pass
    // literals. The value may be a temporary, since setenv copies it.
    SetVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* was = std::getenv(name)) {
            was_ = was;
        }
        setenv(name, value.c_str(), 1);
    }
    // Two objects for one variable must end in the reverse order of their making, as nested scopes
    // and members do, or the older value would not be the last one restored.
    ~SetVariable() { was_ ? setenv(name_, was_->c_str(), 1) : unsetenv(name_); }
    // A copy would restore the variable a second time, perhaps over a value set since.
    SetVariable(const SetVariable&) = delete;
    SetVariable& operator=(const SetVariable&) = delete;

  private:
    const char* name_;
    // Empty when the variable was not set at all, which is not the same as set to an empty string.
    std::optional<std::string> was_;
};

// The commands that brimscan --help lists.
std::vector<std::string> listed_commands() {
    std::vector<std::string> commands;
    // Turns true at the "Commands:" heading; lines before it, indented or not, are passed over.
    bool on = false;
    for (const std::string& line : lines_of(brimscan({"--help"}).out)) {
        if (line == "Commands:") {
            on = true;
        } else if (on && line.starts_with("  ") && line.size() > 2 && line[2] != ' ') {
            // The name runs from column 2 to the next space, or to the line's end when there is
            // none.
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else if (on) {
            // The first line that is not two spaces and a name ends the list, and a more deeply
            // indented one does so too. Each command must therefore keep to one line of the help.
            break;
        }
    }
    return commands;
}

// The commands come from the program's own help, so a newly listed one must have an entry in the
// table before this passes.
TEST(CommandLine, EveryCommandHasHelpAndTellsAWrongOptionOrValueInOneLine) {
    // A bad value for each command that takes one, and the line that names it.
    const std::map<std::string, std::pair<std::vector<std::string>, std::string>> bad_values = {
        {"scan", {{"--threads", "abc", "C"}, "--threads: 'abc' is not a number"}},
        {"tree", {{"--width", "abc", "C"}, "--width: 'abc' is not a number"}},
        {"pie", {{"C", "--quiet=maybe"}, "--quiet"}},
        {"gauges", {{"--si=maybe"}, "--si"}},
        {"scans", {{"C", "--human=maybe"}, "--human"}},
        {"files", {{"--top", "0", "C"}, "--top: '0' is not from 1 up"}},
        {"export", {{"--format", "xml", "C"}, "--format: 'xml' is not one of csv, json, ncdu"}},
        {"import", {{"--drive", "A", "file"}, "--drive takes a drive letter from C to Z"}},
        {"diff", {{"--top", "-1", "C"}, "--top: '-1' is not from 0 up"}},
        {"push", {{"C", "--to"}, "--to needs a value (ADDRESS)"}},
        {"rescan", {{"--no-database=maybe", "C", "x"}, "--no-database"}},
        {"watch", {{"--format", "xml", "C"}, "--format: 'xml' is not one of text, json"}},
    };
    const std::vector<std::string> commands = listed_commands();
    // Fatal, since a different count means that table and help no longer match; a name missing
    // from the table would make at() throw below.
    ASSERT_EQ(commands.size(), bad_values.size());
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const ProgramRun help = brimscan({command, "--help"});
        EXPECT_EQ(help.exit_code, 0);
        // The space after the name makes sure it is the whole command and not the start of a
        // longer word.
        EXPECT_TRUE(help.out.starts_with("Usage: brimscan " + command + " ")) << help.out;
        EXPECT_NE(help.out.find("\nOptions:\n  -h, --help "), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("\nExit status: 0 done; 1 done, but"), std::string::npos);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(brimscan({command, "-h"}).out, help.out);
        // Help is help wherever it stands before "--", even after an unknown option.
        EXPECT_EQ(brimscan({command, "--frob", "-h"}).out, help.out);

        // The value is given with "=", and the message must name the option without it.
        const ProgramRun unknown = brimscan({command, "--frob=3"});
        EXPECT_EQ(unknown.exit_code, 2);
        EXPECT_EQ(unknown.err, "brimscan " + command + ": unknown option '--frob'\n");
        EXPECT_EQ(unknown.out, "");

        // A reference into the table, which lives to the end of the test.
        const auto& [args, named] = bad_values.at(command);
        std::vector<std::string> line{command};
        line.insert(line.end(), args.begin(), args.end());
        const ProgramRun bad = brimscan(line);
        EXPECT_EQ(bad.exit_code, 2);
        // Only the beginning is compared, because some entries name just the option and leave the
        // rest of the wording open.
        EXPECT_TRUE(bad.err.starts_with("brimscan " + command + ": " + named)) << bad.err;
        EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
        EXPECT_EQ(bad.out, "");
    }
    // With no command given, the message has no command name and points to the general help
    // instead.
    const ProgramRun top = brimscan({"--frob"});
    EXPECT_EQ(top.exit_code, 2);
    EXPECT_EQ(top.err, "brimscan: unknown option '--frob' (see brimscan --help)\n");
}

// One scan serves all the runs: 3000 bytes in one file, taking one block of 4096. Divided by 1024
// they read 2.9 KB and 4.0 KB, divided by 1000 they read 3.0 kB and 4.1 kB, so the output shows
// which option won.
TEST(CommandLine, OptionsTakeTheirValuesInEveryFormAndTheLastWins) {
    TempDir temp;
    temp.make_file("drive/a/f", 3000);
    const std::string drive = temp / "drive";
    const SetVariable db("BRIMVIEW_DB", temp / "scans.sqlite");
    // Keeps the tree file out of the scanned directory, where it would be one more file for
    // "files" to list; the expected output is a single line.
    const SetVariable on_drive("BRIMVIEW_TREE_ON_DRIVE", "0");
    const SetVariable cache("XDG_CACHE_HOME", temp / "cache");
    // Fatal, as every later run reads what this scan recorded.
    ASSERT_EQ(brimscan({"scan", "-q", drive}).exit_code, 0);
    const ProgramRun plain = brimscan({"files", drive});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(plain.out, "3000\t4096\t" + (drive + "/a/f") + "\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"files", "--si", "--human", drive},
          {"files", drive, "--human"},
          {"files", "--top=1", "--top", "5", "--human", drive}}) {
        const ProgramRun run = brimscan(args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, "2.9 KB\t4.0 KB\t" + (drive + "/a/f") + "\n") << args[1];
    }
    // The same two options as in the loop's first case, in the opposite order, so now --si wins.
    EXPECT_EQ(brimscan({"files", "--human", "--si", drive}).out,
              "3.0 kB\t4.1 kB\t" + (drive + "/a/f") + "\n");
}

// The directory really is called "-x" and is given as a bare relative name, so the program has
// only "--" to tell it from the option.
TEST(CommandLine, DoubleDashEndsTheOptions) {
    TempDir temp;
    temp.make_file("-x/f", 10);
    const std::string cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process. It is put back before the checks, and
    // before the temporary directory it points to is removed.
    std::filesystem::current_path(temp.path());
    SetVariable db("BRIMVIEW_DB", temp / "scans.sqlite");
    // -x is an option (stay on one file system), so the drive is missing.
    const ProgramRun option = brimscan({"scan", "-x"});
    const ProgramRun directory = brimscan({"scan", "-q", "--", "-x"});
    const ProgramRun listed = brimscan({"tree", "--width", "0", "--", "-x"});
    // After "--" even "--frob" is a plain argument: it is refused as one too many, not as an
    // unknown option.
    const ProgramRun after = brimscan({"scan", "--", "-x", "--frob"});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(option.exit_code, 2);
    EXPECT_EQ(option.err,
              "brimscan scan: give one drive letter or directory (see brimscan scan --help)\n");
    EXPECT_EQ(directory.exit_code, 0) << directory.err;
    EXPECT_EQ(directory.err, "");
    // BRIMVIEW_TREE_ON_DRIVE is not set here, so the tree file lies on the scanned directory
    // itself.
    EXPECT_TRUE(std::filesystem::exists(temp / "-x/BRIM/BRV32.TRE"));
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find("\\ (ROOT)"), std::string::npos) << listed.out;
    EXPECT_EQ(after.exit_code, 2);
    EXPECT_EQ(after.err, "brimscan scan: unexpected argument '--frob'\n");
}

// A directory that is the scan's root, a place for the database and the cache that the user
// the scan runs as (nobody, when the tests run as root) may write, and the arguments.
class ExitStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        // Lets another user pass through the temporary directory to reach the drive and own.
        chmod(temp.path().c_str(), 0755);
        temp.make_file("drive/a/f", 10);
        temp.make_dirs("own");
        // Only root can give files away. Any other user runs the scan as himself and owns the
        // directory already.
        if (geteuid() == 0) {
            chown(own.c_str(), 65534, 65534);
        }
    }

    // The variables hold just for this one run and are restored on return. The last argument makes
    // a run started by root go on as nobody; without it the permission checks would not apply.
    ProgramRun scan_as_user(const std::vector<std::string>& args) {
        const SetVariable db("BRIMVIEW_DB", own + "/scans.sqlite");
        const SetVariable cache("XDG_CACHE_HOME", own + "/cache");
        const SetVariable on_drive("BRIMVIEW_TREE_ON_DRIVE", "0");
        return brimscan(args, "", false, nullptr, true);
    }

    TempDir temp;
    // Built from temp, so temp has to be declared first.
    const std::string drive = temp / "drive";
    const std::string own = temp / "own";
};

TEST_F(ExitStatus, ARootThatCannotBeListedIsAnErrorAndNothingIsRecorded) {
    // Mode 0 shuts out the owner as well, so this works whether or not the tests run as root.
    chmod(drive.c_str(), 0);
    // tree and pie scan a drive that has no tree file.
    for (const char* command : {"scan", "tree", "pie"}) {
        const ProgramRun run = scan_as_user({command, drive});
        EXPECT_EQ(run.exit_code, 4) << command;
        EXPECT_EQ(run.err, "brimscan " + std::string(command) + ": cannot read " + drive +
                               ": Permission denied\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(own + "/scans.sqlite"));
        // The iterator throws on a missing directory, and the cache need not have been made.
        if (std::filesystem::exists(own + "/cache")) {
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(own + "/cache")) {
                // Empty directories may remain; a file would mean that a failed scan left a result
                // behind.
                EXPECT_FALSE(entry.is_regular_file()) << entry.path();
            }
        }
    }
    // Without its permissions back, the drive could not be listed and removed by an ordinary user.
    // The checks above are all non-fatal, so this line is reached.
    chmod(drive.c_str(), 0755);
}

// The cases share one drive and one database and run in order: the first records a scan, so the
// later request for scan 99 finds a database that lacks that number. Status 2 is a wrong command
// line, 3 something named that is not there.
TEST_F(ExitStatus, EachKindOfFailureHasItsStatus) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"scan", drive}, 0, ""},
        {{"scan", "--bogus", drive}, 2, "brimscan scan: unknown option '--bogus'\n"},
        {{"scan", temp / "missing"},
         3,
         "brimscan scan: " + (temp / "missing") + ": no such directory\n"},
        {{"files", "--scan", "99", drive},
         3,
         "brimscan files: drive C: has no complete scan 99 in " + own + "/scans.sqlite\n"},
        {{"scan", "-X", temp / "missing", drive},
         3,
         "brimscan scan: --exclude-from " + (temp / "missing") + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = scan_as_user(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.args[1] << ": " << run.err;
        // Compared whole, so a success must also be silent.
        EXPECT_EQ(run.err, c.err);
    }
}

// A drive whose deepest directories lie beyond the 66 characters of a tree file's path: the
// database holds them, the tree file does not.
class DeepDrive : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string path = "deep";
        // "deep" and nine times 8 characters give a path of 76; the eighth level, at 68, is the
        // first one past the limit.
        for (int level = 0; level < 9; ++level) {
            path += "/level" + std::to_string(level) + "x";
        }
        temp.make_file("drive/" + path + "/f", 5);
        temp.make_file("drive/near/f", 5);
    }

    // The directories of the drive's newest scan, as its export lists them.
    size_t recorded_directories() {
        // One line is the heading of the columns.
        return lines_of(brimscan({"export", "--format", "csv", drive}).out).size() - 1;
    }

    TempDir temp;
    const std::string drive = temp / "drive";
    // Declared last, so the variable is restored before the temporary directory goes.
    const SetVariable db{"BRIMVIEW_DB", temp / "scans.sqlite"};
};

TEST_F(DeepDrive, TheProgressCountsWhatTheDatabaseRecords) {
    const SetVariable term("TERM", "xterm");
    // The third argument gives the program a terminal for its error output, without which it shows
    // no progress.
    const ProgramRun run = brimscan({"scan", drive}, "", true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const size_t directories = recorded_directories();
    // The root, near, deep and its 9 levels, BRIM.
    EXPECT_EQ(directories, 13u);
    // 13 * 157 is 2,041 bytes; the tree file stays below that because it leaves out directories
    // that the count includes.
    EXPECT_LT(std::filesystem::file_size(drive + "/BRIM/BRV32.TRE"), directories * 157);
    // The carriage return and the erase sequence replace the progress line with the final one. The
    // text stops at "0:0" so that the scan's exact time does not matter.
    EXPECT_NE(run.err.find("\r\033[KScanned 13 directories in 0:0"), std::string::npos)
        << ::testing::PrintToString(run.err);
    EXPECT_NE(run.err.find("Calculating Sizes... 13 directories"), std::string::npos) << run.err;
}

TEST_F(DeepDrive, ProgressOnlyOnATerminalAndPlainOnADumbOne) {
    {
        // The block ends the setting before the runs below.
        const SetVariable term("TERM", "dumb");
        const ProgramRun dumb = brimscan({"scan", drive}, "", true);
        ASSERT_EQ(dumb.exit_code, 0) << dumb.err;
        EXPECT_NE(dumb.err.find("\rScanned 13 directories in 0:0"), std::string::npos) << dumb.err;
        // A dumb terminal gets the carriage return alone, with no escape sequence.
        EXPECT_EQ(dumb.err.find('\033'), std::string::npos) << dumb.err;
    }
    const ProgramRun piped = brimscan({"scan", drive});
    EXPECT_EQ(piped.exit_code, 0);
    EXPECT_EQ(piped.err, "");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scan", "-q", drive}, {"tree", "--quiet", "C"}}) {
        // The second argument maps the letter C to the drive, which the tree command needs. Both
        // runs have a terminal, so their silence comes from the option alone.
        const ProgramRun quiet = brimscan(args, "C=" + drive, true);
        EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
        EXPECT_EQ(quiet.err, "") << args[0];
    }
}

TEST_F(DeepDrive, QuietStillTellsTheProblems) {
    // Their owner may not read them either; root reads anything, so the scan runs as nobody.
    if (geteuid() == 0) {
        chmod(temp.path().c_str(), 0755);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(drive)) {
            // The scan writes its tree file on the drive, so nobody must own the directories.
            // lchown changes a link itself and not what it points to.
            lchown(entry.path().c_str(), 65534, 65534);
        }
        // The iterator lists what is inside the drive but not the drive itself.
        lchown(drive.c_str(), 65534, 65534);
    }
    // Done after the change of owner, so the new owner is the one shut out.
    chmod((drive + "/near").c_str(), 0);
    const ProgramRun run =
        brimscan({"scan", "-q", "--no-database", drive}, "", true, nullptr, true);
    // Restored before the checks, so the directory can be removed whatever they find.
    chmod((drive + "/near").c_str(), 0755);
    // The scan was finished with a directory missing from it, which is status 1 and not a failure.
    EXPECT_EQ(run.exit_code, 1);
    // On a terminal each newline arrives as "\r\n", unlike in the piped runs.
    EXPECT_EQ(run.err, "brimscan: 1 directory could not be read (counted as empty):\r\n  " + drive +
                           "/near\r\n");
}

} // namespace
