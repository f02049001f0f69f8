// JPEG streams held in memory, through libjpeg with a destination manager over
// the caller's buffer and a source manager over the caller's bytes. Neither
// passes its bounds: a full destination fails the compression, an exhausted
// source supplies an end-of-image marker, and a decoded image that would not
// fit the caller's pixel buffer is refused before any row is written.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "codec.h"

namespace {

// Compression quality shared by every later JPG_CompressToMemory call in the process; it is set
// only through JPG_SetQuality and starts at 75.
struct JpgState {
    int quality = 75;
};
JpgState jpg_state;

// The libjpeg error manager must stay the first member: error_exit casts cinfo->err back to this
// struct to reach jump, the point set by setjmp in each entry point.
struct ErrorManager {
    jpeg_error_mgr std;
    jmp_buf jump;
};

// libjpeg calls this on any fatal error. It prints the message and longjmps to the caller's
// setjmp, which destroys the struct and returns failure, so it never returns into libjpeg.
void error_exit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    longjmp(err->jump, 1);
}

// pub must stay first so that cinfo->dest can be cast back to this struct.
struct Destination {
    jpeg_destination_mgr pub;
    JOCTET *buffer;
    size_t capacity;
};

// The caller's whole buffer is offered once, when compression starts.
void dest_init(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<Destination *>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = d->capacity;
}

// libjpeg calls this only when free_in_buffer reaches zero. ERREXIT goes through error_exit and
// ends the compression with -1, so the return is never reached.
boolean dest_empty(j_compress_ptr cinfo)
{
    ERREXIT(cinfo, JERR_BUFFER_SIZE);   // the caller's buffer is fixed
    return FALSE;
}

// Nothing is flushed here; the caller works out the written length from free_in_buffer.
void dest_term(j_compress_ptr) {}

// The manager comes from the permanent pool the first time and is reused if dest is already set;
// jpeg_destroy_compress releases it with the pool.
void memory_dest(j_compress_ptr cinfo, uint8_t *buffer, size_t capacity)
{
    if (!cinfo->dest)
        cinfo->dest = static_cast<jpeg_destination_mgr *>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Destination)));
    auto *d = reinterpret_cast<Destination *>(cinfo->dest);
    d->pub.init_destination = dest_init;
    d->pub.empty_output_buffer = dest_empty;
    d->pub.term_destination = dest_term;
    d->buffer = buffer;
    d->capacity = capacity;
}

const JOCTET eoi_marker[2] = {0xFF, JPEG_EOI};

void src_init(j_decompress_ptr) {}

// All the bytes are handed over at once, so libjpeg calls this only after the data is used up. It
// warns, then supplies an end-of-image marker so decoding ends instead of reading past the
// caller's bytes. It may be called again and again.
boolean src_fill(j_decompress_ptr cinfo)
{
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = eoi_marker;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

// A skip is clamped to the bytes that remain. For example, a skip of 10 with 4 bytes left leaves
// 0, and the next read calls src_fill. A count of zero or less is ignored.
void src_skip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    size_t n = size_t(count) < cinfo->src->bytes_in_buffer ? size_t(count)
                                                            : cinfo->src->bytes_in_buffer;
    cinfo->src->next_input_byte += n;
    cinfo->src->bytes_in_buffer -= n;
}

void src_term(j_decompress_ptr) {}

// The data pointer is stored, not the bytes, so the caller's data must outlive the decompression.
void memory_source(j_decompress_ptr cinfo, const uint8_t *data, size_t size)
{
    if (!cinfo->src)
        cinfo->src = static_cast<jpeg_source_mgr *>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    jpeg_source_mgr *s = cinfo->src;
    s->init_source = src_init;
    s->fill_input_buffer = src_fill;
    s->skip_input_data = src_skip;
    s->resync_to_restart = jpeg_resync_to_restart;
    s->term_source = src_term;
    s->next_input_byte = data;
    s->bytes_in_buffer = size;
}

// Quiet warnings: a damaged stream that still decodes is not worth a line each.
void emit_message(j_common_ptr cinfo, int level)
{
    // Only warnings (level below 0) are considered. num_warnings counts every one of them, but
    // only the first is printed, and only when trace_level is above 0. Trace messages (level 0 and
    // up) are dropped.
    if (level < 0 && cinfo->err->num_warnings++ == 0 && cinfo->err->trace_level > 0)
        (*cinfo->err->output_message)(cinfo);
}

