/*
 * Turns the ids of resource locations into something that can be loaded: it runs the hook of the
 * current context, fills in placeholders, and tells remote ids from local ones.
 */
#include "platform/catalog/Location.h"

#include "platform/catalog/ContentPaths.h"
#include "platform/core/Context.h"

namespace engine::content {

namespace {
// One per client context: each client's update manager sets its own.
struct HookHolder {
    InternalIdTransform hook;
};
InternalIdTransform& Hook() {
    return Context::Current().Get<HookHolder>().hook;
}

void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
    // The search resumes after the inserted text, so a replacement that contains the placeholder
    // itself cannot loop forever.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}
}  // namespace

void SetInternalIdTransform(InternalIdTransform transform) {
    Hook() = std::move(transform);
}

std::string TransformInternalId(const ResourceLocation& location) {
    const InternalIdTransform& hook = Hook();
    return hook ? hook(location) : location.internalId;
}

std::string ExpandPlaceholders(std::string_view id) {
    std::string out(id);
    ReplaceAll(out, "{RuntimePath}", RuntimePath());
    ReplaceAll(out, "{CachePath}", CatalogCacheFolder());
    return out;
}

bool IsRemoteId(std::string_view id) {
    return id.starts_with("http://") || id.starts_with("https://");
}

std::string LocalPath(std::string_view id) {
    if (id.starts_with("file://")) id.remove_prefix(7);
    return std::string(id);
}

}  // namespace engine::content
