// Reading the controls of a dialog template as the resource script wrote them
// (DLGTEMPLATEEX, as the resource compiler stores a DIALOGEX): each control's
// id and its x, y, width and height in the script's own numbers. The control
// panel places its controls from these numbers (see panel/layout.h), so that
// the script is the one place of their layout.
// Portable: the caller hands in the resource's bytes.
#pragma once
#include <cstddef>
#include <vector>

struct TemplateItem {
  int id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const TemplateItem& o) const {
    return id == o.id && x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// The controls in template order. A template that is not an extended one, or
// that ends before its last control does, gives false with items untouched.
bool ReadTemplateItems(const void* data, std::size_t size, std::vector<TemplateItem>& items);
