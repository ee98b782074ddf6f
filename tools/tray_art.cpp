// tray_art: draws the icons of the tray monitor twtray into .ico files.
// Built and run on the build machine; the same input always gives the same bytes.
//   tray_art OUTDIR  ->  OUTDIR/twtray_app.ico   (16, 32 and 48 px, 256 colours)
//                        OUTDIR/twtray_base.ico  (16 px, 16 colours, wholly transparent)
//                        OUTDIR/twtray_busy.ico  (16 px, 16 colours, the small monitor)
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// The 16 colours of the standard VGA palette, in their usual order.
const Rgb kVga[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                      {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                      {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                      {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
enum Vga { kBlack = 0, kSilver = 7, kGrey = 8, kRed = 9, kLime = 10, kYellow = 11, kWhite = 15 };
constexpr int kClear = -1;  // a transparent pixel

// One square picture: palette indices, kClear where transparent; row 0 at the top.
struct Image {
  int size;
  int bitsPerPixel;  // 4 or 8
  std::vector<Rgb> palette;
  std::vector<int> pixels;

  Image(int s, int bpp, std::vector<Rgb> colours)
      : size(s), bitsPerPixel(bpp), palette(std::move(colours)), pixels(s * s, kClear) {
    palette.resize(1u << bpp, Rgb{0, 0, 0});
  }
  void Set(int x, int y, int index) {
    if (x >= 0 && y >= 0 && x < size && y < size) pixels[y * size + x] = index;
  }
  void Fill(int x0, int y0, int x1, int y1, int index) {  // inclusive corners
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, index);
  }
  void Frame(int x0, int y0, int x1, int y1, int index) {
    for (int x = x0; x <= x1; ++x) Set(x, y0, index), Set(x, y1, index);
    for (int y = y0; y <= y1; ++y) Set(x0, y, index), Set(x1, y, index);
  }
};

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The image as an icon resource: BITMAPINFOHEADER (double height), palette,
// colour rows and mask rows, both bottom-up and padded to 32 bits.
std::string IconImage(const Image& image) {
  const int n = image.size;
  const int colourRow = (n * image.bitsPerPixel + 31) / 32 * 4;
  const int maskRow = (n + 31) / 32 * 4;
  std::string out;
  Put32(out, 40);
  Put32(out, n);
  Put32(out, 2 * n);
  Put16(out, 1);
  Put16(out, image.bitsPerPixel);
  Put32(out, 0);
  Put32(out, (colourRow + maskRow) * n);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (const Rgb& c : image.palette) {
    out += static_cast<char>(c.b);
    out += static_cast<char>(c.g);
    out += static_cast<char>(c.r);
    out += '\0';
  }
  for (int y = n - 1; y >= 0; --y) {
    std::string row(colourRow, '\0');
    for (int x = 0; x < n; ++x) {
      int index = image.pixels[y * n + x];
      if (index == kClear) index = 0;  // black under a set mask bit leaves the screen as it is
      if (image.bitsPerPixel == 8) {
        row[x] = static_cast<char>(index);
      } else {
        int shift = (x % 2 == 0) ? 4 : 0;
        row[x / 2] = static_cast<char>(row[x / 2] | (index << shift));
      }
    }
    out += row;
  }
  for (int y = n - 1; y >= 0; --y) {
    std::string row(maskRow, '\0');
    for (int x = 0; x < n; ++x)
      if (image.pixels[y * n + x] == kClear) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

std::string IconFile(const std::vector<Image>& images) {
  std::string out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(images.size()));
  std::vector<std::string> bodies;
  for (const Image& image : images) bodies.push_back(IconImage(image));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out += static_cast<char>(images[i].size);
    out += static_cast<char>(images[i].size);
    out += static_cast<char>(images[i].bitsPerPixel == 4 ? 16 : 0);
    out += '\0';
    Put16(out, 1);
    Put16(out, images[i].bitsPerPixel);
    Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(bodies[i].size());
  }
  for (const std::string& body : bodies) out += body;
  return out;
}

std::vector<Rgb> VgaPalette() { return std::vector<Rgb>(kVga, kVga + 16); }

// The transparent base drawn over every gauge: it leaves the gauge as drawn.
Image BaseIcon() { return Image(16, 4, VgaPalette()); }

// The busy picture: a light-grey frame round a white screen in rows 1-9 and
// columns 3-12, on a short stand.
Image BusyIcon() {
  Image image(16, 4, VgaPalette());
  image.Fill(3, 1, 12, 9, kSilver);
  image.Fill(4, 2, 11, 8, kWhite);
  image.Fill(7, 10, 8, 11, kSilver);
  image.Fill(5, 12, 10, 12, kSilver);
  image.Fill(5, 13, 10, 13, kGrey);
  return image;
}

// The application icon: a small version of the gauge on a tide-blue tile, a
// white plate with a wave and a bar that runs from green through yellow to red.
Image AppIcon(int size) {
  std::vector<Rgb> palette = VgaPalette();
  const int kTide = 16, kTideDark = 17, kInk = 18;
  palette.push_back({24, 84, 150});
  palette.push_back({12, 44, 92});
  palette.push_back({54, 54, 63});
  Image image(size, 8, palette);
  const int last = size - 1;
  const int corner = size / 8;
  image.Fill(0, 0, last, last, kTide);
  image.Frame(0, 0, last, last, kTideDark);
  for (int i = 0; i < corner; ++i)  // rounded corners
    for (int j = 0; j < corner - i; ++j) {
      image.Set(i, j, kClear), image.Set(last - i, j, kClear);
      image.Set(i, last - j, kClear), image.Set(last - i, last - j, kClear);
    }
  const int left = size / 8, right = last - size / 8;
  const int plateTop = size / 8, plateBottom = size * 9 / 16;
  image.Fill(left, plateTop, right, plateBottom, kWhite);
  // A triangle wave across the plate.
  const int middle = (plateTop + plateBottom) / 2;
  const int amplitude = (plateBottom - plateTop) / 4;
  const int period = amplitude > 0 ? 4 * amplitude : 4;
  const int thickness = size >= 32 ? 2 : 1;
  for (int x = left + 1; x < right; ++x) {
    int phase = (x - left) % period;
    int offset = phase < period / 2 ? phase - amplitude : 3 * amplitude - phase;
    for (int t = 0; t < thickness; ++t) image.Set(x, middle + offset + t, kInk);
  }
  const int barTop = size * 11 / 16, barBottom = size * 13 / 16;
  const int width = right - left + 1;
  for (int x = left; x <= right; ++x) {
    int share = (x - left) * 16 / width;
    int colour = share < 11 ? kLime : share < 13 ? kYellow : kRed;
    image.Fill(x, barTop, x, barBottom, colour);
  }
  return image;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tray_art OUTDIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = WriteFile(dir + "/twtray_app.ico", IconFile({AppIcon(16), AppIcon(32), AppIcon(48)})) &&
            WriteFile(dir + "/twtray_base.ico", IconFile({BaseIcon()})) &&
            WriteFile(dir + "/twtray_busy.ico", IconFile({BusyIcon()}));
  if (!ok) std::perror("tray_art");
  return ok ? 0 : 1;
}
