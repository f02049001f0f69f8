// The core's side of a TCP command connection: report text and the answers of
// queued commands reach the peer; polling tells an interactive command to stop.
#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "api.h"
#include "bsh.h"
#include "did_event.h"
#include "nc_api.h"
#include "nc_command.h"
#include "nc_start.h"
#include "nc_state.h"
#include "ngcmd.h"

namespace {

// The core's server connection, its far end a socket pair.
class ApiPeer : public ::testing::Test {
protected:
    // socketpair gives two connected ends. fds_[1] becomes the connection's socket, so whatever
    // API_SendHook writes for this handle can be read on fds_[0]. Registering info_ as the API
    // server is what routes NC_ReportText and NC_ApiSend to this handle.
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        handle_ = API_AllocConnection();
        ASSERT_GE(handle_, 0);
        API_GetConnection(handle_)->socket = fds_[1];
        API_SetWriteFunc(handle_, API_SendHook);
        info_ = API_NewClientInfo();
        info_->serverHandle = handle_;
        NC_SetApiServer(info_);
    }
    void TearDown() override
    {
        // The server is cleared before info_ is freed, so the core never holds a freed record.
        // Disconnecting closes fds_[1], which leaves only fds_[0] to close here.
        NC_SetApiServer(nullptr);
        NC_SetConsoleMode(0);
        API_Free(info_);
        API_DisconnectAll();   // closes fds_[1]
        close(fds_[0]);
    }
    std::string received()
    {
        // Reads until 50 ms pass with no data or the peer end is closed. An empty result means
        // nothing arrived in that window, and each call consumes what it reads.
        std::string got;
        pollfd p = {fds_[0], POLLIN, 0};
        while (poll(&p, 1, 50) == 1) {
            char buf[256];
            ssize_t n = read(fds_[0], buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, size_t(n));
        }
        return got;
    }
    int fds_[2] = {-1, -1};
    int handle_ = -1;
    ApiClientInfo *info_ = nullptr;
};

// Answers 1 only when the first argument is "ok". The count check keeps words[1] from being read
// when no argument was given.
int probe(BshInterpreter *, int count, char **words)
{
    return count > 1 && std::string(words[1]) == "ok";
}

}  // namespace

TEST_F(ApiPeer, ReportTextReachesThePeer)
{
    EXPECT_EQ(NC_ReportText(nullptr, "3 objects selected\n"), 1);
    // Empty text still answers 1 but adds nothing to the stream.
    EXPECT_EQ(NC_ReportText(nullptr, ""), 1);
    EXPECT_EQ(received(), "3 objects selected\n");
}

TEST_F(ApiPeer, QueuedCommandsAnswerTheirConnection)
{
    BshInterpreter *interp = BSH_Create();
    ASSERT_NE(interp, nullptr);
    NcCommandEntry row = {"probe", probe, -1};
    ASSERT_EQ(BSH_AddBuiltin(interp, &row), 1);
    NC_QueueCommand("probe ok", NC_CTX_API, interp, info_);
    NC_QueueCommand("probe no", NC_CTX_API, interp, info_);
    // The two API-context entries write the two answers below. The stdin entry has no client
    // record and writes nothing.
    NC_QueueCommand("probe ok", NC_CTX_STDIN, interp, nullptr);   // no answer
    NC_RunQueuedCommands();
    EXPECT_EQ(received(), "!0!!1!");
    // A closed connection's record names no connection: nothing is written.
    info_->serverHandle = -1;
    NC_QueueCommand("probe ok", NC_CTX_API, interp, info_);
    NC_RunQueuedCommands();
    EXPECT_EQ(received(), "");
    BSH_Destroy(interp);
}

TEST_F(ApiPeer, SendNeedsAValidConnection)
{
    // A null string fails and an empty one succeeds. A handle equal to API_MAX_CONNECTIONS, or no
    // server at all, fails.
    EXPECT_EQ(NC_ApiSend(nullptr), 0);
    EXPECT_EQ(NC_ApiSend(""), 1);
    info_->serverHandle = API_MAX_CONNECTIONS;   // not a connection
    EXPECT_EQ(NC_ApiSend("x"), 0);
    NC_SetApiServer(nullptr);
    EXPECT_EQ(NC_ApiSend("x"), 0);
}

TEST_F(ApiPeer, PollStopsInteractiveCommandsWhenARequestWaits)
{
    int previous = NC_GetCommandContext();
    DIDW_SetInterruptEnable(0);
    NC_SetCommandContext(NC_CTX_MENU);
    // Nothing is waiting on the connection yet, so the poll answers 0. Once request text has been
    // written, the next poll answers 1.
    EXPECT_EQ(NC_ApiPoll(nullptr), 0);
    ASSERT_EQ(write(fds_[0], "zoom -in;", 9), 9);
    EXPECT_EQ(NC_ApiPoll(nullptr), 1);
    NC_SetCommandContext(NC_CTX_HOST);   // only interactive commands poll
    EXPECT_EQ(NC_ApiPoll(nullptr), 0);
    // Restores the context so later tests start where this one did.
    NC_SetCommandContext(previous);
}

TEST_F(ApiPeer, SendToApiSendsItsString)
{
    std::string w[] = {"sendtoapi", "-string", "part 7 ready"};
    // Null-terminated like the interpreter's word arrays.
    char *words[] = {w[0].data(), w[1].data(), w[2].data(), nullptr};
    EXPECT_EQ(NGCMD_SendToApi(nullptr, 3, words), 1);
    EXPECT_EQ(received(), "part 7 ready");
    char *bare[] = {w[0].data(), nullptr};
    EXPECT_EQ(NGCMD_SendToApi(nullptr, 1, bare), 0);   // the string is required
}
