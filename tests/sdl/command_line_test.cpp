// The command line of the window host: every option, and every way a
// command line can be wrong.
#include "platform/sdl/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::sdl::Options;
using platform::sdl::ParseCommandLine;
using platform::sdl::WindowSize;

// Runs ParseCommandLine over a table of argument lists and holds the help text, the version text
// and the manual page to fixed strings or to one another. Small builders make the expected Options
// for the rows, and a row counts as a good or a bad command line by whether its error text is
// empty. For the manual page, Section cuts a block of lines out of a text and Matches collects the
// names or numbers in it as a set, so that two differently laid out documents can be compared. The
// tests share no state and need no order among themselves.
struct Case {
    std::vector<const char*> args;  // after the program's name
    // Compared only when `error` is empty. The failing rows put `none` here, and what the parser
    // leaves in its options after an error is not looked at.
    Options want;
    std::string error;  // a part of the error line; empty when the command line is good
};

// Fields without a parameter here keep the defaults of Options. Leaving out `window` means that
// the row expects no size at all, not some default size.
Options With(bool help, bool version, bool fullscreen, std::optional<WindowSize> window = std::nullopt) {
    Options o;
    o.help = help;
    o.version = version;
    o.fullscreen = fullscreen;
    o.window = window;
    return o;
}

// Pass "" for the file that the command line does not name: Recording("s.zrec", "") also expects
// `replay` to be an empty string.
Options Recording(const char* record, const char* replay) {
    Options o;
    o.record = record;
    o.replay = replay;
    return o;
}

// The caller states the port even when the command line does not: the row with a bare --host
// expects Hosting(7070).
Options Hosting(std::optional<uint16_t> port) {
    Options o;
    o.hostPort = port;
    return o;
}

// The code is expected just as it was typed: "abcdefgh" must come back in lower case and without a
// hyphen. A host given without a port is expected with port 7070.
Options Joining(const char* host, uint16_t port, const char* code) {
    Options o;
    o.join = platform::sdl::JoinTarget{host, port, code};
    return o;
}

// Uses the same JoinTarget type as Joining but leaves `join` at its default, so a --watch row
// expects the parser to set no join target.
Options Watching(const char* host, uint16_t port, const char* code) {
    Options o;
    o.watch = platform::sdl::JoinTarget{host, port, code};
    return o;
}

