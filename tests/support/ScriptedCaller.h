#pragma once

// A caller of smiapp --telnet or --door, scripted: the program runs as a child
// on one end of a socket pair (its standard input and output, or an inherited
// descriptor a drop file names), and the test is the caller's terminal on the
// other. It answers what a BBS terminal answers (CTerm's device attributes,
// its terminal type, its window size) unless told otherwise, and keeps every
// byte the program sent.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ScriptedCaller {
public:
    struct Options {
        std::vector<std::string> arguments;                            // after the program's name
        std::map<std::string, std::optional<std::string>> environment;  // changes for the child
        std::string errors;                                            // a file for its standard error
        std::string deviceAttributes = "\x1b[=67;84;101;114;109;1;316c";  // CTerm's; empty: none
        std::string terminalType = "SyncTERM";                         // empty: WONT
        std::optional<std::pair<int, int>> windowSize = std::pair{80, 25};
        int doorHandle = -1;  // the descriptor the program's end is, for a door; -1: its stdin and stdout
        bool silent = false;  // answers nothing at all
    };

    static constexpr std::chrono::seconds kPatience{60};

    explicit ScriptedCaller(const Options& options) : options_(options) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        socket_ = ends[0];
        pid_ = ::fork();
        if (pid_ == 0) Child(ends[1]);
        ::close(ends[1]);
        ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    }
    ~ScriptedCaller() {
        if (socket_ >= 0) ::close(socket_);
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ScriptedCaller(const ScriptedCaller&) = delete;
    ScriptedCaller& operator=(const ScriptedCaller&) = delete;

    pid_t Pid() const { return pid_; }

    // Bytes as they go over the connection, telnet and all.
    void Send(std::string_view bytes) {
        while (!bytes.empty() && socket_ >= 0) {
            const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(std::size_t(sent));
                continue;
            }
            if (sent < 0 && errno != EAGAIN && errno != EINTR) return;
            Pump(std::chrono::milliseconds(10));  // it reads once it can write
            if (status_) return;
        }
    }
    // Typed text: a 0xFF doubled.
    void Type(std::string_view text) {
        std::string bytes;
        for (const char c : text) {
            bytes += c;
            if (c == '\xff') bytes += c;
        }
        Send(bytes);
    }
    // The caller hangs up its sending side.
    void HangUp() { ::shutdown(socket_, SHUT_WR); }
    // The caller stops reading: nothing more is taken from the connection.
    void StopReading() { reading_ = false; }

    // Reads what came within `wait`, answering the probe; true when something came.
    bool Pump(std::chrono::milliseconds wait) {
        bool any = false;
        if (reading_ && socket_ >= 0) {
            pollfd watch{socket_, POLLIN, 0};
            if (::poll(&watch, 1, int(wait.count())) > 0) {
                char buffer[65536];
                for (ssize_t got; (got = ::recv(socket_, buffer, sizeof buffer, 0)) > 0;) {
                    output_.append(buffer, std::size_t(got));
                    any = true;
                }
                Answer();
            }
        } else {
            ::usleep(useconds_t(wait.count() * 1000));
        }
        Reap();
        return any;
    }
    // Until nothing has come for `quiet`.
    bool PumpUntilQuiet(std::chrono::milliseconds quiet, std::chrono::seconds patience = kPatience) {
        const auto end = std::chrono::steady_clock::now() + patience;
        auto last = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            if (Pump(std::chrono::milliseconds(20)))
                last = std::chrono::steady_clock::now();
            else if (std::chrono::steady_clock::now() - last >= quiet || status_)
                return true;
        }
        return false;
    }
    bool PumpUntilEnded(std::chrono::seconds patience = kPatience) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (!status_ && std::chrono::steady_clock::now() < end) Pump(std::chrono::milliseconds(20));
        return status_.has_value();
    }

    const std::string& Output() const { return output_; }
    // The output without telnet's commands: what the caller's terminal is given.
    std::string Data() const {
        std::size_t from = 0;
        return DataFrom(from);
    }
    // The same from `from` on, which is moved past what was taken (a command cut off by the end waits).
    std::string DataFrom(std::size_t& from) const {
        std::string data;
        std::size_t at = from;
        for (; at < output_.size(); ++at) {
            const auto byte = std::uint8_t(output_[at]);
            if (byte != 0xFF) {
                data += char(byte);
                continue;
            }
            if (at + 1 >= output_.size()) break;
            const auto command = std::uint8_t(output_[at + 1]);
            if (command == 0xFF) {
                data += '\xff';
                ++at;
            } else if (command >= 251) {
                if (at + 2 >= output_.size()) break;
                at += 2;
            } else if (command == 250) {
                const std::size_t end = output_.find("\xff\xf0", at);
                if (end == std::string::npos) break;
                at = end + 1;
            } else {
                ++at;
            }
        }
        from = at;
        return data;
    }

    std::optional<int> Status() const { return status_; }  // as waitpid gives it
    long PeakKilobytes() const { return peakKilobytes_; }

private:
    [[noreturn]] void Child(int end) {
        if (options_.doorHandle >= 0) {
            ::dup2(end, options_.doorHandle);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
        } else {
            ::dup2(end, 0);
            ::dup2(end, 1);
        }
        if (!options_.errors.empty()) {
            const int errors = ::open(options_.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(errors, 2);
        }
        for (const auto& [name, value] : options_.environment) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::vector<char*> argv = {const_cast<char*>(SMIAPP_BINARY)};
        for (const std::string& argument : options_.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(SMIAPP_BINARY, argv.data());
        ::_exit(127);
    }

    void Answer() {
        if (options_.silent) return;
        const auto asked = [&](std::string_view what) {
            const std::size_t at = output_.find(what, scanned_.count(std::string(what)) ? scanned_[std::string(what)] : 0);
            if (at == std::string::npos) return false;
            scanned_[std::string(what)] = at + what.size();
            return true;
        };
        if (asked("\x1b[c") && !options_.deviceAttributes.empty()) Send(options_.deviceAttributes);
        if (asked("\xff\xfd\x18")) Send(options_.terminalType.empty() ? "\xff\xfc\x18" : "\xff\xfb\x18");
        if (asked("\xff\xfd\x1f")) {
            if (!options_.windowSize) {
                Send("\xff\xfc\x1f");
            } else {
                const auto [columns, rows] = *options_.windowSize;
                std::string naws = "\xff\xfb\x1f\xff\xfa\x1f";
                for (int value : {columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF}) {
                    naws += char(value);
                    if (value == 0xFF) naws += char(value);
                }
                Send(naws + "\xff\xf0");
            }
        }
        if (asked(std::string_view("\xff\xfa\x18\x01\xff\xf0", 6)) && !options_.terminalType.empty())
            Send(std::string("\xff\xfa\x18\x00", 4) + options_.terminalType + "\xff\xf0");
    }

    void Reap() {
        if (status_ || pid_ <= 0) return;
        int status = 0;
        rusage usage{};
        if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
            status_ = status;
            peakKilobytes_ = usage.ru_maxrss;
        }
    }

    Options options_;
    int socket_ = -1;
    pid_t pid_ = -1;
    bool reading_ = true;
    std::string output_;
    std::map<std::string, std::size_t> scanned_;
    std::optional<int> status_;
    long peakKilobytes_ = 0;
};
