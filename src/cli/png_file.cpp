#include "cli/png_file.h"

#include "common/error.h"
#include "common/file_io.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace karvell::cli {

namespace {

void collect(void* context, void* data, int size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    static_cast<std::vector<std::uint8_t>*>(context)->insert(
        static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
}

}  // namespace

void savePng(const std::filesystem::path& path, int width, int height,
             const std::vector<std::uint8_t>& rgb) {
    // The encoder is C: it hands the finished bytes over here, and only this
    // side throws, once it has returned.
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(collect, &png, width, height, 3, rgb.data(), width * 3))
        throwFileError("cannot write the picture", path, "out of memory while compressing it");
    AtomicFileWriter out(path, "picture");
    out.write(png.data(), png.size());
    out.commit();
}

}  // namespace karvell::cli
