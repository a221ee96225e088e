#include "signin/http.h"

#include <curl/curl.h>

#include <mutex>

#include "tolvo_settings.h"

namespace signin {
namespace {

constexpr long kConnectTimeoutMs = 4000;
constexpr long kTotalTimeoutMs = 8000;
constexpr long kFallbackTimeoutMs = 30000;
constexpr const char* kUserAgent = "TolvoDesktop-Signin/0.1.0";

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Options every request of a client carries. Cookies, redirects and retries are libcurl's
// defaults (all off); signals stay off because requests run on worker threads.
bool set_common_options(CURL* handle) {
    return curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
}

CurlHandle configured_handle() {
    CurlHandle handle(curl_easy_init());
    if (!handle || !set_common_options(handle.get()) ||
        curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs) != CURLE_OK ||
        curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, kTotalTimeoutMs) != CURLE_OK ||
        curl_easy_setopt(handle.get(), CURLOPT_USERAGENT, kUserAgent) != CURLE_OK) {
        return nullptr;
    }
    return handle;
}

CurlHandle fallback_handle() {
    CurlHandle handle(curl_easy_init());
    if (!handle || !set_common_options(handle.get()) ||
        curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, kFallbackTimeoutMs) != CURLE_OK) {
        return nullptr;
    }
    return handle;
}

// What the callbacks collect during one transfer.
struct Transfer {
    CURL* handle = nullptr;
    long status = 0;  // the final status, once its headers have ended
    std::string body;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200) {  // interim 1xx answers end their headers too
            transfer->status = code;
        }
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    try {
        static_cast<Transfer*>(user)->body.append(data, size * count);
        return size * count;
    } catch (...) {
        return 0;  // no exception may cross libcurl; 0 ends the transfer as a write error
    }
}

}  // namespace

std::string_view net_error_name(NetError error) {
    switch (error) {
        case NetError::Refused:
            return "refused";
        case NetError::Unavailable:
            return "unavailable";
        case NetError::BadReply:
            return "bad-reply";
    }
    return "unavailable";
}

void HttpClient::HandleDeleter::operator()(void* handle) const {
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

HttpClient http_client() {
    init_curl_once();
    CurlHandle handle = configured_handle();
    if (!handle) {
        handle = fallback_handle();
    }
    return HttpClient{std::unique_ptr<void, HttpClient::HandleDeleter>(handle.release())};
}

std::expected<nlohmann::json, NetError> read_reply(const HttpReply& reply) {
    if (reply.status == 401 || reply.status == 403) {
        return std::unexpected(NetError::Refused);
    }
    if (reply.status < 200 || reply.status > 299) {
        return std::unexpected(NetError::Unavailable);
    }
    if (!reply.body_complete) {
        return std::unexpected(NetError::BadReply);
    }
    auto value = nlohmann::json::parse(reply.body, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        return std::unexpected(NetError::BadReply);
    }
    return value;
}

bool is_valid_header_value(std::string_view value) {
    for (unsigned char c : value) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::expected<HttpReply, NetError> post_json(const HttpClient& client, std::string_view path,
                                             const nlohmann::json& body,
                                             std::optional<std::string_view> bearer) {
    // Checked before anything else: a token from a page must never split or end a header.
    if (bearer && !is_valid_header_value(*bearer)) {
        return std::unexpected(NetError::Unavailable);
    }
    if (!client.handle) {
        return std::unexpected(NetError::Unavailable);
    }
    CurlHandle handle(curl_easy_duphandle(static_cast<CURL*>(client.handle.get())));
    if (!handle) {
        return std::unexpected(NetError::Unavailable);
    }

    HeaderList headers;
    auto add_header = [&](const std::string& line) {
        curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
        if (longer != nullptr) {
            headers.release();
            headers.reset(longer);
        }
        return longer != nullptr;
    };
    // "Expect:" keeps libcurl from holding back a larger body for a 100-continue.
    if (!add_header("Content-Type: application/json") || !add_header("Expect:") ||
        (bearer && !add_header("Authorization: Bearer " + std::string(*bearer)))) {
        return std::unexpected(NetError::Unavailable);
    }

    const std::string url = std::string(tolvo::settings::signin_api_base) + std::string(path);
    // nlohmann::json keeps object keys sorted; a text that is not UTF-8 is sent with U+FFFD
    // rather than throwing.
    const std::string payload = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Transfer transfer;
    transfer.handle = handle.get();
    CURL* h = handle.get();
    const bool set = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                     curl_easy_setopt(h, CURLOPT_POST, 1L) == CURLE_OK &&
                     curl_easy_setopt(h, CURLOPT_POSTFIELDS, payload.data()) == CURLE_OK &&
                     curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                                      static_cast<curl_off_t>(payload.size())) == CURLE_OK &&
                     curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
                     curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK &&
                     curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
                     curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
                     curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    if (!set) {
        return std::unexpected(NetError::Unavailable);
    }

    const CURLcode result = curl_easy_perform(h);
    if (transfer.status == 0) {
        return std::unexpected(NetError::Unavailable);  // no answer arrived
    }
    return HttpReply{transfer.status, result == CURLE_OK, std::move(transfer.body)};
}

}  // namespace signin
