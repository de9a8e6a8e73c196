/*
 * Turns the program's arguments into an Options value or a one-line error, and builds the help and
 * version texts. One table drives both parsing and help: ParseCommandLine looks each word up
 * there, gathers as many values as the row allows and hands them to the row's function, which
 * checks and stores them. Parsing stops at the first error, with whatever was stored before it
 * still in the result. Options may come in either order, so conflicting ones check each other as
 * they are stored, and a rule that needs the whole line waits until the loop has ended.
 */
#include "platform/sdl/command_line.h"

#include <SDL.h>

#include <cctype>
#include <charconv>
#include <vector>

#include "net/wire/join_code.h"
#include "zelko_build.h"

namespace platform::sdl {

namespace {

// One option of the command line. `apply` stores it in the options and
// returns what is wrong with its values, or an empty string.
struct OptionRow {
    std::string_view name;        // the long form, "--window"
    char shortName;               // 0 when there is none
    std::string_view valueNames;  // how --help shows its values
    int requiredValues;           // values that must follow it
    int optionalValues;           // values that may follow, unless they start with '-'
    std::string_view help;
    // ParseCommandLine guarantees at least requiredValues entries and at most optionalValues more,
    // so a row with a required value may read values[0] unchecked. The views point into the
    // arguments; what must last is copied into the options.
    std::string (*apply)(Options&, std::span<const std::string_view> values);
};

// Declared ahead because the --host row in the table calls it; the definition follows the table.
bool ParseNumber(std::string_view digits, int& out);

std::string SizeText(WindowSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// A network session takes its keys from the machines; a replay from the
// recording alone.
std::string NetworkConflicts(const Options& o) {
    // Callers store their own option first and then ask, so the later of two clashing options
    // finds the earlier one already set: "--host --join ..." is refused in the --join row, the
    // reverse order in the --host row. --record is not in these rules and may go with a network
    // session.
    if (o.hostPort && o.join) return "--host and --join cannot be used together";
    if (o.watch && (o.hostPort || o.join)) return "--watch cannot be used with --host or --join";
    if ((o.hostPort || o.join || o.watch) && !o.replay.empty()) return "--replay cannot be used in a network session";
    return {};
}

// --join and --watch: "HOST[:PORT]" and a join code.
std::string ReadTarget(std::string_view option, std::span<const std::string_view> values,
                       std::optional<JoinTarget>& out) {
    auto target = ParseJoinAddress(values[0]);
    if (!target)
        return std::string(option) + ": '" + std::string(values[0]) +
               "' is not HOST or HOST:PORT, for example 192.168.1.20:7070";
    if (!net::JoinCode::Parse(values[1]))
        return std::string(option) + ": '" + std::string(values[1]) + "' is not a join code, for example K7QZ-M2XA";
    // Both values have passed by now; `out` is written only here, so a refused address or code
    // leaves it as it was.
    target->code = values[1];
    out = std::move(target);
    return {};
}

// The order of the rows is the order in which --help lists them. The lambdas capture nothing,
// which is what lets them convert to the plain function pointer in `apply`.
constexpr OptionRow kOptions[] = {
    {"--help", 'h', "", 0, 0, "show this help and exit",
     [](Options& o, std::span<const std::string_view>) {
         o.help = true;
         return std::string();
     }},
    {"--version", 0, "", 0, 0, "show the version and the build, and exit",
     [](Options& o, std::span<const std::string_view>) {
         o.version = true;
         return std::string();
     }},
    {"--fullscreen", 0, "", 0, 0, "start in full screen (Alt+Enter switches back)",
     [](Options& o, std::span<const std::string_view>) {
         o.fullscreen = true;
         return std::string();
     }},
    {"--window", 0, "WIDTHxHEIGHT", 1, 0, "open a window of this size in pixels, 320x240 to 7680x4320",
     [](Options& o, std::span<const std::string_view> values) {
         auto size = ParseWindowSize(values[0]);
         if (!size) return "--window: '" + std::string(values[0]) + "' is not WIDTHxHEIGHT, for example 1280x960";
         // ParseWindowSize checks only the form, so "0x0" gets this far; the range is enforced
         // here, with both limits included.
         if (size->width < kSmallestWindow.width || size->height < kSmallestWindow.height ||
             size->width > kLargestWindow.width || size->height > kLargestWindow.height)
             return "--window: " + std::string(values[0]) + " is outside " + SizeText(kSmallestWindow) + " to " +
                    SizeText(kLargestWindow);
         o.window = size;
         return std::string();
     }},
    {"--record", 0, "FILE", 1, 0, "play, and write a recording of the game to FILE",
     [](Options& o, std::span<const std::string_view> values) {
         // The std::string is spelled out because every return of a lambda without a declared
         // return type must deduce the same type.
         if (values[0].empty()) return std::string("--record: the file name is empty");
         if (!o.replay.empty()) return std::string("--record and --replay cannot be used together");
         o.record = values[0];
         return std::string();
     }},
    {"--record-overwrite", 0, "", 0, 0, "let --record replace an existing regular file",
     [](Options& o, std::span<const std::string_view>) {
         o.recordOverwrite = true;
         return std::string();
     }},
    {"--replay", 0, "FILE", 1, 0, "show a recorded game at its pace (Esc stops it)",
     [](Options& o, std::span<const std::string_view> values) {
         if (values[0].empty()) return std::string("--replay: the file name is empty");
         if (!o.record.empty()) return std::string("--record and --replay cannot be used together");
         o.replay = values[0];
         return NetworkConflicts(o);
     }},
    {"--host", 0, "[PORT]", 0, 1, "play with other machines: open a network session (port 7070 unless given)",
     [](Options& o, std::span<const std::string_view> values) {
         int port = kDefaultNetworkPort;
         // With no value the default port stands. "--host=" does pass a value, an empty one, which
         // ParseNumber refuses.
         if (!values.empty() && (!ParseNumber(values[0], port) || port < 1 || port > 65535))
             return "--host: '" + std::string(values[0]) + "' is not a port from 1 to 65535";
         o.hostPort = static_cast<uint16_t>(port);
         return NetworkConflicts(o);
     }},
    {"--join", 0, "HOST[:PORT] CODE", 2, 0, "play in the network session of HOST, with its join code",
     [](Options& o, std::span<const std::string_view> values) {
         const std::string error = ReadTarget("--join", values, o.join);
         return error.empty() ? NetworkConflicts(o) : error;
     }},
    {"--watch", 0, "HOST[:PORT] CODE", 2, 0, "watch the network session of HOST, with its join code, at any time",
     [](Options& o, std::span<const std::string_view> values) {
         const std::string error = ReadTarget("--watch", values, o.watch);
         return error.empty() ? NetworkConflicts(o) : error;
     }},
};

const OptionRow* FindOption(std::string_view word) {
    for (const auto& row : kOptions) {
        if (word == row.name) return &row;
        // The short form must be the whole word: "-h" matches, "-hx" does not. The test of
        // shortName first keeps rows without one out.
        if (row.shortName && word.size() == 2 && word[0] == '-' && word[1] == row.shortName) return &row;
    }
    return nullptr;
}

// Whatever is in an argument, the error line stays one line.
std::string Printable(std::string_view text) {
    std::string out;
    // Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable; the cast keeps them from
    // counting as negative where char is signed.
    for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

bool ParseNumber(std::string_view digits, int& out) {
    // Nine digits give at most 999999999, which fits a 32-bit int, so the conversion below cannot
    // overflow. On failure `out` keeps its value.
    if (digits.empty() || digits.size() > 9) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return true;
}

}  // namespace

std::optional<JoinTarget> ParseJoinAddress(std::string_view text) {
    JoinTarget target;
    int port = kDefaultNetworkPort;
    const auto colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        // A colon promises a port, so "HOST:" is refused instead of falling back to the default.
        if (!ParseNumber(text.substr(colon + 1), port) || port < 1 || port > 65535) return std::nullopt;
        text = text.substr(0, colon);
    }
    // A name or a dotted address: no room for a second colon or blanks.
    if (text.empty() || text.size() > 253) return std::nullopt;
    // The split was at the last colon, so "a:b:80" leaves "a:b" here and its remaining colon is
    // refused.
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return std::nullopt;
    target.host = text;
    target.port = static_cast<uint16_t>(port);
    return target;
}

std::optional<WindowSize> ParseWindowSize(std::string_view text) {
    // Splitting at the first x is enough: "1x2x3" leaves "2x3" as the height, which ParseNumber
    // refuses.
    auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    WindowSize size;
    if (!ParseNumber(text.substr(0, x), size.width) || !ParseNumber(text.substr(x + 1), size.height))
        return std::nullopt;
    return size;
}

ParsedCommandLine ParseCommandLine(std::span<const char* const> args) {
    ParsedCommandLine result;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view word = args[i];
        // "--window=1280x960" is the same as "--window 1280x960".
        std::optional<std::string_view> attached;
        // Only the first '=' splits, so "--record=a=b" names the file "a=b". Words with a single
        // dash are never split.
        if (auto eq = word.find('='); word.starts_with("--") && eq != std::string_view::npos) {
            attached = word.substr(eq + 1);
            word = word.substr(0, eq);
        }
        const OptionRow* row = FindOption(word);
        if (!row) {
            result.error = word.starts_with("-") ? "unknown option '" + Printable(word) + "'"
                                                 : "unexpected argument '" + Printable(word) + "'";
            return result;
        }
        std::vector<std::string_view> values;
        if (attached) {
            if (row->requiredValues + row->optionalValues == 0) {
                result.error = "option '" + std::string(row->name) + "' takes no value";
                return result;
            }
            values.push_back(*attached);
        }
        // An attached value counts as the first, so "--join=HOST CODE" works too. Required values
        // are taken even when they start with '-': "--record --replay" records to a file called
        // "--replay".
        while (static_cast<int>(values.size()) < row->requiredValues) {
            if (++i >= args.size()) {
                result.error = "option '" + std::string(row->name) + "' needs " + std::string(row->valueNames);
                return result;
            }
            values.push_back(args[i]);
        }
        // "--host --fullscreen" leaves the port out, while "--host 8000" takes it. In "--host=8000
        // 9000" the one place is already filled, so 9000 is looked up next as an argument of its
        // own and refused.
        while (static_cast<int>(values.size()) < row->requiredValues + row->optionalValues && i + 1 < args.size() &&
               !std::string_view(args[i + 1]).starts_with("-"))
            values.push_back(args[++i]);
        if (std::string error = row->apply(result.options, values); !error.empty()) {
            result.error = Printable(error);
            return result;
        }
    }
    // Checked after the loop because --record may come after --record-overwrite.
    if (result.options.recordOverwrite && result.options.record.empty())
        result.error = "--record-overwrite goes with --record FILE";
    return result;
}

std::string HelpText() {
    std::string text =
        "Usage: zelko [OPTION]...\n"
        "ZELKO, a bat-and-ball game for 2 to 4 players on one keyboard.\n"
        "ZELKO.PIC is read from the current folder, else from the program's\n"
        "folder, else from the folder the game was installed with.\n"
        "\n"
        "Options:\n";
    for (const auto& row : kOptions) {
        std::string left = "  ";
        // Braces make a string of these two characters; parentheses would ask for a count and a
        // fill character.
        left += row.shortName ? std::string{'-', row.shortName} + ", " : "    ";
        left += row.name;
        if (!row.valueNames.empty()) left += " " + std::string(row.valueNames);
        // Help texts start at column 30. The --join row is 29 characters long and gets one blank;
        // the --watch row has exactly 30, so it takes two blanks and its help starts a little
        // further right.
        if (left.size() < 30)
            left.resize(30, ' ');
        else
            left += "  ";
        text += left + std::string(row.help) + "\n";
    }
    text +=
        "\n"
        "Keys:\n"
        "  P1 (top)     1 left, 2 right      P2 (bottom)  Left, Right\n"
        "  P3 (left)    0 up, P down         P4 (right)   G up, V down\n"
        "  A key starts a bat moving; the same key again stops it.\n"
        "  Menu: Up, Down, Enter or Space; P play, O options, C how to play\n"
        "  and credits, Q quit.\n"
        "  Esc leaves a rally; Alt+Enter switches full screen;\n"
        "  F12 saves a screenshot in the pictures folder.\n"
        "  Pads: up to four, one bat each in the order they connect;\n"
        "  A or Start is Enter, B or Back is Esc.\n"
        "\n"
        "Exit status:\n"
        "  0    the game ended normally\n"
        "  1    the window could not be opened, or a replay went another way\n"
        "  2    a bad command line, ZELKO.PIC was not found, a recording\n"
        "       that cannot be replayed, or a --record FILE that is refused\n"
        "       (it exists, is not a regular file, is the game's own, another\n"
        "       game records to it, or it cannot be written)\n"
        "  3    a network session could not be opened or joined, or the\n"
        "       machines went out of step\n"
        "  5    ZELKO.PIC could not be opened (access denied, or not a regular file)\n"
        "  74   the connection to the X display was lost\n"
        "  100  ZELKO.PIC could not be read (too short or damaged)\n"
        "  203  not enough memory\n";
    return text;
}

std::string VersionText() {
    SDL_version linked;
    // Asks the SDL library in use at run time, which can differ from the headers the program was
    // built with.
    SDL_GetVersion(&linked);
    return "ZELKO 1.00\nbuild " + std::string(kZelkoBuild) + ", SDL " + std::to_string(linked.major) + "." +
           std::to_string(linked.minor) + "." + std::to_string(linked.patch) + "\n";
}

}  // namespace platform::sdl
