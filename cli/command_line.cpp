/*
 * Defines, parses and explains the command line of one subcommand on top of CLI11. The add_
 * helpers bind options to values the command owns; run_command parses into them, turns a CLI11
 * error into one line, and calls the command's function only when nothing was wrong. Help text is
 * composed here from the option definitions, not by CLI11. Help and error texts both read an
 * option's type name, and an empty one marks a flag, so an option that takes a value must be given
 * one.
 */
#include "cli/command_line.h"

#include "cli/exit_status.h"
#include "cli/terminal_text.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>

namespace {

constexpr size_t help_columns = 79;
constexpr size_t option_column = 26;

// The messages of required arguments that are missing, by the argument's name.
std::map<std::string, std::string>& missing_messages() {
    // Filled by add_argument and read by parse_error_text. The map outlives a single command, and
    // a later definition of the same word replaces the earlier message.
    static std::map<std::string, std::string> messages;
    return messages;
}

// The text wrapped at help_columns, every line after the first indented by indent, the first
// starting at column first.
std::string wrapped(const std::string& text, size_t indent, size_t first = 0) {
    std::string out;
    size_t column = first;
    size_t at = 0;
    bool line_empty = true;
    while (at < text.size()) {
        const size_t end = text.find(' ', at);
        const std::string word = text.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (word.empty()) {
            continue;
        }
        // The 1 is the space before the word: at column 70 a word of 8 characters ends at 79 and
        // fits, one of 9 starts a new line. A word too long for any line is put on its own line
        // whole, because an empty line is never broken.
        if (!line_empty && column + 1 + word.size() > help_columns) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        line_empty = false;
    }
    return out;
}

// CLI11 gives flags no type name, while the helpers below set one on every option that takes a
// value.
bool is_flag(const CLI::Option* option) {
    return option->get_type_name().empty();
}

// get_name gives the long name when there is one, so the option defined as "-h,--help" is found by
// "--help".
bool is_help(const CLI::Option* option) {
    return option->get_name() == "--help";
}

// "[--threads N]", "--format csv|json|ncdu", "[--exclude PATTERN]...", "DRIVE|DIRECTORY".
std::string usage_item(const CLI::Option* option) {
    // An argument is shown by its type name, because its CLI11 name may be a shortened word (see
    // add_argument).
    if (!option->nonpositional()) {
        return option->get_type_name();
    }
    std::string item = option->get_name();
    if (!is_flag(option)) {
        item += ' ' + option->get_type_name();
    }
    if (!option->get_required()) {
        item = '[' + item + ']';
    }
    // Added after the brackets, since the whole item may be repeated, not just its value.
    if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll) {
        item += "...";
    }
    return item;
}

std::string usage_line(const std::string& name, const CLI::App& app) {
    std::string items;
    std::string arguments;
    for (const CLI::Option* option : app.get_options()) {
        if (is_help(option)) {
            continue;
        }
        // Options and arguments are gathered apart so that the arguments come last, whatever order
        // they were defined in.
        std::string& to = option->nonpositional() ? items : arguments;
        to += (to.empty() ? "" : " ") + usage_item(option);
    }
    const std::string start = "Usage: brimscan " + name + " ";
    // Without arguments the line ends in a space, which the loop below skips as a separator
    // without making an item of it.
    std::string line = items.empty() ? arguments : items + " " + arguments;
    // Items are not split: "[--threads N]" stays on one line.
    std::string out = start;
    size_t column = start.size();
    bool first = true;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = at;
        int depth = 0;
        // A space ends an item only outside brackets. In "[--exclude PATTERN]..." the depth is
        // back at 0 after the bracket, and the dots still belong to the item because no space
        // comes before them.
        while (end < line.size() && (line[end] != ' ' || depth > 0)) {
            depth += line[end] == '[' ? 1 : line[end] == ']' ? -1 : 0;
            ++end;
        }
        const std::string item = line.substr(at, end - at);
        at = end + 1;
        if (!first && column + 1 + item.size() > help_columns) {
            // Further lines start below the first item: for "scan" the start is 21 characters
            // long, so they are indented by 21.
            out += '\n' + std::string(start.size(), ' ');
            column = start.size();
            first = true;
        }
        if (!first) {
            out += ' ';
            ++column;
        }
        out += item;
        column += item.size();
        first = false;
    }
    return out + '\n';
}

