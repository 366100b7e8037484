// daxsim: loads the module on a simulated board and plays KEL's role from a script.

#include "sim/base/console.h"
#include "sim/daxsim/capture.h"
#include "sim/daxsim/verbs.h"
#include "sim/kel/board.h"
#include "sim/kel/box.h"
#include "sim/kel/events.h"
#include "sim/kel/panel.h"
#include "sim/kernel/files.h"
#include "sim/kernel/network.h"
#include "sim/kernel/scheduler.h"

#include <fstream>
#include <iostream>
#include <span>
#include <sstream>

namespace daxsim {
namespace {

enum ExitStatus { Success = 0, Failure = 1, BadUsage = 2 };

constexpr const char* usage = "usage: daxsim [--board NAME] [--root DIR] [--capture FILE] [SCRIPT]\n"
                              "       daxsim --list-boards\n";

struct Options {
    std::string board{sim::default_board};
    std::string root;
    std::string capture;
    std::string script;
    bool list_boards = false;
    bool help = false;
};

Options parse_options(std::span<char*> arguments)
{
    Options options;
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string argument = *next++;
        const auto value = [&] {
            if (next == arguments.end())
                throw UsageError("expected a value after " + argument);
            return *next++;
        };
        if (argument == "--board")
            options.board = value();
        else if (argument == "--root")
            options.root = value();
        else if (argument == "--capture")
            options.capture = value();
        else if (argument == "--list-boards")
            options.list_boards = true;
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument.starts_with('-') || !options.script.empty())
            reject("an option or one script", argument);
        else
            options.script = argument;
    }
    if (!sim::find_board_model(options.board))
        reject("a board (--list-boards names them)", options.board);
    return options;
}

// Console text as a terminal would show it: without priority marks and carriage returns, and ended.
std::string readable(const std::string& console)
{
    std::string text;
    for (size_t i = 0; i < console.size(); ++i) {
        if (console[i] == '<' && i + 2 < console.size() && console[i + 1] >= '0' && console[i + 1] <= '7' &&
            console[i + 2] == '>')
            i += 2;
        else if (console[i] != '\r')
            text += console[i];
    }
    return text.empty() || text.ends_with('\n') ? text : text + '\n';
}

std::string with_single_blanks(const std::string& text)
{
    std::istringstream words(text);
    std::string joined;
    for (std::string word; words >> word;)
        joined += word + ' ';
    return joined.substr(0, joined.size() - 1);
}

class Player {
public:
    explicit Player(const Options& options)
    {
        if (!options.root.empty()) {
            std::filesystem::create_directories(options.root);
            sim::set_file_root(options.root);
        }
        if (!options.capture.empty())
            m_capture = create_capture(options.capture);
        sim::echo_events(true);
        sim::start_box(options.board);
        show_what_happened();
    }

    ExitStatus play(std::istream& script, const std::string& name)
    {
        int number = 0;
        for (std::string text; std::getline(script, text);) {
            const std::string place = name + ':' + std::to_string(++number) + ": ";
            try {
                if (const std::optional<std::string> missing = play_line(text)) {
                    std::cerr << place << "the previous line did not print '" << *missing << "'\n";
                    return Failure;
                }
            } catch (const UsageError& error) {
                std::cerr << place << error.what() << '\n';
                return BadUsage;
            }
        }
        for (const std::string& reference : sim::leaked_device_references())
            sim::stop("device reference leaked: " + reference);
        return Success;
    }

private:
    // Gives the text of an "expect" that fails.
    std::optional<std::string> play_line(const std::string& text)
    {
        Line line(text);
        if (line.at_end())
            return std::nullopt;
        if (Line expect = line; expect.word("a verb") == "expect") {
            const std::string wanted = with_single_blanks(expect.rest("the text to expect"));
            return m_last_output.find(wanted) == std::string::npos ? std::optional(wanted) : std::nullopt;
        }
        run_verb(line);
        show_what_happened();
        return std::nullopt;
    }

    void show_what_happened()
    {
        sim::settle();
        sim::received_frames().clear();
        for (const sim::Sent& sent : sim::take_sent()) {
            std::ostringstream report;
            report << "sent " << sent.frame.size() << " bytes: " << sim::outcome_of(sent.fate);
            say(report.str());
            if (m_capture)
                m_capture(sent.fate.exits.empty() ? sent.frame : sent.fate.exits.front().frame);
        }
        const std::string output = readable(sim::take_console());
        std::cout << output << std::flush;
        m_last_output = with_single_blanks(output);
    }

    FrameSink m_capture;
    std::string m_last_output;
};

ExitStatus run(const Options& options)
{
    if (options.help) {
        std::cout << usage;
        return Success;
    }
    if (options.list_boards) {
        for (const sim::BoardModel& model : sim::board_models())
            std::cout << model.name << '\n';
        return Success;
    }
    if (options.script.empty())
        return Player(options).play(std::cin, "<stdin>");

    std::ifstream script(options.script);
    if (!script || std::filesystem::is_directory(options.script))
        reject("a script that can be read", options.script);
    return Player(options).play(script, options.script);
}

} // namespace
} // namespace daxsim

int main(int argc, char** argv)
{
    try {
        return daxsim::run(daxsim::parse_options({argv + 1, argv + argc}));
    } catch (const daxsim::UsageError& error) {
        std::cerr << "daxsim: " << error.what() << '\n' << daxsim::usage;
    } catch (const std::filesystem::filesystem_error& error) {
        std::cerr << "daxsim: " << error.path1().string() << ": " << error.code().message() << '\n';
    }
    return daxsim::BadUsage;
}