TEST(CommandLine, ParsesEveryOptionAndNamesWhatIsWrong) {
    const Options none;
    // Each side of the window size has its own bounds, both inclusive: 320x4320 is good, while
    // 319x240 and 320x239 fail by one. A size that is well formed but too big (16385x960) is
    // reported as outside the range, but 99999999999x480 as not being a size. When --window is
    // repeated, the last one counts.
    const Case cases[] = {
        {{}, none, ""},
        {{"--help"}, With(true, false, false), ""},
        {{"-h"}, With(true, false, false), ""},
        {{"--version"}, With(false, true, false), ""},
        {{"--fullscreen"}, With(false, false, true), ""},
        {{"--window", "1280x960"}, With(false, false, false, WindowSize{1280, 960}), ""},
        {{"--window=800X600"}, With(false, false, false, WindowSize{800, 600}), ""},
        {{"--window", "320x240"}, With(false, false, false, WindowSize{320, 240}), ""},
        {{"--window", "640x480", "--fullscreen"}, With(false, false, true, WindowSize{640, 480}), ""},
        {{"--window", "640x480", "--window", "800x600"}, With(false, false, false, WindowSize{800, 600}), ""},
        {{"--fulscreen"}, none, "unknown option '--fulscreen'"},
        {{"-x"}, none, "unknown option '-x'"},
        {{"--"}, none, "unknown option '--'"},
        {{"-"}, none, "unknown option '-'"},
        {{"ZELKO.PIC"}, none, "unexpected argument 'ZELKO.PIC'"},
        {{"--fullscreen", "--bogus"}, none, "unknown option '--bogus'"},
        {{"--fullscreen=yes"}, none, "'--fullscreen' takes no value"},
        {{"--window"}, none, "'--window' needs WIDTHxHEIGHT"},
        {{"--window", "1280"}, none, "'1280' is not WIDTHxHEIGHT"},
        {{"--window", "1280x"}, none, "'1280x' is not WIDTHxHEIGHT"},
        {{"--window", "x960"}, none, "'x960' is not WIDTHxHEIGHT"},
        {{"--window", "-640x480"}, none, "'-640x480' is not WIDTHxHEIGHT"},
        {{"--window", "+640x480"}, none, "'+640x480' is not WIDTHxHEIGHT"},
        {{"--window", " 640x480"}, none, "' 640x480' is not WIDTHxHEIGHT"},
        {{"--window", "640x480x2"}, none, "'640x480x2' is not WIDTHxHEIGHT"},
        {{"--window", "640*480"}, none, "'640*480' is not WIDTHxHEIGHT"},
        {{"--window", "99999999999x480"}, none, "'99999999999x480' is not WIDTHxHEIGHT"},
        {{"--window", "319x240"}, none, "319x240 is outside 320x240"},
        {{"--window", "320x239"}, none, "320x239 is outside 320x240"},
        {{"--window", "7680x4320"}, With(false, false, false, WindowSize{7680, 4320}), ""},
        {{"--window", "7681x4320"}, none, "7681x4320 is outside 320x240 to 7680x4320"},
        {{"--window", "7680x4321"}, none, "7680x4321 is outside 320x240 to 7680x4320"},
        {{"--window", "320x4320"}, With(false, false, false, WindowSize{320, 4320}), ""},
        {{"--window", "16384x16384"}, none, "16384x16384 is outside"},
        {{"--window", "16385x960"}, none, "16385x960 is outside"},
        {{"--window", "0x0"}, none, "0x0 is outside"},
        {{"--window="}, none, "'' is not WIDTHxHEIGHT"},
        // Whatever the argument holds, the error stays on one line.
        {{"--bad\noption"}, none, "unknown option '--bad?option'"},
        {{"--window", "64\n0x480"}, none, "'64?0x480' is not WIDTHxHEIGHT"},
        {{"--record", "s.zrec"}, Recording("s.zrec", ""), ""},
        {{"--replay=s.zrec"}, Recording("", "s.zrec"), ""},
        {{"--record"}, none, "'--record' needs FILE"},
        {{"--record-overwrite", "--record", "s.zrec"},
         [] {
             // Recording has no parameter for the overwrite flag, so a lambda called on the spot
             // adds it. The row gives --record-overwrite before --record on purpose: the parser
             // may complain of a missing --record only once it has seen the whole command line.
             auto o = Recording("s.zrec", "");
             o.recordOverwrite = true;
             return o;
         }(),
         ""},
        {{"--record-overwrite"}, none, "--record-overwrite goes with --record FILE"},
        {{"--record-overwrite=yes", "--record", "s.zrec"}, none, "option '--record-overwrite' takes no value"},
        {{"--replay", ""}, none, "--replay: the file name is empty"},
        {{"--record", "a.zrec", "--replay", "b.zrec"}, none, "--record and --replay cannot be used together"},
        {{"--host"}, Hosting(7070), ""},
        {{"--host", "9000"}, Hosting(9000), ""},
        {{"--host=65535"}, Hosting(65535), ""},
        // The port is optional: what follows may be the next option.
        {{"--host", "--fullscreen"},
         [] {
             // The default port must stay and --fullscreen must still take effect. An argument
             // that does not look like an option is taken as the port, though, which is why "70a"
             // below is a bad port and not an unexpected argument.
             auto o = Hosting(7070);
             o.fullscreen = true;
             return o;
         }(),
         ""},
        {{"--host", "0"}, none, "'0' is not a port from 1 to 65535"},
        {{"--host", "65536"}, none, "'65536' is not a port"},
        {{"--host", "70a"}, none, "'70a' is not a port"},
        {{"--join", "192.168.1.20", "ABCD-EFGH"}, Joining("192.168.1.20", 7070, "ABCD-EFGH"), ""},
        {{"--join", "game-box.lan:9000", "abcdefgh"}, Joining("game-box.lan", 9000, "abcdefgh"), ""},
        {{"--join", "192.168.1.20"}, none, "'--join' needs HOST[:PORT] CODE"},
        {{"--join", "192.168.1.20", "ABCD-EFG"}, none, "'ABCD-EFG' is not a join code"},
        {{"--join", "192.168.1.20", "ABCD-EFGU"}, none, "'ABCD-EFGU' is not a join code"},
        {{"--join", "host:0", "ABCD-EFGH"}, none, "'host:0' is not HOST or HOST:PORT"},
        {{"--join", ":7070", "ABCD-EFGH"}, none, "':7070' is not HOST or HOST:PORT"},
        {{"--join", "a:b:7070", "ABCD-EFGH"}, none, "'a:b:7070' is not HOST or HOST:PORT"},
        {{"--join", "a b", "ABCD-EFGH"}, none, "'a b' is not HOST or HOST:PORT"},
        {{"--join", "$(reboot)", "ABCD-EFGH"}, none, "'$(reboot)' is not HOST or HOST:PORT"},
        {{"--host", "--join", "h", "ABCD-EFGH"}, none, "--host and --join cannot be used together"},
        {{"--replay", "s.zrec", "--host"}, none, "--replay cannot be used in a network session"},
        {{"--join", "h", "ABCD-EFGH", "--replay", "s.zrec"}, none, "--replay cannot be used in a network session"},
        {{"--watch", "game-box.lan:9000", "abcdefgh"}, Watching("game-box.lan", 9000, "abcdefgh"), ""},
        {{"--watch", "h"}, none, "'--watch' needs HOST[:PORT] CODE"},
        {{"--watch", "$(reboot)", "ABCD-EFGH"}, none, "--watch: '$(reboot)' is not HOST or HOST:PORT"},
        {{"--watch", "h", "ABCD-EFG"}, none, "--watch: 'ABCD-EFG' is not a join code"},
        {{"--join", "h", "ABCD-EFGH", "--watch", "h", "ABCD-EFGH"},
         none,
         "--watch cannot be used with --host or --join"},
        {{"--watch", "h", "ABCD-EFGH", "--host"}, none, "--watch cannot be used with --host or --join"},
        {{"--watch", "h", "ABCD-EFGH", "--replay", "s.zrec"}, none, "--replay cannot be used in a network session"},
    };
    for (const auto& c : cases) {
        // The program's name goes first, as in the argv of main. The row without arguments shows
        // that the parser skips it; otherwise "zelko" would be an unexpected argument.
        std::vector<const char*> argv{"zelko"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string shown;
        for (const char* a : c.args) shown += std::string(" ") + a;
        // The checks below do not say which row they belong to. The trace adds the command line,
        // such as "zelko --host 0", to each failure until this turn of the loop ends.
        SCOPED_TRACE("zelko" + shown);
        const auto parsed = ParseCommandLine(argv);
        // Good rows need a branch of their own: find("") succeeds in every string, so the search
        // below would pass them whatever error the parser gave.
        if (c.error.empty()) {
            EXPECT_EQ(parsed.error, "");
            EXPECT_EQ(parsed.options.help, c.want.help);
            EXPECT_EQ(parsed.options.version, c.want.version);
            EXPECT_EQ(parsed.options.fullscreen, c.want.fullscreen);
            // Two optionals are equal only if both are empty or both hold equal values, so a row
            // without --window fails if the parser fills in a size by itself. The same goes for
            // `hostPort` below.
            EXPECT_EQ(parsed.options.window, c.want.window);
            EXPECT_EQ(parsed.options.record, c.want.record);
            EXPECT_EQ(parsed.options.recordOverwrite, c.want.recordOverwrite);
            EXPECT_EQ(parsed.options.replay, c.want.replay);
            EXPECT_EQ(parsed.options.hostPort, c.want.hostPort);
            EXPECT_EQ(parsed.options.join, c.want.join);
        } else {
            // Only a part has to match, so a row may leave out the start of the line or, like
            // "16384x16384 is outside", the limits that follow.
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << "error line: " << parsed.error;
            // Searches the whole line, not just the part the row quotes, so a line break passed on
            // from an argument is caught wherever it lands.
            EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
        }
    }
}

TEST(CommandLine, HelpNamesEveryOptionTheKeysAndTheExitCodes) {
    const std::string help = platform::sdl::HelpText();
    // The exit codes are sought with the spaces around them, so that the 2 in "F12" does not pass
    // for exit status 2.
    for (const char* part :
         {"--help", "--version", "--fullscreen", "--window WIDTHxHEIGHT", "Keys:", "F12", "Alt+Enter",
          "Exit status:", "  2 ", "--host [PORT]", "--join HOST[:PORT] CODE", "--watch HOST[:PORT] CODE", "  3 "})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

TEST(CommandLine, VersionStartsWithTheGamesBannerAndNamesTheBuild) {
    const std::string version = platform::sdl::VersionText();
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. What
    // comes after "build " is left open.
    EXPECT_EQ(version.rfind("ZELKO 1.00\nbuild ", 0), 0u) << version;
    EXPECT_EQ(version.back(), '\n');
}

// The lines of a text between a line that starts with `from` and the next
// line that starts with `to`, or the next empty one when `to` is empty.
std::vector<std::string> Section(const std::string& text, const std::string& from, const std::string& to) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // The order of these three steps matters. ".SH OPTIONS" itself starts with ".SH ", so if
        // `inside` were set before the test for the end, the heading would close its own section.
        // As it is, neither the opening nor the closing line is kept.
        if (inside && (to.empty() ? line.empty() : line.starts_with(to))) break;
        if (inside) lines.push_back(line);
        if (line.starts_with(from)) inside = true;
    }
    // Empty when no line starts with `from`; when the closing line is not found, everything up to
    // the end of the text.
    return lines;
}