// A line for each option (positional false) or each argument (true), with its help.
std::string option_lines(const CLI::App& app, bool positional) {
    std::string out;
    for (const CLI::Option* option : app.get_options()) {
        if (option->nonpositional() == positional) {
            continue;
        }
        std::string names;
        if (!option->nonpositional()) {
            names = option->get_type_name();
        } else {
            for (const std::string& name : option->get_snames()) {
                names += (names.empty() ? "-" : ", -") + name;
            }
            for (const std::string& name : option->get_lnames()) {
                names += (names.empty() ? "--" : ", --") + name;
            }
            if (!is_flag(option)) {
                names += ' ' + option->get_type_name();
            }
        }
        std::string line = "  " + names;
        // Keeps at least two spaces between names and help. With the indent of 2, names of up to
        // 22 characters share the line with their help (24 + 2 = 26); from 23 on the help starts
        // on the next line, at the same column.
        if (line.size() + 2 > option_column) {
            line += '\n' + std::string(option_column, ' ');
        } else {
            line.resize(option_column, ' ');
        }
        out += line + wrapped(option->get_description(), option_column, option_column) + '\n';
    }
    return out;
}

// The description brings its own final newline, so the one added before "Options:" leaves a blank
// line. The heading for arguments is left out when the command has none.
std::string help_text(const CliCommand& command, const CLI::App& app) {
    const std::string arguments = option_lines(app, true);
    return usage_line(command.name, app) + "\n" + command.description + "\nOptions:\n" +
           option_lines(app, false) + (arguments.empty() ? "" : "\nArguments:\n" + arguments) +
           "\n" + wrapped(exit_status_summary, 0) + '\n';
}

void prepare(CLI::App& app) {
    app.set_help_flag("-h,--help", "print this help and do nothing else");
    // Words that CLI11 cannot place are kept in app.remaining() instead of raising its own error,
    // and run_command reports them in its own words.
    app.allow_extras();
    // CLI11 copies these defaults into an option when it is created, so this has to come before
    // the command's define. With it, "--threads 2 --threads 4" means 4 and is not an error.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// The option's name in a message: "--frob" of "--frob=3".
std::string option_word(const std::string& arg) {
    // Without an equals sign the position is npos and the whole word is kept, as is any word with
    // a single dash.
    const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    return terminal_safe(arg.substr(0, equals));
}

// Returns the status, so that a caller can report and leave in one statement.
int usage_error(const CliCommand& command, const std::string& message) {
    std::cerr << "brimscan " << command.name << ": " << message << '\n';
    return exit_status::usage;
}

// The one line of a CLI11 error: the option's name and what is wrong with its value.
std::string parse_error_text(const CliCommand& command, const CLI::App& app,
                             const CLI::ParseError& error) {
    const std::string what = error.what();
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        // The names are cut out of CLI11's message texts here and below, so this function depends
        // on their wording: "DRIVE is required" gives "DRIVE". A change of wording in the library
        // would show up as odd messages, not as a failed build.
        const std::string name = what.substr(0, what.find(" is required"));
        const auto missing = missing_messages().find(name);
        // Arguments from add_argument have a sentence of their own. A required option has none and
        // is told by its type, as in "give --format csv|json|ncdu".
        if (missing != missing_messages().end()) {
            return missing->second + " (see brimscan " + command.name + " --help)";
        }
        const CLI::Option* option = app.get_option_no_throw(name);
        return "give " + name + (option != nullptr ? " " + option->get_type_name() : "") +
               " (see brimscan " + command.name + " --help)";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // The option's name stands before the first colon. A message without one falls through to
        // the general case at the end.
        const size_t colon = what.find(": ");
        if (colon != std::string::npos) {
            const std::string name = what.substr(0, colon);
            const CLI::Option* option = app.get_option_no_throw(name);
            if (option != nullptr && is_flag(option)) {
                return name + " takes no value";
            }
            return name + " needs a value" +
                   (option != nullptr ? " (" + option->get_type_name() + ")" : "");
        }
    }
    const std::string unconverted = "Could not convert: ";
    if (what.starts_with(unconverted)) {
        // The length is the distance from the prefix to " = ": in "Could not convert: --quiet =
        // abc" the prefix takes 19 characters and " = " is at 26, which leaves the 7 of "--quiet".
        const std::string name =
            what.substr(unconverted.size(), what.find(" = ") - unconverted.size());
        const CLI::Option* option = app.get_option_no_throw(name);
        if (option != nullptr && is_flag(option)) {
            return terminal_safe(name) + " takes no value";
        }
    }
    // Messages of the checks in add_number and add_choice end up here, as they are already worded
    // for the user.
    return terminal_safe(what);
}

} // namespace

