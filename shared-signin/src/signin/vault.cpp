#include "signin/vault.h"

#include <libsecret/secret.h>

#include "signin/text.h"

namespace signin {
namespace {

constexpr const char* kItemLabel = "Tolvo shared sign-in";

// Items are matched by the three attributes only (no xdg:schema), so an item another app of
// the platform wrote, with or without further attributes, is found.
const SecretSchema* record_schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "io.tolvo.desktop.signin.SharedRecord";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"target", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// The item's three lookup attributes; the table borrows the context's strings.
GHashTable* record_attributes(const SigninContext& context) {
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"),
                        const_cast<char*>(context.service.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("username"),
                        const_cast<char*>(context.user.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("target"), const_cast<char*>("default"));
    return attributes;
}

// The search result list with its references.
struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

std::string error_text(const GError* error, const char* fallback) {
    return error != nullptr && error->message != nullptr ? error->message : fallback;
}

// Connects to the session's Secret Service and finds every item of the record, unlocking
// them as needed. Holds its service reference for as long as the items are used.
struct Search {
    SecretService* service = nullptr;
    ItemList found;
    ~Search() { g_clear_object(&service); }
};

std::expected<void, std::string> search(const SigninContext& context, SecretSearchFlags flags,
                                        Search& result) {
    g_autoptr(GError) error = nullptr;
    result.service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (result.service == nullptr) {
        return std::unexpected(error_text(error, "no Secret Service"));
    }
    g_autoptr(GHashTable) attributes = record_attributes(context);
    const auto all =
        static_cast<SecretSearchFlags>(flags | SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
    result.found.items = secret_service_search_sync(result.service, record_schema(), attributes,
                                                    all, nullptr, &error);
    if (error != nullptr) {
        return std::unexpected(error_text(error, "secret store search failed"));
    }
    return {};
}

std::expected<std::string, std::string> secret_text(SecretItem* item) {
    g_autoptr(SecretValue) value = secret_item_get_secret(item);
    if (value == nullptr) {
        g_autoptr(GError) error = nullptr;
        if (!secret_item_load_secret_sync(item, nullptr, &error)) {
            return std::unexpected(error_text(error, "secret could not be read"));
        }
        value = secret_item_get_secret(item);
        if (value == nullptr) {
            return std::unexpected(std::string("secret could not be read"));
        }
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string text(bytes, length);
    if (!is_valid_utf8(text)) {
        return std::unexpected(std::string("secret is not valid UTF-8"));
    }
    return text;
}

}  // namespace

std::expected<std::optional<SharedRecord>, std::string> vault_load(const SigninContext& context) {
    Search result;
    if (auto searched = search(context, SECRET_SEARCH_LOAD_SECRETS, result); !searched) {
        return std::unexpected(searched.error());
    }
    if (result.found.items == nullptr) {
        return std::optional<SharedRecord>();
    }
    auto text = secret_text(SECRET_ITEM(result.found.items->data));
    if (!text) {
        return std::unexpected(text.error());
    }
    return parse_shared_record(*text);
}

std::expected<void, std::string> vault_store(const SigninContext& context, std::string_view json) {
    Search result;
    if (auto searched = search(context, SECRET_SEARCH_NONE, result); !searched) {
        return searched;
    }
    g_autoptr(SecretValue) value =
        secret_value_new(json.data(), static_cast<gssize>(json.size()), "text/plain");
    g_autoptr(GError) error = nullptr;
    if (result.found.items == nullptr) {
        // libsecret's store adds its own xdg:schema attribute; it runs only when no item of any
        // app exists, so it never makes a second item beside another app's one.
        g_autoptr(GHashTable) attributes = record_attributes(context);
        if (!secret_service_store_sync(result.service, record_schema(), attributes,
                                       SECRET_COLLECTION_DEFAULT, kItemLabel, value, nullptr,
                                       &error)) {
            return std::unexpected(error_text(error, "secret store failed"));
        }
        return {};
    }
    // Every matching item gets the new secret, so whichever one a reader finds holds it.
    for (GList* node = result.found.items; node != nullptr; node = node->next) {
        if (!secret_item_set_secret_sync(SECRET_ITEM(node->data), value, nullptr, &error)) {
            return std::unexpected(error_text(error, "secret store failed"));
        }
    }
    return {};
}

std::expected<void, std::string> vault_clear(const SigninContext& context) {
    Search result;
    if (auto searched = search(context, SECRET_SEARCH_NONE, result); !searched) {
        return searched;
    }
    for (GList* node = result.found.items; node != nullptr; node = node->next) {
        g_autoptr(GError) error = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(node->data), nullptr, &error)) {
            return std::unexpected(error_text(error, "secret delete failed"));
        }
    }
    return {};
}

}  // namespace signin
