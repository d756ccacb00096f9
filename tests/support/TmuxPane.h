/*
 * Drives tmux through its command line: the constructor writes the script to a file and starts a
 * detached session, and typing, key presses and screen reads each run further tmux commands
 * against the same socket name. Typing does not wait for the program to react, so a caller types
 * and then polls the screen with the waiting methods. The destructor ends the server and removes
 * its socket file.
 */
#pragma once

// A tmux pane on a server of its own (its own socket), running a shell
// script: what a user sees in a terminal, typed at and read back as text.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/ScratchDirectory.h"

class TmuxPane {
public:
    static constexpr std::chrono::seconds kPatience{60};

    static bool Present() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

    // Each quote inside closes the quoting, adds an escaped quote and opens it again: a'b becomes
    // 'a'\''b', which the shell reads as one word.
    static std::string Quoted(const std::string& text) {
        std::string quoted = "'";
        for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    TmuxPane(const std::filesystem::path& directory, const std::string& script, int columns = 80, int rows = 25) {
        static int count = 0;
        // The process id keeps test processes apart, the count the panes within one.
        socket_ = "smiapp-pane-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
        WriteWholeFile(directory / "pane.sh", script);
        Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
             Quoted(directory.string()) + " 'sh pane.sh'");
        // Asked while the server runs, since the destructor needs the path after kill-server;
        // without an answer it stays empty and no file is removed.
        socketPath_ = Show("#{socket_path}");
    }
    ~TmuxPane() {
        Tmux("kill-server");
        if (!socketPath_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(socketPath_, ignored);  // tmux leaves it behind
        }
    }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    std::string Tmux(const std::string& arguments) const {
        return Run("tmux -L " + socket_ + " -f /dev/null " + arguments);
    }
    std::string Screen() const { return Tmux("capture-pane -p"); }
    std::string Show(const std::string& format) const {
        std::string value = Tmux("display-message -p " + Quoted(format));
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }
    // With -l the text "Enter" is typed as five letters, where Press sends the key; -- lets the
    // text begin with a dash.
    void Type(const std::string& text) const {
        if (!text.empty()) Tmux("send-keys -l -- " + Quoted(text));
    }
    void Press(const std::string& key) const { Tmux("send-keys " + key); }

    bool WaitFor(const std::function<bool()>& done) const {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // One last look, as the condition may have come true during the final sleep.
        return done();
    }
    bool WaitForText(const std::string& text) const {
        return WaitFor([&] { return Screen().find(text) != std::string::npos; });
    }

    // What a shell command writes to standard output.
    static std::string Run(const std::string& command) {
        std::string output;
        if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
            std::array<char, 4096> buffer;
            while (std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe))
                output.append(buffer.data(), count);
            ::pclose(pipe);
        }
        return output;
    }

private:
    std::string socket_;
    std::string socketPath_;
};