const char* const exit_status_summary =
    "Exit status: 0 done; 1 done, but some directories could not be read; 2 a wrong command "
    "line; 3 not found (a directory, drive, file or scan); 4 permission denied; 5 an I/O or "
    "database error (also output that cannot be written); 6 out of memory or open files.";

int run_command(const CliCommand& command, const std::vector<std::string>& args) {
    CLI::App app("", std::string("brimscan ") + command.name);
    prepare(app);
    // The function owns the values that the options write to, so it must be kept until parsing is
    // done, even on the paths that never call it.
    const CommandRun run = command.define(app);
    // Looked for before parsing, so that help is given even when a required argument is missing.
    // After "--" the same words are plain arguments and do not ask for help.
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::cout << help_text(command, app);
            return exit_status::done;
        }
    }
    // CLI11 takes its vector of arguments in reverse order, consuming it from the back.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    std::string failure;
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // Kept rather than reported at once, because the leftover words below may hold a better
        // explanation: "--frob" without the required DRIVE is told as an unknown option, not as a
        // missing argument.
        failure = parse_error_text(command, app, error);
    }
    // An unknown option is told before what it may have left missing.
    bool after_options = false;
    for (const std::string& arg : app.remaining()) {
        // CLI11 leaves the "--" itself among the remaining words. The first one only marks the end
        // of the options; a second one counts as an argument.
        if (arg == "--" && !after_options) {
            after_options = true;
            continue;
        }
        // A lone "-" is an argument, not an option, hence the check of the size.
        if (!after_options && arg.size() > 1 && arg[0] == '-') {
            return usage_error(command, "unknown option '" + option_word(arg) + "'");
        }
        // When parsing failed too, an extra argument is passed over, and the loop goes on looking
        // for an unknown option before the failure is told.
        if (failure.empty()) {
            return usage_error(command, "unexpected argument '" + terminal_safe(arg) + "'");
        }
    }
    if (!failure.empty()) {
        return usage_error(command, failure);
    }
    return run();
}

std::string command_help(const CliCommand& command) {
    CLI::App app("", std::string("brimscan ") + command.name);
    prepare(app);
    // The returned function is dropped together with the values it owns. Nothing is parsed here,
    // so the options never write to them; the help reads only their definitions.
    command.define(app);
    return help_text(command, app);
}

CLI::Option* add_argument(CLI::App& app, const std::string& name, std::string& value,
                          const std::string& missing, const std::string& help) {
    // CLI11 names an argument by a word; the usage line shows its type name.
    std::string word;
    // "DRIVE|DIRECTORY" becomes "DRIVE", and a name such as "SCAN-FILE" would become "SCANXFILE".
    // Arguments of one command need names that still differ after this.
    for (char c : name) {
        if (c == '|') {
            break;
        }
        word += c == '-' ? 'X' : c;
    }
    // Stored under the shortened word because that is the name CLI11 puts in its error, where
    // parse_error_text looks it up.
    missing_messages()[word] = missing;
    return app.add_option(word, value, help)->required()->type_name(name);
}

CLI::Option* add_drive_argument(CLI::App& app, std::string& drive) {
    return add_argument(app, "DRIVE|DIRECTORY", drive, "give one drive letter or directory",
                        "a letter of the drive map (\"D\" or \"D:\") or a directory, scanned as "
                        "drive C:");
}

