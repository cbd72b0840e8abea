// Build tool: packs a help page and its images into one web archive
// (multipart/related), the form the program's help view reads.
//   quorvel_mhtpack OUTPUT TITLE PAGE.html [IMAGE.png ...]
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gmime/gmime.h>
#include <sstream>
#include <string>

namespace {

// Reads the file in binary mode; false is returned only when the file cannot be opened.
bool ReadWhole(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

std::string BaseName(const std::string& path)
{
    // Only '/' counts as a separator, so a path containing backslashes is kept whole.
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Text parts are marked utf-8. The Content-Location is the bare file name, so the page's
// references to its images resolve inside the archive.
GMimePart* MakePart(const char* type, const char* subtype, const std::string& bytes,
                    const std::string& location, GMimeContentEncoding encoding)
{
    GMimePart* part = g_mime_part_new_with_type(type, subtype);
    if (std::string(type) == "text") {
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "utf-8");
    }
    g_mime_part_set_content_location(part, location.c_str());
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeDataWrapper* wrapper =
        g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, wrapper);
    g_mime_part_set_content_encoding(part, encoding);
    // The part now holds the content wrapper, so the local references to the wrapper and the
    // stream are dropped.
    g_object_unref(wrapper);
    g_object_unref(stream);
    return part;
}

} // namespace

int main(int argc, char** argv)
{
    // An output path, a title and the page are required; a usage error exits with status 2.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT TITLE PAGE.html [IMAGE.png ...]\n", argv[0]);
        return 2;
    }
    g_mime_init();
    GMimeMessage* message = g_mime_message_new(TRUE);
    g_mime_message_set_subject(message, argv[2], "utf-8");
    GMimeMultipart* related = g_mime_multipart_new_with_subtype("related");
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(related), "type", "text/html");

    int status = 0;
    // The loop stops at the first unreadable input. The message is still released afterwards, but
    // no output file is written.
    for (int i = 3; i < argc && status == 0; ++i) {
        std::string bytes;
        if (!ReadWhole(argv[i], bytes)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            status = 1;
            break;
        }
        const std::string name = BaseName(argv[i]);
        // The first input is always taken as the HTML page and sent quoted-printable. Every later
        // input is labelled image/png and sent base64, whatever its extension.
        const bool page = i == 3;
        GMimePart* part =
            page ? MakePart("text", "html", bytes, name, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
                 : MakePart("image", "png", bytes, name, GMIME_CONTENT_ENCODING_BASE64);
        g_mime_multipart_add(related, GMIME_OBJECT(part));
        g_object_unref(part);
    }
    g_mime_message_set_mime_part(message, GMIME_OBJECT(related));
    g_object_unref(related);

    if (status == 0) {
        GMimeStream* out =
            g_mime_stream_fs_open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644, nullptr);
        if (out == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            status = 1;
        } else {
            // A failed write or flush sets status 1 without printing a message.
            if (g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, out) < 0 ||
                g_mime_stream_flush(out) != 0) {
                status = 1;
            }
            g_object_unref(out);
        }
    }
    g_object_unref(message);
    g_mime_shutdown();
    return status;
}
