/*
 * Forks a program with its standard streams tied to pipes, files, a pseudo-terminal or nothing,
 * and moves bytes through the parent's ends with poll() and a deadline. The constructor does the
 * wiring; the reading methods then gather text in result_, and finish() closes the input, drains
 * what is left and reaps the child. It must come last, since it gives up pid_. A descriptor of -1
 * stands for a closed end throughout.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Resetting fd makes a second call harmless: the system may by then have given the same number to
// another file.
void close_fd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Never negative, because poll() takes a negative timeout as no limit at all. Parts of a
// millisecond are dropped: 0.4 ms left gives 0, and poll() then looks once without waiting.
int milliseconds_left(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void make_pipe(int ends[2])
{
    // Without O_CLOEXEC the program would inherit the write end of its own input pipe and never
    // see end of file there. The copies that dup2() makes in place() don't carry the flag, so they
    // survive the exec.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

// Opens a pseudo-terminal: the test reads `master`, the child writes to `terminal`. Its settings
// are the system's defaults, those of a terminal the programs would meet.
void make_terminal(int& master, int& terminal)
{
    if (::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
}

// In the child: makes `fd` the descriptor `target`, or closes `target` when fd is negative.
void place(int fd, int target)
{
    if (fd < 0) {
        ::close(target);
    } else if (::dup2(fd, target) < 0) {
        ::_exit(126);
    }
}

// Reads what is ready on `fd` into `into`; closes fd at end of file.
void drain(int& fd, std::string& into)
{
    char buffer[65536];
    // Reads once, at most 65536 bytes, so callers loop. After poll() has reported the descriptor
    // ready this doesn't wait.
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        // An error other than EINTR also counts as the end: on Linux, reading a terminal's master
        // fails with EIO once its other side is closed. After EINTR the descriptor stays open for
        // the next round.
        close_fd(fd);
    }
}

} // namespace

Child::Child(const ChildSetup& setup)
{
    // A child that stops reading must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int child_terminal = -1;
    // One terminal serves standard output and standard error alike, so when both go there their
    // text arrives mixed in result_.terminal.
    if (setup.errors_on_terminal || setup.output == ChildSetup::Output::terminal) {
        make_terminal(terminal_, child_terminal);
    }
    int child_err = child_terminal;
    if (!setup.errors_on_terminal) {
        make_pipe(err);
        child_err = err[1];
        errors_ = err[0];
    }
    int child_in = -1;
    switch (setup.input) {
    case ChildSetup::Input::pipe:
        make_pipe(in);
        child_in = in[0];
        input_ = in[1];
        break;
    case ChildSetup::Input::file:
        child_in = ::open(setup.input_file.c_str(), O_RDONLY | O_CLOEXEC);
        break;
    case ChildSetup::Input::closed:
        break;
    }
    int child_out = -1;
    switch (setup.output) {
    case ChildSetup::Output::pipe:
        make_pipe(out);
        child_out = out[1];
        output_ = out[0];
        break;
    case ChildSetup::Output::full:
        child_out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
    case ChildSetup::Output::file:
        child_out =
            ::open(setup.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        break;
    case ChildSetup::Output::closed:
        break;
    case ChildSetup::Output::terminal:
        child_out = child_terminal;
        break;
    }

    std::vector<char*> argv;
    for (const std::string& word : setup.command) {
        // The pointers borrow the strings in setup.command, which outlive the exec. execvp() takes
        // char* but doesn't change the text.
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        place(child_in, STDIN_FILENO);
        place(child_out, STDOUT_FILENO);
        place(child_err, STDERR_FILENO);
        // An ignored signal stays ignored across exec, so the parent's own setting would otherwise
        // leak into the program.
        std::signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        // Set after the fork, so that the limit binds the child and not the test process.
        if (setup.address_space_limit) {
            const rlimit limit{*setup.address_space_limit, *setup.address_space_limit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent must drop its copies of the child's ends. While it held a write end, reading the
    // output would never reach end of file; while it held the read end, writing to a child that
    // has gone would not fail.
    close_fd(child_in);
    // The terminal may stand for standard output and standard error both: it is closed once.
    for (int fd : {child_out, child_err}) {
        if (fd != child_terminal) {
            close_fd(fd);
        }
    }
    close_fd(child_terminal);
}

Child::~Child()
{
    close_fd(input_);
    close_fd(output_);
    close_fd(errors_);
    close_fd(terminal_);
    // Still positive only when finish() has not reaped the child. The wait after the kill leaves
    // no zombie behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool Child::write_input(std::string_view bytes, Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty() && input_ >= 0) {
        pollfd ready{input_, POLLOUT, 0};
        if (::poll(&ready, 1, milliseconds_left(deadline)) <= 0) {
            return false;
        }
        const ssize_t put = ::write(input_, bytes.data(), bytes.size());
        // With SIGPIPE ignored, a child that has closed its input shows up here as EPIPE.
        if (put < 0 && errno != EINTR && errno != EAGAIN) {
            return false;
        }
        if (put > 0) {
            // A write may take only part: if 2 bytes of "hello" go through, "llo" is left for the
            // next round.
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    return bytes.empty();
}

const std::string& Child::read_output(std::size_t count, Seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // `count` is measured against all output so far, not against new bytes: with 10 bytes held, a
    // count of 15 waits for 5 more. A read may bring more than was asked for.
    while (output_ >= 0 && result_.out.size() < count) {
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds_left(deadline)) <= 0) {
            break;
        }
        drain(output_, result_.out);
    }
    return result_.out;
}

bool Child::wait_for_terminal(std::string_view text, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // Searches everything gathered so far, so a text split between two reads is found, and one
    // that was seen earlier matches at once.
    while (result_.terminal.find(text) == std::string::npos) {
        // Once the terminal is closed the text can't come any more, but the call still waits out
        // its time, by polling no descriptors.
        if (terminal_ < 0) {
            ::poll(nullptr, 0, milliseconds_left(deadline));
            return false;
        }
        pollfd ready{terminal_, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds_left(deadline)) <= 0) {
            return false;
        }
        drain(terminal_, result_.terminal);
    }
    return true;
}

ChildResult Child::finish(Seconds timeout, std::size_t output_limit)
{
    // Gives the child end of file; a program that reads to the end of its input would otherwise
    // wait until the deadline.
    close_fd(input_);
    const auto deadline = Clock::now() + timeout;
    int* const ends[] = {&output_, &errors_, &terminal_};
    std::string* const into[] = {&result_.out, &result_.err, &result_.terminal};
    // The ends are read side by side, because a child blocked on a full error pipe would never
    // finish its output.
    while (output_ >= 0 || errors_ >= 0 || terminal_ >= 0) {
        // Bytes from earlier read_output() calls count too. With a limit of 10 and 4096 bytes
        // read, the first 10 are kept.
        if (output_ >= 0 && result_.out.size() >= output_limit) {
            result_.out.resize(output_limit);
            close_fd(output_);
            continue;
        }
        // poll() passes over the ends already closed, whose descriptors are negative.
        pollfd ready[3];
        for (std::size_t i = 0; i < 3; ++i) {
            ready[i] = {*ends[i], POLLIN, 0};
        }
        if (::poll(ready, 3, milliseconds_left(deadline)) <= 0) {
            result_.timed_out = true;
            break;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            // Any event counts, not just POLLIN: a hang-up can come alone, and drain() then finds
            // the end and closes the descriptor.
            if (ready[i].revents != 0) {
                drain(*ends[i], *into[i]);
            }
        }
    }

    int status = 0;
    rusage usage{};
    // A child can close its streams and run on, so its exit is awaited separately, looking about
    // once a millisecond under the same deadline.
    while (!result_.timed_out && ::wait4(pid_, &status, WNOHANG, &usage) == 0) {
        if (milliseconds_left(deadline) == 0) {
            result_.timed_out = true;
        } else {
            ::usleep(1000);
        }
    }
    // SIGKILL can't be caught, so the wait may block. It also fills in `status` and `usage`: a
    // killed child reports SIGKILL as its signal beside timed_out.
    if (result_.timed_out) {
        ::kill(pid_, SIGKILL);
        ::wait4(pid_, &status, 0, &usage);
    }
    // Keeps the destructor from signalling a process number that may already belong to another
    // process.
    pid_ = -1;
    // Linux counts the peak in KiB.
    result_.peak_memory = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    if (WIFEXITED(status)) {
        result_.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result_.signal = WTERMSIG(status);
    }
    return result_;
}
