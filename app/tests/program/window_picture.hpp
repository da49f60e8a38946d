// Pictures of a window on the X display: read, written as PNG for a person to look at, and the folder they go to.
// Shared by the program tests and the start benchmark.
#pragma once

#include <png.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quv::app::program {

// A window's pixels (32-bit BGRX rows) and size.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::string pixels;
};

// None while the window can't be read.
inline std::optional<WindowPicture> window_picture(xcb_connection_t* x, xcb_window_t window) {
  auto* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
  if (geometry == nullptr) return std::nullopt;
  WindowPicture shot{geometry->width, geometry->height, {}};
  free(geometry);
  auto* image = xcb_get_image_reply(x,
                                    xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                                  static_cast<uint16_t>(shot.width), static_cast<uint16_t>(shot.height),
                                                  ~0u),
                                    nullptr);
  if (image == nullptr) return std::nullopt;
  shot.pixels.assign(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                     static_cast<size_t>(xcb_get_image_data_length(image)));
  free(image);
  if (shot.pixels.size() != static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height) * 4) return std::nullopt;
  return shot;
}

// Writes a picture as an 8-bit RGB PNG; false when the file can't be written.
inline bool write_png(const WindowPicture& shot, const std::filesystem::path& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(shot.width), static_cast<png_uint_32>(shot.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(shot.width) * 3);
    for (int y = 0; y < shot.height; ++y) {
      const char* from = shot.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(shot.width) * 4;
      for (int x = 0; x < shot.width; ++x) {
        row[static_cast<size_t>(x) * 3 + 0] = static_cast<png_byte>(from[x * 4 + 2]);
        row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(from[x * 4 + 1]);
        row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(from[x * 4 + 0]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return written;
}

// Where the pictures go: build/screens/ of the checkout, beside the browser suite's.
inline std::filesystem::path screens_folder() {
  const char* source = std::getenv("QUV_SOURCE_DIR");
  std::filesystem::path folder = std::filesystem::path(source != nullptr ? source : ".") / "build" / "screens";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace quv::app::program
