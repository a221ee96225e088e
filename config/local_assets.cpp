/*
 * Keeps pages in compressed form and unpacks them on each load, with no cache of the plain text. A
 * load finds the stored bytes by path, streams them through a Brotli decoder and returns the text,
 * folding any failure into an empty result. The functions share no mutable state beyond the asset
 * record the caller passes in.
 */
#include "config/local_assets.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <brotli/decode.h>

#include "config/compiled_resources.h"

namespace config {

LocalAssets compiled_local_assets() {
    auto page = compiled_resource("index.html.br");
    if (!page) {
        // The page is linked into this library; its absence is a broken build.
        std::fputs("the compiled-in placeholder page is missing\n", stderr);
        std::abort();
    }
    LocalAssets assets;
    // The key carries the leading slash, and lookups are exact, so "index.html" or "/" would not
    // find this page.
    assets.files.emplace("/index.html", std::move(*page));
    return assets;
}

const std::vector<std::uint8_t>* find_compressed_asset(const LocalAssets& assets,
                                                       std::string_view path) {
    // The map's transparent comparator lets a string_view be looked up without building a string.
    // The returned pointer refers into the map and lasts as long as that entry does.
    auto it = assets.files.find(path);
    return it == assets.files.end() ? nullptr : &it->second;
}

std::optional<std::string> load_local_asset(const LocalAssets& assets, std::string_view path) {
    const auto* compressed = find_compressed_asset(assets, path);
    if (compressed == nullptr) {
        return std::nullopt;
    }
    auto plain = brotli_decompress(*compressed);
    if (!plain) {
        // The decoder's error text is dropped here, so a caller cannot tell a damaged asset from
        // an absent one.
        return std::nullopt;
    }
    return std::move(*plain);
}

std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> data) {
    // The custom deleter frees the decoder on every return path below.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) {
        return std::unexpected("cannot create a Brotli decoder");
    }
    std::string out;
    std::size_t available_in = data.size();
    const std::uint8_t* next_in = data.data();
    std::uint8_t buffer[16384];
    while (true) {
        // The output window is reset on each round, while the input pointer and count carry over,
        // so decoding resumes where it stopped.
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                    &available_out, &next_out, nullptr);
        // Appended before the result is examined, because the final round can deliver data as
        // well. A page of 40,000 bytes that fills the buffer twice arrives as 16,384, 16,384 and
        // 7,232.
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_SUCCESS:
                // The decoder stops at the end of its stream, so leftover input means that the
                // data is more than one clean stream.
                if (available_in != 0) {
                    return std::unexpected("trailing bytes after the Brotli stream");
                }
                return out;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                // All input was offered from the start, so a request for more can only mean that
                // the stream ends early; empty input ends here too.
                return std::unexpected("truncated Brotli stream");
            case BROTLI_DECODER_RESULT_ERROR:
            default:
                return std::unexpected(
                    std::string("Brotli stream is corrupt: ") +
                    BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
        }
    }
}

}  // namespace config
