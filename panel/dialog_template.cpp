#include "panel/dialog_template.h"

#include <cstdint>
#include <utility>

namespace {

// A cursor over the template's bytes; every read past the end fails the cursor.
class Reader {
 public:
  Reader(const void* data, std::size_t size) : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}

  bool ok() const { return m_ok; }

  std::uint32_t Word() { return Take(2); }
  std::uint32_t DWord() { return Take(4); }
  int Short() { return static_cast<std::int16_t>(Take(2)); }
  void Skip(std::size_t bytes) {
    if (!Has(bytes)) return;
    m_at += bytes;
  }
  // A wide string up to and with its terminator.
  void SkipString() {
    while (m_ok && Word() != 0) {
    }
  }
  // A name or a number: 0 (none), 0xFFFF and a number, or a string.
  void SkipNameOrNumber() {
    if (!Has(2)) return;
    const std::uint32_t first = m_data[m_at] | (m_data[m_at + 1] << 8);
    if (first == 0) {
      m_at += 2;
    } else if (first == 0xFFFF) {
      Skip(4);
    } else {
      SkipString();
    }
  }
  // Controls start on a four-byte boundary from the template's start.
  void AlignToDWord() { Skip((4 - m_at % 4) % 4); }

 private:
  bool Has(std::size_t bytes) {
    if (m_ok && m_size - m_at >= bytes) return true;
    m_ok = false;
    return false;
  }
  std::uint32_t Take(std::size_t bytes) {
    if (!Has(bytes)) return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(m_data[m_at + i]) << (8 * i);
    m_at += bytes;
    return value;
  }

  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
  bool m_ok = true;
};

constexpr std::uint32_t kSetFont = 0x40;  // DS_SETFONT (also part of DS_SHELLFONT)

}  // namespace

bool ReadTemplateItems(const void* data, std::size_t size, std::vector<TemplateItem>& items) {
  if (!data) return false;
  Reader in(data, size);
  const std::uint32_t version = in.Word();
  const std::uint32_t signature = in.Word();
  if (!in.ok() || version != 1 || signature != 0xFFFF) return false;
  in.DWord();  // help id
  in.DWord();  // extended style
  const std::uint32_t style = in.DWord();
  const std::uint32_t count = in.Word();
  in.Skip(8);  // the dialog's own x, y, width, height
  in.SkipNameOrNumber();  // menu
  in.SkipNameOrNumber();  // window class
  in.SkipString();        // title
  if (style & kSetFont) {
    in.Skip(6);  // point size, weight, italic, character set
    in.SkipString();
  }
  std::vector<TemplateItem> read;
  for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
    in.AlignToDWord();
    in.Skip(12);  // help id, extended style, style
    TemplateItem item;
    item.x = in.Short();
    item.y = in.Short();
    item.width = in.Short();
    item.height = in.Short();
    item.id = static_cast<int>(in.DWord());
    in.SkipNameOrNumber();  // class
    in.SkipNameOrNumber();  // text
    in.Skip(in.Word());     // creation data
    if (in.ok()) read.push_back(item);
  }
  if (!in.ok()) return false;
  items = std::move(read);
  return true;
}
