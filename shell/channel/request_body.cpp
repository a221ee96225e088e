// A page's request body is usually in memory already: read it straight through the pollable
// interface. Only when a read would block does the rest wait for the stream to become readable;
// a stream that cannot be polled is spliced asynchronously.
#include "shell/internal/request_body.h"

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "shell/gerror.h"
#include "shell/internal/json_body.h"

namespace shell::detail {
namespace {

constexpr std::size_t first_read_size = 16 * 1024;
constexpr std::size_t large_read_size = 1 << 20;
constexpr std::size_t min_read_size = 1024;

// A large call (a download chunk is a few MiB of text) allocates its body, its parsed string and
// its decoded bytes afresh. Left to glibc's defaults these come from fresh mappings, or from heap
// that was handed back after the previous call, and first touching those pages costs more than
// the call's whole parse. From the first large body on, allocations up to 16 MiB come from the
// heap and up to 32 MiB may stay free at its top, so each chunk reuses the pages of the one
// before; a run that never receives one keeps glibc's defaults.
void keep_large_call_memory() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 16 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
    });
}

struct PollRead {
    AdoptedRef<GInputStream> stream;
    BodyDone done;
    std::string body;
};

void read_until_blocked(std::unique_ptr<PollRead> read);

gboolean on_readable(GObject* /*stream*/, gpointer data) {
    read_until_blocked(std::unique_ptr<PollRead>(static_cast<PollRead*>(data)));
    return G_SOURCE_REMOVE;
}

void read_until_blocked(std::unique_ptr<PollRead> read) {
    auto* pollable = G_POLLABLE_INPUT_STREAM(read->stream.get());
    std::string& body = read->body;
    for (;;) {
        // WebKit's body stream costs about as much per read as the whole body is long, so a
        // body that fills the first small read goes on in reads of at least 1 MiB, doubling;
        // the parser's padding always stays spare.
        if (body.capacity() < body.size() + min_read_size + json_body_padding) {
            if (!body.empty()) {
                keep_large_call_memory();
            }
            const std::size_t next = body.empty()                        ? first_read_size
                                     : body.capacity() < large_read_size ? large_read_size
                                                                         : body.capacity() * 2;
            body.reserve(next + json_body_padding);
        }
        const std::size_t room = body.capacity() - body.size() - json_body_padding;
        GError* error = nullptr;
        gssize got = 0;
        const std::size_t before = body.size();
        body.resize_and_overwrite(before + room, [&](char* data, std::size_t) {
            got = g_pollable_input_stream_read_nonblocking(pollable, data + before, room, nullptr,
                                                           &error);
            return before + static_cast<std::size_t>(std::max<gssize>(got, 0));
        });
        if (got > 0) {
            continue;
        }
        if (got == 0) {
            read->done(std::move(body));
            return;
        }
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
            g_error_free(error);
            AdoptedRef<GSource> source(g_pollable_input_stream_create_source(pollable, nullptr));
            g_source_set_callback(source.get(), G_SOURCE_FUNC(on_readable), read.release(),
                                  nullptr);
            g_source_attach(source.get(), nullptr);
            return;
        }
        read->done(std::unexpected(take_error_text(error)));
        return;
    }
}

struct SpliceRead {
    BodyDone done;
    AdoptedRef<GOutputStream> sink;
};

void spliced(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SpliceRead> read(static_cast<SpliceRead*>(data));
    GError* error = nullptr;
    if (g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error) < 0) {
        read->done(std::unexpected(take_error_text(error)));
        return;
    }
    auto* memory = G_MEMORY_OUTPUT_STREAM(read->sink.get());
    const auto* bytes = static_cast<const char*>(g_memory_output_stream_get_data(memory));
    const std::size_t size = g_memory_output_stream_get_data_size(memory);
    std::string body;
    body.reserve(size + json_body_padding);
    body.assign(bytes ? bytes : "", size);
    read->done(std::move(body));
}

}  // namespace

void read_request_body(AdoptedRef<GInputStream> stream, BodyDone done) {
    if (G_IS_POLLABLE_INPUT_STREAM(stream.get()) &&
        g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(stream.get()))) {
        read_until_blocked(std::make_unique<PollRead>(
            PollRead{.stream = std::move(stream), .done = std::move(done), .body = {}}));
        return;
    }
    auto* read = new SpliceRead{std::move(done),
                                AdoptedRef<GOutputStream>(g_memory_output_stream_new_resizable())};
    g_output_stream_splice_async(
        read->sink.get(), stream.get(),
        static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                              G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
        G_PRIORITY_DEFAULT, nullptr, spliced, read);
}

}  // namespace shell::detail
