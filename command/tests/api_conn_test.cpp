/*
 * Tests the connection table and its socket layer. The tests cover slot limits and handle
 * validity, the default port and its environment override, disconnect answers, a receive hook that
 * stops at a zero byte, and a loopback exchange read back through the message reader. They also
 * cover failure on refused and unresolvable hosts, and polled async-select notices. The fixture
 * disconnects every slot after each test so that no slot carries over. listen_loopback and
 * connect_to build the two ends of a connection, and record gathers the notices into the shared
 * vector.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "api.h"
#include "nc_msgreader.h"

namespace {

struct ApiTest : ::testing::Test {
    void TearDown() override { API_DisconnectAll(); }
};

// A listening slot on an ephemeral loopback port.
int listen_loopback()
{
    int h = API_AllocConnection();
    EXPECT_GE(h, 0);
    API_SetHostName(h, "127.0.0.1", nullptr);
    // Port 0 lets the system pick a free port, which API_GetBoundPort reads back later.
    API_GetConnection(h)->port = 0;
    EXPECT_EQ(API_ConnectToClient(h), 1);
    return h;
}

int connect_to(int port)
{
    int h = API_AllocConnection();
    API_SetHostName(h, "127.0.0.1", nullptr);
    API_SetPort(h, port, nullptr);
    API_SetReadFunc(h, API_RecvHook);
    API_SetWriteFunc(h, API_SendHook);
    return h;
}

struct Notice {
    int socket, event;
    unsigned message;
    intptr_t window;
};
std::vector<Notice> notices;
void record(intptr_t window, unsigned message, int socket, int event)
{
    notices.push_back({socket, event, message, window});
}

}  // namespace

// There are 254 slots, with handles 0 to 253, and the next allocation returns -1. A freed slot
// counts as invalid, yet a setter still writes to it, and it reads back port -1 and udata 0.
TEST_F(ApiTest, TableHoldsTwoHundredFiftyFourSlots)
{
    std::vector<int> handles;
    for (int i = 0; i < API_MAX_CONNECTIONS; i++)
        handles.push_back(API_AllocConnection());
    EXPECT_EQ(handles.front(), 0);
    EXPECT_EQ(handles.back(), 253);
    EXPECT_EQ(API_AllocConnection(), -1);
    EXPECT_EQ(API_IsHandleValid(253), 1);
    EXPECT_EQ(API_IsHandleValid(254), 0);
    EXPECT_EQ(API_IsHandleValid(-1), 0);
    for (int h : handles)
        API_Deallocate(h);
    EXPECT_EQ(API_IsHandleValid(5), 0);
    EXPECT_EQ(API_SetReadFunc(5, API_RecvHook), 1);   // no in-use test
    EXPECT_EQ(API_GetConnection(5)->readHook, &API_RecvHook);
    EXPECT_EQ(API_SetReadFunc(254, API_RecvHook), 0);
    EXPECT_EQ(API_GetConnection(5)->port, -1);
    EXPECT_EQ(API_GetUdata(5), 0);
}

TEST_F(ApiTest, PortAndLabel)
{
    int h = API_AllocConnection();
    API_GetConnection(h)->label[0] = '\0';
    // Port 0 takes the default 2711 and writes the label "PORT:2711". A later port change leaves
    // the label as it was, and a named environment variable supplies the port in place of the
    // number given.
    EXPECT_EQ(API_SetPort(h, 0, nullptr), 1);
    EXPECT_EQ(API_GetConnection(h)->port, 2711);
    EXPECT_STREQ(API_GetConnection(h)->label, "PORT:2711");
    API_SetPort(h, 3000, nullptr);
    EXPECT_EQ(API_GetConnection(h)->port, 3000);
    EXPECT_STREQ(API_GetConnection(h)->label, "PORT:2711");
    setenv("VT_TEST_API_PORT", "4711", 1);
    API_SetPort(h, 0, "VT_TEST_API_PORT");
    EXPECT_EQ(API_GetConnection(h)->port, 4711);
    unsetenv("VT_TEST_API_PORT");
}

TEST_F(ApiTest, DisconnectAnswers)
{
    int none = -1;
    EXPECT_EQ(API_Disconnect(&none), 0);
    int h = API_AllocConnection();
    EXPECT_EQ(API_Disconnect(&h), 1);
    EXPECT_EQ(h, -1);
}

TEST_F(ApiTest, RecvHookStopsAtAZeroByte)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const char bytes[] = {'a', 'b', '\0', 'c'};
    ASSERT_EQ(write(fds[0], bytes, 4), 4);
    char buffer[16];
    int length = 15;
    // Four bytes are sent, but the hook stops at the zero byte, so both the answer and length are
    // 2.
    EXPECT_EQ(API_RecvHook(0, fds[1], buffer, &length), 2);
    EXPECT_EQ(length, 2);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(ApiTest, LoopbackConversation)
{
    int server = listen_loopback();
    int port = API_GetBoundPort(server);
    ASSERT_GT(port, 0);
    API_SetReadFunc(server, API_RecvHook);
    API_SetWriteFunc(server, API_SendHook);

    int client = connect_to(port);
    ASSERT_EQ(API_ConnectToServer(client), 1);
    int accepted = -1;
    ASSERT_EQ(API_Accept(&accepted, server), 1);
    // After the accept, the server slot reports the accepted socket.
    EXPECT_EQ(API_GetSocketFd(server), accepted);

    // Client to server, split over two writes, read by the message reader.
    int n = 5;
    // The two writes "zoom " and "-in;" come back as the single message "zoom -in", with the ";"
    // delimiter removed.
    EXPECT_EQ(API_Write(client, "zoom ", &n), 1);
    n = 4;
    EXPECT_EQ(API_Write(client, "-in;", &n), 1);
    EXPECT_EQ(API_WaitRead(server, 5), 1);
    NcMessageReader *r = nullptr;
    ASSERT_EQ(NC_CreateMessageReader(&r, accepted, ";"), 0);
    ASSERT_EQ(NC_ReadSocketMessage(r, 0), NC_MSG_COMPLETE);
    char *text = nullptr;
    NC_MessageReaderGetText(r, 1, &text);
    EXPECT_STREQ(text, "zoom -in");
    free(text);
    NC_FreeMessageReader(r);

    // And back, through the client-information record.
    ApiClientInfo *info = API_NewClientInfo();
    info->serverHandle = server;
    EXPECT_EQ(API_WriteClient(info, "!0!"), 1);
    EXPECT_EQ(API_PollRequest(client, 5), 1);
    char buffer[16];
    int length = 15;
    API_RecvHook(client, API_GetSocketFd(client), buffer, &length);
    EXPECT_STREQ(buffer, "!0!");
    API_Free(info);

    int h = client;
    EXPECT_EQ(API_Disconnect(&h), 1);
    EXPECT_EQ(API_IsHandleValid(client), 0);
}

TEST_F(ApiTest, RefusedConnectionFails)
{
    int server = listen_loopback();
    int port = API_GetBoundPort(server);
    // Freeing the listening slot leaves nothing on that port, so the connect is refused and the
    // failed client slot is released.
    API_Deallocate(server);   // nobody listens there now
    int client = connect_to(port);
    EXPECT_EQ(API_ConnectToServer(client), 0);
    EXPECT_EQ(API_GetConnection(client)->socket, -1);
    EXPECT_EQ(API_IsHandleValid(client), 0);
}

TEST_F(ApiTest, UnknownHostFails)
{
    int h = API_AllocConnection();
    API_SetHostName(h, "no-such-host.invalid", nullptr);
    EXPECT_EQ(API_ConnectToServer(h), 0);
}

TEST_F(ApiTest, AsyncSelectReportsReadsAndCloses)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    notices.clear();
    API_AsyncSelect(fds[1], 77, 1034, API_FD_READ | API_FD_CLOSE);
    // Nothing is pending yet, so nothing is reported. After the write there is one read notice
    // carrying the window and message given. Closing the peer gives a close notice, and an empty
    // mask stops all reports.
    EXPECT_EQ(API_PollAsyncSelect(record), 0);
    ASSERT_EQ(write(fds[0], "x", 1), 1);
    EXPECT_EQ(API_PollAsyncSelect(record), 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].event, API_FD_READ);
    EXPECT_EQ(notices[0].window, 77);
    EXPECT_EQ(notices[0].message, 1034u);
    char c;
    ASSERT_EQ(read(fds[1], &c, 1), 1);
    close(fds[0]);
    EXPECT_EQ(API_PollAsyncSelect(record), 1);
    EXPECT_EQ(notices.back().event, API_FD_CLOSE);
    API_AsyncSelect(fds[1], 0, 0, 0);
    EXPECT_EQ(API_PollAsyncSelect(record), 0);
    close(fds[1]);
}
