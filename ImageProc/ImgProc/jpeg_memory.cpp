// libjpeg data source and destination over memory blocks.
#include "ImageProc/ImgProc/jpeg_memory.h"

#include <cstring>

#include <jerror.h>

namespace imgproc {

namespace {

// Feeds libjpeg from a memory block and collects its output into another, passing both through a
// 4096-byte buffer. The install functions place a manager in the object's own pool and reset its
// position; libjpeg then calls the callbacks as it needs input or fills its output. Failures leave
// through the object's error manager, so that must be set up beforehand. The size query is meant
// for after jpeg_finish_compress, when the last partial chunk has been counted.
constexpr std::size_t kChunk = 4096;

// pub must stay first: libjpeg holds a pointer to it, and the callbacks cast that pointer back to
// the whole structure.
struct MemorySource {
    jpeg_source_mgr pub;
    const JOCTET* data;
    std::size_t size;
    std::size_t position;
    JOCTET* buffer;
    bool startOfFile;
};

// pub comes first for the same cast. total never exceeds capacity, which flushChunk relies on.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    JOCTET* output;
    std::size_t capacity;
    std::size_t total;
    JOCTET* buffer;
};

void initSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<MemorySource*>(cinfo->src)->startOfFile = true;
}

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    // A 10000-byte block is served as 4096, 4096 and 1808 bytes; the call after that finds nothing
    // left.
    std::size_t count = src->size - src->position;
    if (count > kChunk)
        count = kChunk;
    if (count > 0) {
        std::memcpy(src->buffer, src->data + src->position, count);
        src->position += count;
    } else {
        // Nothing was ever delivered, so the input is empty. That is an error rather than a
        // truncation, and ERREXIT does not return.
        if (src->position == 0)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A truncated stream ends cleanly with an end-of-image marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        count = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = count;
    src->startOfFile = false;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long n)
{
    if (n <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    // Skipping 5000 bytes with 1000 buffered uses those up, refills with 4096 and moves on 4000,
    // leaving 96. Past the end each refill still supplies the two marker bytes, so the loop
    // terminates.
    while (static_cast<std::size_t>(n) > src->bytes_in_buffer) {
        n -= static_cast<long>(src->bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= static_cast<std::size_t>(n);
}

void termSource(j_decompress_ptr) {}

void initDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // Taken from the image pool, which libjpeg releases when the image ends, so each compression
    // allocates its own buffer.
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kChunk));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kChunk;
}

void flushChunk(j_compress_ptr cinfo, MemoryDestination* dest, std::size_t count)
{
    // Compared by subtraction so that the sum cannot overflow. On failure ERREXIT leaves before
    // the copy.
    if (count > dest->capacity - dest->total)
        ERREXIT(cinfo, JERR_BUFFER_SIZE);
    std::memcpy(dest->output + dest->total, dest->buffer, count);
    dest->total += count;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // libjpeg calls this with the buffer full, so the whole chunk goes out without consulting
    // free_in_buffer.
    flushChunk(cinfo, dest, kChunk);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kChunk;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // What remains after the full chunks: for a 10000-byte stream 2288 bytes are free, so 1808 are
    // flushed.
    const std::size_t count = kChunk - dest->pub.free_in_buffer;
    if (count > 0)
        flushChunk(cinfo, dest, count);
}

} // namespace

void JpegMemorySource(j_decompress_ptr cinfo, const std::uint8_t* data, std::size_t size)
{
    // Created once per object; a manager installed by someone else is replaced, not reused.
    if (!cinfo->src || cinfo->src->init_source != initSource) {
        // The permanent pool lasts until the object is destroyed, so a later call can reuse the
        // manager for another stream.
        auto* src = static_cast<MemorySource*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
        src->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kChunk));
        cinfo->src = &src->pub;
    }
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->data = data;
    // Null data counts as an empty stream and fails at the first fill.
    src->size = data ? size : 0;
    src->position = 0;
    src->startOfFile = false;
    src->pub.next_input_byte = nullptr;
    // An empty buffer makes the library's first read call fillInputBuffer.
    src->pub.bytes_in_buffer = 0;
}

void JpegMemoryDestination(j_compress_ptr cinfo, std::uint8_t* out, std::size_t capacity)
{
    if (!cinfo->dest || cinfo->dest->init_destination != initDestination) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    }
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.init_destination = initDestination;
    dest->pub.empty_output_buffer = emptyOutputBuffer;
    dest->pub.term_destination = termDestination;
    dest->output = out;
    // A null output gets no capacity, so the first flush raises an error instead of writing.
    dest->capacity = out ? capacity : 0;
    dest->total = 0;
    dest->buffer = nullptr;
}

std::size_t GetJpegMemoryDestinationSize(j_compress_ptr cinfo)
{
    // The callback's address identifies the manager as this one before the cast.
    if (!cinfo->dest || cinfo->dest->init_destination != initDestination)
        return 0;
    return reinterpret_cast<MemoryDestination*>(cinfo->dest)->total;
}

} // namespace imgproc