// Collects the first group of each match, several per line if there are any, so `pattern` must
// have a group. The set drops repeats and the order in which they came.
std::set<std::string> Matches(const std::vector<std::string>& lines, const std::regex& pattern) {
    std::set<std::string> found;
    for (const std::string& line : lines)
        for (std::sregex_iterator m(line.begin(), line.end(), pattern), end; m != end; ++m) found.insert((*m)[1]);
    return found;
}

// The manual page tells what --help tells: the same options and the same
// exit statuses, so that neither falls behind the other.
TEST(CommandLine, ManualPageNamesEveryOptionAndExitStatusOfTheHelp) {
    std::ifstream in(ZELKO_SOURCE_DIR "/packaging/zelko.6");
    ASSERT_TRUE(in) << "no manual page";
    std::string man{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The manual's source writes a hyphen as a backslash and a hyphen. Without this step
    // "\-\-help" would not match the option pattern.
    man = std::regex_replace(man, std::regex(R"(\\-)"), "-");
    const std::string help = platform::sdl::HelpText();
    // The outer group takes in the hyphenated tail, so "--record-overwrite" is one name and not
    // "--record". The short "-h" does not match.
    const std::regex option(R"((--[a-z]+(-[a-z]+)*))");

    const std::set<std::string> helpOptions = Matches(Section(help, "Options:", ""), option);
    // In the manual, an option is the tag of an entry: the line after .TP.
    std::set<std::string> manOptions;
    const std::vector<std::string> entries = Section(man, ".SH OPTIONS", ".SH ");
    // Starts at 1 because each entry is judged by the line before it. Options that are only
    // mentioned in an entry's description are left out this way.
    for (size_t k = 1; k < entries.size(); ++k)
        if (entries[k - 1] == ".TP")
            for (const std::string& o : Matches({entries[k]}, option)) manOptions.insert(o);
    // Guards the comparison that follows: if a heading were renamed in both texts, two empty sets
    // would be equal and the test would pass without checking anything.
    EXPECT_GE(helpOptions.size(), 8u);
    EXPECT_EQ(manOptions, helpOptions);
    const std::set<std::string> synopsis = Matches(Section(man, ".SH SYNOPSIS", ".SH "), option);
    // Goes one way only: a name in the synopsis that the help lacks is not reported here.
    for (const std::string& o : helpOptions) EXPECT_TRUE(synopsis.count(o)) << o << " is not in the synopsis";

    // A status line in the help has exactly two spaces, the number and a space, so deeper indented
    // text is passed over. In the manual the number must stand alone after .B, so ".B 3" gives
    // "3".
    const std::set<std::string> helpCodes = Matches(Section(help, "Exit status:", ""), std::regex(R"(^  (\d+) )"));
    const std::set<std::string> manCodes =
        Matches(Section(man, ".SH \"EXIT STATUS\"", ".SH "), std::regex(R"(^\.B (\d+)$)"));
    EXPECT_GE(helpCodes.size(), 8u);
    EXPECT_EQ(manCodes, helpCodes);
}

}  // namespace
