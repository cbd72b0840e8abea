/*
 * Turns an archive's bytes into an MhtArchive with GMime. ParseMhtArchive builds a message from a
 * memory stream, then Collector walks its MIME tree depth first, decoding each leaf part into a
 * resource and filing it under its location, that location's last element and its Content-ID. The
 * first HTML part becomes the root unless a later one carries the multipart's start ID. GMime is
 * initialised once per process before any parsing, and every object this code creates is held by a
 * GRef, while objects GMime only lends (content types, child parts) are left unwrapped.
 */
#include "app/MhtArchive.h"

#include <gmime/gmime.h>
#include <memory>

namespace {

// GMime objects are GObjects; each owner drops its reference on scope exit.
struct GObjectUnref
{
    void operator()(void* object) const
    {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectUnref>;

void InitGMimeOnce()
{
    // A function-local static runs its initialiser exactly once, even when several threads call at
    // the same time.
    static const bool initialised = [] {
        g_mime_init();
        return true;
    }();
    (void)initialised;
}

std::string MimeTypeOf(GMimeObject* object)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (type == nullptr) {
        // A part with no content type is read as text/plain, the MIME default.
        return "text/plain";
    }
    char* text = g_mime_content_type_get_mime_type(type);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    // Lowercased so the comparison with "text/html" also matches "Text/HTML".
    for (char& c : out) {
        c = static_cast<char>(g_ascii_tolower(c));
    }
    return out;
}

std::string ParameterOf(GMimeObject* object, const char* name)
{
    const char* value = g_mime_object_get_content_type_parameter(object, name);
    return value != nullptr ? value : "";
}

std::string ContentOf(GMimePart* part)
{
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (wrapper == nullptr) {
        return {};
    }
    GRef<GMimeStream> memory(g_mime_stream_mem_new());
    // Writing the wrapper out decodes the part's transfer encoding, such as base64, so data holds
    // the decoded bytes; on failure the resource keeps empty data.
    if (g_mime_data_wrapper_write_to_stream(wrapper, memory.get()) < 0) {
        return {};
    }
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.get()));
    // The byte array belongs to the memory stream, so it is copied into the string before the
    // stream is released on return.
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

std::string StripAngles(std::string_view id)
{
    // "<a@b>" becomes "a@b"; a lone "<" or an unbalanced id is returned unchanged.
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
        id = id.substr(1, id.size() - 2);
    }
    return std::string(id);
}

struct Collector
{
    MhtArchive archive;
    std::string startId; // Content-ID of the root part when the archive names one
    bool haveRoot = false;

    void Add(GMimeObject* object)
    {
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            // The outermost multipart is visited first, so its start parameter wins and nested
            // multiparts cannot replace it.
            if (startId.empty()) {
                startId = StripAngles(ParameterOf(object, "start"));
            }
            const int count = g_mime_multipart_get_count(multipart);
            for (int i = 0; i < count; ++i) {
                Add(g_mime_multipart_get_part(multipart, i));
            }
            return;
        }
        if (!GMIME_IS_PART(object)) {
            return;
        }
        GMimePart* part = GMIME_PART(object);
        MhtResource resource{MimeTypeOf(object), ParameterOf(object, "charset"), ContentOf(part)};
        const char* location = g_mime_part_get_content_location(part);
        const char* id = g_mime_object_get_content_id(object);
        // startId had its angle brackets stripped so it can be compared with the part's Content-ID
        // as GMime returns it.
        const bool isStart = !startId.empty() && id != nullptr && startId == id;
        // The first HTML part becomes the root; a later HTML part replaces it only if its
        // Content-ID matches the start parameter.
        if (resource.mimeType == "text/html" && (!haveRoot || isStart)) {
            archive.root = resource;
            haveRoot = true;
        }
        if (location != nullptr && *location != '\0') {
            archive.resources.emplace(location, resource);
            archive.resources.emplace(MhtLastElement(location), resource);
        }
        if (id != nullptr && *id != '\0') {
            // The "cid:" prefix lets page references written as "cid:<id>" be looked up directly.
            archive.resources.emplace(std::string("cid:") + id, resource);
        }
    }
};

} // namespace

std::optional<MhtArchive> ParseMhtArchive(std::string_view bytes)
{
    InitGMimeOnce();
    // The memory stream copies the bytes, so the caller's buffer may go.
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GRef<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
    if (!message) {
        return std::nullopt;
    }
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    if (body == nullptr) {
        return std::nullopt;
    }
    Collector collector;
    collector.Add(body);
    // Resources without any HTML part still count as no archive.
    if (!collector.haveRoot) {
        return std::nullopt;
    }
    return std::move(collector.archive);
}
