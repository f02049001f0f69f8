/*
 * Drives the terminator-delimited socket message reader over a local stream socket pair: the test
 * writes to one end and the reader reads from the other. Cases cover terminator matching that
 * restarts inside a failed partial match, stopping exactly at the terminator, partial messages
 * kept across calls, messages spanning several 512-byte blocks, and the connection ending on peer
 * close or on a message that grows too long.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "nc_msgreader.h"

namespace {

struct Pair {
    int peer = -1, local = -1;
    // If socketpair fails both ends stay -1, and the destructor closes only descriptors that were
    // opened.
    Pair() { int fds[2]; if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) { peer = fds[0]; local = fds[1]; } }
    ~Pair() { if (peer >= 0) close(peer); if (local >= 0) close(local); }
    void send(const std::string &s) const { ASSERT_EQ(write(peer, s.data(), s.size()), (ssize_t)s.size()); }
};

std::string text_of(NcMessageReader *r, int cut)
{
    char *t = nullptr;
    EXPECT_EQ(NC_MessageReaderGetText(r, cut, &t), 0);
    // Cut 1 drops the terminator and 0 keeps it. A null text becomes "<null>" so a missing result
    // still compares as a string.
    std::string s = t ? t : "<null>";
    free(t);
    return s;
}

struct Reader {
    NcMessageReader *r = nullptr;
    Reader(int fd, const char *term) { EXPECT_EQ(NC_CreateMessageReader(&r, fd, term), 0); }
    ~Reader() { NC_FreeMessageReader(r); }
};

}  // namespace

TEST(MessageReader, CompletesAtTheTerminator)
{
    struct Case { const char *term, *input, *whole, *cut; } cases[] = {
        {";", "a;", "a;", "a"},
        {"\n", "zoom -in\n", "zoom -in\n", "zoom -in"},
        {"blockend;", "x;y;blockend;", "x;y;blockend;", "x;y;"},
        // A match that fails part way must not hide one that starts inside it.
        {"blockend;", "bblockend;", "bblockend;", "b"},
        {"aab", "aaab", "aaab", "a"},
    };
    for (const Case &c : cases) {
        Pair p;
        Reader rd(p.local, c.term);
        p.send(c.input);
        EXPECT_EQ(NC_ReadSocketMessage(rd.r, 1), NC_MSG_COMPLETE) << c.input;
        EXPECT_EQ(text_of(rd.r, 0), c.whole);
        EXPECT_EQ(text_of(rd.r, 1), c.cut);
    }
}

TEST(MessageReader, TakesNoByteBeyondTheTerminator)
{
    Pair p;
    Reader rd(p.local, ";");
    p.send("one;two;");
    // Both messages arrive in one write, but each call stops at its terminator, so "two" is left
    // for the next call.
    ASSERT_EQ(NC_ReadSocketMessage(rd.r, 0), NC_MSG_COMPLETE);
    EXPECT_EQ(text_of(rd.r, 1), "one");
    ASSERT_EQ(NC_ReadSocketMessage(rd.r, 0), NC_MSG_COMPLETE);
    EXPECT_EQ(text_of(rd.r, 1), "two");
    // Nothing is pending, so the call gives NC_MSG_WOULD_BLOCK and the text is empty, not the
    // previous message.
    EXPECT_EQ(NC_ReadSocketMessage(rd.r, 1), NC_MSG_WOULD_BLOCK);
    EXPECT_EQ(text_of(rd.r, 1), "");
}

TEST(MessageReader, KeepsAPartialMessageAcrossReads)
{
    Pair p;
    Reader rd(p.local, "blockend;");
    p.send("open a.cgm;block");
    // "block" may start the terminator. It is kept until "end;" arrives and the message completes,
    // and the cut text ends before "blockend;".
    EXPECT_EQ(NC_ReadSocketMessage(rd.r, 1), NC_MSG_WOULD_BLOCK);
    p.send("end;");
    EXPECT_EQ(NC_ReadSocketMessage(rd.r, 1), NC_MSG_COMPLETE);
    EXPECT_EQ(text_of(rd.r, 1), "open a.cgm;");
}

TEST(MessageReader, SpansBlocks)
{
    for (size_t n : {511u, 512u, 513u, 5000u}) {
        Pair p;
        Reader rd(p.local, ";");
        std::string body(n, 'x');
        for (size_t i = 0; i < n; i++)
            body[i] = static_cast<char>('a' + i % 26);
        p.send(body + ";");
        ASSERT_EQ(NC_ReadSocketMessage(rd.r, 1), NC_MSG_COMPLETE);
        EXPECT_EQ(text_of(rd.r, 1), body);
        // Body plus terminator is n + 1 bytes in 512-byte blocks, rounded up. For example 512
        // gives 513 bytes and 2 blocks, and 5000 gives 5001 bytes and 10 blocks.
        EXPECT_EQ(rd.r->blockCount, static_cast<int>((n + 1 + 511) / 512)) << n;
    }
}

TEST(MessageReader, ClosedPeerAndOverlongMessageEndTheConnection)
{
    {
        Pair p;
        Reader rd(p.local, ";");
        p.send("half a mess");
        close(p.peer);
        p.peer = -1;
        // The peer closed before a terminator arrived. The unfinished message is dropped and the
        // call reports NC_MSG_CLOSED.
        EXPECT_EQ(NC_ReadSocketMessage(rd.r, 0), NC_MSG_CLOSED);
    }
    {
        Pair p;
        Reader rd(p.local, ";");
        std::string chunk(64 * 1024, 'g');
        int sent = 0;
        // Feed without a terminator until the reader gives up.
        int result = NC_MSG_WOULD_BLOCK;
        // 64 KiB per round, up to 40 rounds. The limit ends the loop even if the reader never
        // gives up, and the stored length must never pass NC_MESSAGE_MAX.
        while (result == NC_MSG_WOULD_BLOCK && sent < 40) {
            p.send(chunk);
            sent++;
            result = NC_ReadSocketMessage(rd.r, 1);
        }
        EXPECT_EQ(result, NC_MSG_CLOSED);
        EXPECT_LE(rd.r->length, NC_MESSAGE_MAX);
    }
}

TEST(MessageReader, ReadableAndModeSwitch)
{
    Pair p;
    Reader rd(p.local, ";");
    EXPECT_EQ(NC_SocketReadable(rd.r), 0);
    p.send("x");
    // Readable turns from 0 to 1 once a byte is waiting, before anything has been read.
    EXPECT_EQ(NC_SocketReadable(rd.r), 1);
    EXPECT_EQ(NC_SocketIoctl(p.local, 3, 0), 0);
    EXPECT_EQ(NC_SocketIoctl(p.local, 7, 0), 7);
    // A null output address is refused with 1. Freeing a null reader does nothing.
    EXPECT_EQ(NC_CreateMessageReader(nullptr, 0, ";"), 1);
    NC_FreeMessageReader(nullptr);
}
