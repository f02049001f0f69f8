// Allocation failures through the reader's hooks: nothing stays allocated,
// the code is 2003 and the messages say which block could not be had.
#include <cstdlib>

#include "rti_test_util.h"

namespace {

// counting_alloc refuses any request whose size lies in the inclusive range refuse_from to
// refue_to; with both at the largest size_t only a request of that exact size is refused, so in
// practice every request passes.
size_t refuse_from = ~size_t(0);   // requests from this size ...
size_t refuse_to = ~size_t(0);     // ... to this size fail
// Counts blocks handed out and not yet released; refused requests are not counted, so zero after
// RTI_Term means every block the reader obtained through the hooks was given back.
int    live_blocks;

void *counting_alloc(size_t n)
{
    if (n >= refuse_from && n <= refuse_to)
        return nullptr;
    live_blocks++;
    return malloc(n);
}

void counting_release(void *p)
{
    live_blocks--;
    free(p);
}

// Copies the text of every entry NC_GetMessages reports, oldest first, so the last element is the
// newest message.
std::vector<std::string> messages()
{
    const NcMessageEntry *e;
    int n;
    NC_GetMessages(&e, &n);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
        out.push_back(e[i].text);
    return out;
}

} // namespace

TEST(RtiMemory, HooksCarryEveryBlockAndFailuresAreReported)
{
    std::string path = write_file("mem", BinCgm().begin("metafile").el(0, 5).end().b);
    struct Case { const char *name; size_t from, to; int init_rc, open_rc; std::string last; };
    // Each case gives the inclusive refused size range, the expected return of RTI_Init and of the
    // open, and the newest message. For "scratch buffer" only a 524288-byte request fails, and it
    // fails inside RTI_Init, so the open is never tried.
    const Case cases[] = {
        {"scratch buffer", 524288, 524288, 1, -1,
         "Memory allocation failed with request for 524288 bytes."},
        {"window of a small file", 16, 100, 0, -1, "Unable to obtain memory for parsing buffer."},
        {"input context", 1000, 100000, 0, -1, "Unable to obtain memory for data block."},
        {"nothing refused", ~size_t(0), ~size_t(0), 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NC_ClearMessages();
        refuse_from = c.from;
        refuse_to = c.to;
        // Reset per case, because each pass runs its own RTI_Init and RTI_Term and must balance on
        // its own.
        live_blocks = 0;
        EXPECT_EQ(RTI_Init(counting_alloc, counting_release), c.init_rc);
        if (c.init_rc == 0) {
            uint32_t enc, header;
            int f = RTI_OpenCgmFile(path.c_str(), &enc, &header);
            EXPECT_EQ(f, c.open_rc);
            if (f < 0) {
                EXPECT_EQ(NcLastError, RTI_E_NO_MEMORY);
            } else {
                EXPECT_EQ(RTI_ParseCgmFile(f, 0, 0), 0);
            }
        } else {
            EXPECT_EQ(NcLastError, RTI_E_NO_MEMORY);
        }
        std::vector<std::string> m = messages();
        // An empty message list compares as the empty string, which the "nothing refused" case
        // expects.
        EXPECT_EQ(m.empty() ? "" : m.back(), c.last);
        // RTI_Term runs even after a failed RTI_Init, and the count must still come back to zero.
        RTI_Term();
        EXPECT_EQ(live_blocks, 0);
    }
    NC_ClearMessages();
    remove(path.c_str());
}