// Must run before jpeg_create_compress or jpeg_create_decompress, which already report through
// cinfo->err.
void set_errors(ErrorManager *err)
{
    jpeg_std_error(&err->std);
    err->std.error_exit = error_exit;
    err->std.emit_message = emit_message;
}

} // namespace

void JPG_SetQuality(int quality)
{
    // Clamped to 0..100, so 150 stores 100 and -5 stores 0. Only compressions started afterwards
    // use it.
    jpg_state.quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
}

int JPG_GetQuality() { return jpg_state.quality; }

int JPG_CompressToMemory(const uint8_t *pixels, int width, int height, int components,
                         uint8_t *buffer, size_t capacity)
{
    if (!pixels || !buffer || width < 1 || height < 1 || width > JPEG_MAX_DIMENSION ||
        height > JPEG_MAX_DIMENSION)
        return -1;
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = &err.std;
    set_errors(&err);
    // Nonzero only when error_exit jumps back, for example when the stream outgrows capacity.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return -1;
    }
    jpeg_create_compress(&cinfo);
    memory_dest(&cinfo, buffer, capacity);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    // Any component count other than 3 is compressed as one-channel grey.
    cinfo.input_components = components == 3 ? 3 : 1;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set first.
    // jpeg_set_quality must follow it, because the defaults reset the quantisation tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, jpg_state.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(width) * size_t(components < 1 ? 1 : components);
    // Rows are passed one at a time. The const_cast exists only because JSAMPROW is not const; the
    // pixels are only read.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Bytes written is capacity minus what is left free. For example, capacity 4096 with 1000 free
    // gives 3096.
    int n = int(capacity - cinfo.dest->free_in_buffer);
    jpeg_destroy_compress(&cinfo);
    return n;
}

// Reads the header and, with pixels, the image (refused when it does not fit
// capacity); the output size goes to the non-null outputs. 1, or 0 on any error.
static int decompress(const uint8_t *data, size_t size, uint8_t *pixels, size_t capacity,
                      int *width, int *height, int *components)
{
    if (!data)
        return 0;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = &err.std;
    set_errors(&err);
    // Any libjpeg error, including a damaged header, ends here with 0.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    memory_source(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    // Output dimensions are computed without starting decompression, so a header-only read decodes
    // no data.
    jpeg_calc_output_dimensions(&cinfo);
    if (width)
        *width = int(cinfo.output_width);
    if (height)
        *height = int(cinfo.output_height);
    if (components)
        *components = cinfo.output_components;
    if (pixels) {
        const size_t stride = size_t(cinfo.output_width) * size_t(cinfo.output_components);
        // The fit test divides instead of multiplying, so it cannot overflow. For example, a
        // 100×50 RGB image has stride 300; a capacity of 14999 gives 14999/300 = 49, which is
        // below 50, so the image is refused. The zero check guards the division.
        if (stride == 0 || size_t(cinfo.output_height) > capacity / stride) {
            jpeg_destroy_decompress(&cinfo);
            return 0;
        }
        jpeg_start_decompress(&cinfo);
        // One row is taken from the image pool, which is released at destroy. Each row is then
        // copied into the caller's buffer, packed with no padding between rows.
        JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                    JPOOL_IMAGE, JDIMENSION(stride), 1);
        uint8_t *out = pixels;
        while (cinfo.output_scanline < cinfo.output_height) {
            jpeg_read_scanlines(&cinfo, row, 1);
            std::memcpy(out, row[0], stride);
            out += stride;
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return 1;
}

int JPG_DecompressFromMemory(const uint8_t *data, size_t size, uint8_t *pixels, size_t capacity)
{
    // A null pixels buffer gives 0 here rather than a header-only read.
    return pixels ? decompress(data, size, pixels, capacity, nullptr, nullptr, nullptr) : 0;
}

int JPG_ReadHeader(const uint8_t *data, size_t size, int *width, int *height, int *components)
{
    return decompress(data, size, nullptr, 0, width, height, components);
}
