/*
 * Saves pixels as a PNG in two stages: SDL_image encodes into a byte vector through a custom
 * SDL_RWops, then write_file puts those bytes on disk. The target is therefore not opened or
 * truncated until encoding has succeeded. SDL_image is loaded on first use and kept in a
 * process-wide table. A library that cannot be loaded gets its own status, while later errors
 * return Failed with a message.
 */
#include "drawing/png_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "drawing/image_library.h"
#include "drawing/sdl_library.h"
#include "support/library_symbol.h"

namespace kovrel {

namespace {

constexpr const char* image_soname = "libSDL2_image-2.0.so.0";

std::string loader_error() {
    // dlerror gives null when no error is pending, so the library's name stands in.
    const char* text = dlerror();
    return text != nullptr ? text : image_soname;
}

// An SDL_RWops that appends everything written to a byte vector (data1). It cannot read or
// seek; the PNG encoder only writes.
SDL_RWops memory_sink(std::vector<unsigned char>& bytes) {
    SDL_RWops ops{};
    ops.type = SDL_RWOPS_UNKNOWN;
    ops.size = [](SDL_RWops*) -> Sint64 { return -1; };
    ops.seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    ops.read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    ops.write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        // The vector is reached through a stored pointer, so it must outlive the SDL_RWops.
        auto& out = *static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1);
        const auto* first = static_cast<const unsigned char*>(data);
        // Refuses a product that would overflow size_t; returning 0 tells the encoder nothing was
        // written.
        if (size != 0 && count > SIZE_MAX / size) return 0;
        out.insert(out.end(), first, first + size * count);
        // The result counts items, not bytes: size 4 and count 10 append 40 bytes and return 10.
        return count;
    };
    ops.close = [](SDL_RWops*) { return 0; };
    ops.hidden.unknown.data1 = &bytes;
    return ops;
}

// Writes all of `bytes` to `path`; the system's description of the failure, or "".
std::string write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    // c_str() would end at the NUL, and a different, shorter path would be opened.
    if (path.find('\0') != std::string::npos) return "the path holds a NUL character";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    std::size_t done = 0;
    // write may take only part of the data: if 4096 of 10000 bytes go through, the next round
    // starts at 4096 with 5904 left.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of zero sets no errno, so it is reported as a full disk. The code is saved
            // before close can change errno.
            const int failure = n < 0 ? errno : ENOSPC;
            close(fd);
            return std::strerror(failure);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some write errors only appear at close, so its result counts as well; an interrupted close
    // is not treated as a failure.
    if (close(fd) != 0 && errno != EINTR) return std::strerror(errno);
    return "";
}

}  // namespace

const ImageLibrary* load_image_library(std::string& error) {
    static ImageLibrary table;
    static bool loaded = false;
    // Only success is remembered, so a failed load is tried again on the next call.
    if (loaded) return &table;

    void* handle = dlopen(image_soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = "SDL2_image is not available: " + loader_error();
        return nullptr;
    }
    if (!load_symbol(handle, "IMG_SavePNG_RW", table.SavePNG_RW) ||
        !load_symbol(handle, "IMG_Load", table.Load)) {
        error = "SDL2_image is not usable: " + loader_error();
        dlclose(handle);
        return nullptr;
    }
    loaded = true;  // kept open until exit
    return &table;
}

PngResult save_png(const SdlLibrary& sdl, const std::string& path, int width, int height,
                   const std::uint32_t* argb, bool keep_alpha) {
    using Status = PngResult::Status;
    std::string error;
    const ImageLibrary* image = load_image_library(error);
    if (image == nullptr) return {Status::LibraryMissing, error};

    // The surface only borrows the pixels; SDL_image reads them and never writes.
    SDL_Surface* surface = sdl.CreateRGBSurfaceFrom(const_cast<std::uint32_t*>(argb), width,
                                                    height, 32, width * 4, 0x00FF0000,
                                                    0x0000FF00, 0x000000FF,
                                                    keep_alpha ? 0xFF000000 : 0);
    if (surface == nullptr) return {Status::Failed, "cannot make a picture: " + std::string(sdl.GetError())};
    std::vector<unsigned char> bytes;
    SDL_RWops sink = memory_sink(bytes);
    // The final 0 tells SDL_image not to close the sink, which lives on this stack frame.
    const int encoded = image->SavePNG_RW(surface, &sink, 0);
    sdl.FreeSurface(surface);
    if (encoded != 0 || bytes.empty())
        return {Status::Failed, "cannot encode the picture: " + std::string(sdl.GetError())};

    const std::string failure = write_file(path, bytes);
    if (!failure.empty()) return {Status::Failed, "cannot write " + path + ": " + failure};
    return {Status::Saved, ""};
}

}  // namespace kovrel
