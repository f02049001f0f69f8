// The runtime viewer's command sources as a peer sees them: standard input
// through the command-line process, a TCP server the viewer opens, and TCP
// servers the viewer connects to. Each case starts the program, talks to it
// over loopback sockets or pipes and waits for it to end by itself.
#include "vt_wine_gtest.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::string dir_of(const std::string &path)
{
    return path.substr(0, path.rfind('/'));
}

class Connections : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : fds_)
            close(fd);
    }

    // Starts the viewer; with pipes, *in and *out are our ends of its
    // standard input and output.
    void start(const std::vector<std::string> &args, int *in = nullptr, int *out = nullptr)
    {
        std::vector<std::string> all = {"/usr/lib/wine/wine64", VT_HOST_PROGRAM, "-batch",
                                        "-nowindow"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"VECTOVIEW_RUNTIME=" + dir_of(VT_CMDLN_PROGRAM)};
        for (char **e = environ; *e; e++)
            if (strncmp(*e, "VECTOVIEW_RUNTIME=", 18) != 0)
                env.push_back(*e);
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pin[2] = {-1, -1}, pout[2] = {-1, -1};
        if (in && out) {
            ASSERT_EQ(pipe(pin), 0);
            ASSERT_EQ(pipe(pout), 0);
            posix_spawn_file_actions_adddup2(&actions, pin[0], 0);
            posix_spawn_file_actions_adddup2(&actions, pout[1], 1);
            posix_spawn_file_actions_addclose(&actions, pin[1]);
            posix_spawn_file_actions_addclose(&actions, pout[0]);
        }
        ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (in && out) {
            close(pin[0]);
            close(pout[1]);
            *in = pin[1];
            *out = pout[0];
            fds_.push_back(pout[0]);
        }
    }

    // The program's exit code, or -1 when it is still running after the bound.
    int wait_exit(int seconds = 60)
    {
        for (int i = 0; i < seconds * 10; i++) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            usleep(100000);
        }
        return -1;
    }

    int track(int fd)
    {
        fds_.push_back(fd);
        return fd;
    }

    pid_t pid_ = -1;
    std::vector<int> fds_;
};

sockaddr_in loopback(int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A listening socket on the port (0: any free one); -1 when it is taken.
int listen_on(int port, int *bound)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = loopback(port);
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, 1) != 0) {
        close(s);
        return -1;
    }
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
    *bound = ntohs(a.sin_port);
    return s;
}

int free_port()
{
    int port = 0;
    int s = listen_on(0, &port);
    close(s);
    return port;
}

int accept_within(int listener, int seconds)
{
    pollfd p = {listener, POLLIN, 0};
    if (poll(&p, 1, seconds * 1000) != 1)
        return -1;
    return accept(listener, nullptr, nullptr);
}

// Connects, retrying while the viewer starts up.
int connect_within(int port, int seconds)
{
    for (int i = 0; i < seconds * 10; i++) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(port);
        if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return s;
        close(s);
        usleep(100000);
    }
    return -1;
}

void send_text(int s, const std::string &text)
{
    ASSERT_EQ(send(s, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
}

// What the peer sends until `until` has arrived (or the bound or the end).
std::string read_until(int s, const std::string &until, int seconds = 30)
{
    std::string got;
    for (int i = 0; i < seconds * 10 && got.find(until) == std::string::npos; i++) {
        pollfd p = {s, POLLIN, 0};
        if (poll(&p, 1, 100) != 1)
            continue;
        char buf[512];
        ssize_t n = read(s, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
    }
    return got;
}

}  // namespace

TEST_F(Connections, StandardInputRunsThroughTheCommandLineProcess)
{
    int in = -1, out = -1;
    start({"-stdin"}, &in, &out);
    const std::string commands = "echo hello from stdin\nzoom -in\necho second line\n";
    ASSERT_EQ(write(in, commands.data(), commands.size()), ssize_t(commands.size()));
    close(in);   // end of input: the viewer runs what came and ends
    std::string got = read_until(out, "second line", 60);
    EXPECT_NE(got.find("hello from stdin"), std::string::npos) << got;
    EXPECT_NE(got.find("second line"), std::string::npos) << got;
    EXPECT_EQ(wait_exit(), 0);
}

int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// Each command's answer is "!0!" (done) or "!1!" (failed), in order.
TEST_F(Connections, ServerAnswersEachCommand)
{
    int port = free_port();
    start({"-server", std::to_string(port)});
    int s = connect_within(port, 60);
    ASSERT_GE(s, 0);
    track(s);
    send_text(s, "echo first;");
    EXPECT_EQ(read_until(s, "!0!"), "!0!");

    // A message split over packets is one command.
    send_text(s, "ech");
    usleep(300000);
    send_text(s, "o split;");
    EXPECT_EQ(read_until(s, "!0!"), "!0!");

    // A failing command answers !1!; garbage fails and the connection stays.
    send_text(s, "zoom -in;");
    EXPECT_EQ(read_until(s, "!1!"), "!1!");
    send_text(s, std::string("\x01\xff\x80\"unclosed;", 13));
    EXPECT_EQ(read_until(s, "!1!"), "!1!");
    send_text(s, "echo still here;");
    EXPECT_EQ(read_until(s, "!0!"), "!0!");

    // A block is read by the command itself, up to its end, and runs as one text.
    send_text(s, "blockbegin;echo in a block;zoom -in;blockend;echo after;");
    EXPECT_EQ(read_until(s, "!0!!0!"), "!0!!0!");

    // Closing mid-message drops the connection; with nothing left the viewer ends.
    send_text(s, "echo never");
    close(s);
    fds_.pop_back();
    EXPECT_EQ(wait_exit(), 0);
}

TEST_F(Connections, ClientConnectsToAServer)
{
    int port = 0;
    int listener = track(listen_on(0, &port));
    ASSERT_GE(listener, 0);
    start({"-client", std::to_string(port), "-host", "127.0.0.1"});
    int s = accept_within(listener, 60);
    ASSERT_GE(s, 0);
    track(s);
    send_text(s, "echo one;zoom -in;");
    EXPECT_EQ(read_until(s, "!1!"), "!0!!1!");
    close(s);
    fds_.pop_back();
    EXPECT_EQ(wait_exit(), 0);
}

TEST_F(Connections, SpecialPortFramesByLineFeed)
{
    int port = 0;
    int listener = listen_on(2741, &port);
    if (listener < 0)
        GTEST_SKIP() << "port 2741 is in use";
    track(listener);
    start({"-client", "2741", "-host", "127.0.0.1"});
    int s = accept_within(listener, 60);
    ASSERT_GE(s, 0);
    track(s);
    // One line is one message: the ';' inside separates statements, not messages.
    send_text(s, "echo a;echo b\n");
    std::string got = read_until(s, "!0!");
    got += read_until(s, "never", 1);
    EXPECT_EQ(got, "!0!");
    close(s);
    fds_.pop_back();
    EXPECT_EQ(wait_exit(), 0);
}

TEST_F(Connections, ServerListensOnLoopbackOnly)
{
    int port = free_port();
    start({"-server", std::to_string(port)});
    int s = connect_within(port, 60);
    ASSERT_GE(s, 0);
    track(s);
    // Another address of this machine finds nobody listening.
    int other = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    a.sin_addr.s_addr = htonl(0x7f000002);   // 127.0.0.2
    EXPECT_NE(connect(other, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    close(other);
    close(s);
    fds_.pop_back();
    EXPECT_EQ(wait_exit(), 0);
}