CLI::Option* add_number(CLI::App& app, const std::string& names, int64_t& value, int64_t least,
                        const std::string& help, int64_t most, const std::string& value_name) {
    const auto check = [least, most](const std::string& text) -> std::string {
        // Allows one leading minus and then digits alone, so "+5", " 5" and "10k", which strtoll
        // would read at least in part, are refused. A bare "-" needs its own test, since the
        // search from position 1 finds nothing wrong in it.
        const bool digits =
            !text.empty() &&
            text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string::npos &&
            text != "-";
        if (!digits) {
            return "'" + terminal_safe(text) + "' is not a number";
        }
        // strtoll sets errno when the number does not fit in a long long but does not clear it on
        // success, so an old value would make a good number look out of range.
        errno = 0;
        const long long number = std::strtoll(text.c_str(), nullptr, 10);
        if (errno != 0 || number < least || number > most) {
            // The text is printed as it stands, since by now it can hold only digits and a minus.
            // With least 1 and no upper limit, 0 gives "'0' is not from 1 up".
            return "'" + text + "' is not from " + std::to_string(least) +
                   (most == std::numeric_limits<int64_t>::max() ? " up"
                                                                : " to " + std::to_string(most));
        }
        return {};
    };
    // CLI11 runs the check before the callback, so the second conversion only sees numbers in
    // range. When the option is not given, value keeps what the caller put there. The check has an
    // empty description because CLI11 would append one to the type name shown in help and
    // messages.
    return app
        .add_option_function<std::string>(
            names,
            [&value](const std::string& text) { value = std::strtoll(text.c_str(), nullptr, 10); },
            help)
        ->check(CLI::Validator(check, ""))
        ->type_name(value_name);
}

CLI::Option* add_choice(CLI::App& app, const std::string& names, std::string& value,
                        std::initializer_list<const char*> choices, const std::string& help) {
    std::vector<std::string> allowed(choices.begin(), choices.end());
    std::string listed;
    std::string type_name;
    for (const std::string& choice : allowed) {
        listed += (listed.empty() ? "" : ", ") + choice;
        type_name += (type_name.empty() ? "" : "|") + choice;
    }
    // Holds copies of the lists, because CLI11 calls it during parsing, long after add_choice has
    // returned. The comparison is exact, so letter case counts.
    const auto check = [allowed, listed](const std::string& text) -> std::string {
        for (const std::string& choice : allowed) {
            if (text == choice) {
                return {};
            }
        }
        return "'" + terminal_safe(text) + "' is not one of " + listed;
    };
    return app.add_option(names, value, help)
        ->check(CLI::Validator(check, ""))
        ->type_name(type_name);
}

CLI::Option* add_text(CLI::App& app, const std::string& names, std::string& value,
                      const std::string& value_name, const std::string& help) {
    return app.add_option(names, value, help)->type_name(value_name);
}

CLI::Option* add_text(CLI::App& app, const std::string& names, std::optional<std::string>& value,
                      const std::string& value_name, const std::string& help) {
    // The callback runs only when the option is given, so an absent option leaves the optional as
    // the caller set it.
    return app
        .add_option_function<std::string>(
            names, [&value](const std::string& text) { value = text; }, help)
        ->type_name(value_name);
}

CLI::Option* add_values(CLI::App& app, const std::string& names, std::vector<std::string>& values,
                        const std::string& value_name, const std::string& help) {
    // By default a CLI11 vector option also takes the words that follow its first value, and would
    // swallow the command's arguments. Here each use takes one value and the option is repeated
    // for more; TakeAll replaces the TakeLast set in prepare, which would keep just one.
    return app.add_option(names, values, help)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name(value_name);
}

// Without trigger_on_parse CLI11 would run the callbacks after parsing, in the order of
// definition, and --si would win even in "--si --human". With neither flag, units stays as the
// caller set it.
void add_size_units(CLI::App& app, SizeUnits& units) {
    // Taken as they are parsed, so that the last of the two wins.
    app.add_flag_callback(
           "--human", [&units] { units = SizeUnits::binary; },
           "sizes in 1,024-based units with one decimal (\"1.5 KB\", \"23.4 MB\"; below 1 KB "
           "in bytes, \"512 B\")")
        ->trigger_on_parse();
    app.add_flag_callback(
           "--si", [&units] { units = SizeUnits::si; },
           "sizes in 1,000-based units (\"1.5 kB\", \"24.5 MB\"); the last of --human and --si "
           "wins; without either every byte is written, with commas")
        ->trigger_on_parse();
}

CLI::Option* add_quiet(CLI::App& app, bool& quiet) {
    return app.add_flag("-q,--quiet", quiet,
                        "no progress and no summary on standard error; errors are still told");
}
