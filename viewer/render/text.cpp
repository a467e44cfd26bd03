// Label fonts, text fitting and text placement.
#include "render.h"

#include "panelkit.h"

#include <cstring>
#include <string>
#include <vector>

const char *const gui_label_size_names[6] = {"Small", "Medium", "Normal", "Big", "Large", "Huge"};
const char *const gui_label_style_names[5] = {"Helvetica", "Helvetica bold", "Courier",
                                              "Courier bold", "Symbol"};

namespace {

// The toolkit's font number of each label style's normal size (the family
// base plus the weight); sizes 1-6 add 0-5.
const int kFontBase[5] = {0, 6, 18, 24, 54};

bool line_break(char c) { return c == '~' || c == '\n'; }

// The lines of a text, split at "~" and line feeds.
std::vector<std::string> split_lines(const char *text)
{
  std::vector<std::string> lines;
  const char *start = text;
  for (const char *p = text;; p++)
    if (!*p || line_break(*p)) {
      lines.emplace_back(start, p - start);
      if (!*p) break;
      start = p + 1;
    }
  return lines;
}

}  // namespace

int gui_label_font(int style, int size)
{
  int base = style >= 0 && style <= 4 ? kFontBase[style] : 0;
  int index = size >= 1 && size <= 6 ? size - 1 : 0;
  return base + index;
}

int gui_select_label_font(int style, int size)
{
  int font = gui_label_font(style, size);
  G_UI_set_draw_font(font);
  return font;
}

int gui_text_lines(const char *text)
{
  if (!text || !*text) return 0;
  int n = 1;
  for (const char *p = text; *p; p++) n += line_break(*p);
  return n;
}

namespace {

int measure_fit(const char *text, float width, float height, int style, int largest)
{
  // The line with the most characters (the first of equal length) stands
  // for the text's width.
  const char *longest = text;
  size_t longest_len = 0, lines = 1;
  const char *start = text;
  for (const char *p = text;; p++)
    if (!*p || line_break(*p)) {
      if ((size_t)(p - start) > longest_len) {
        longest_len = p - start;
        longest = start;
      }
      if (!*p) break;
      lines++;
      start = p + 1;
    }
  std::string line(longest, longest_len);
  auto fits = [&](int s) {
    gui_select_label_font(style, s);
    return lines * G_UI_get_font_height() <= height && G_UI_get_string_width(line.c_str()) <= width;
  };
  // A text is wider and higher at every larger size, so the largest size
  // that fits is found by halving the sizes still in question.
  int lo = 1, hi = largest;  // the answer lies in lo..hi; lo may not fit
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace

int gui_fit_font_size(const char *text, float width, float height, int style, int largest)
{
  if (largest < 1 || largest > 6) largest = 6;
  return measure_fit(text ? text : "", width, height, style, largest);
}

void gui_draw_text(int placement, float x, float y, float w, float h, int color, int size,
                   int style, const char *text)
{
  if (!text || !*text) return;
  G_UI_set_draw_color(color);
  gui_select_label_font(style, size);
  const float f = G_UI_get_font_height();
  // A text without line breaks, the common case, needs no splitting.
  std::vector<std::string> split;
  bool single = std::strpbrk(text, "~\n") == nullptr;
  if (!single) split = split_lines(text);
  const int n = single ? 1 : (int)split.size();

  int halign = 2;
  float ax = x + w / 2;
  // The bottom of line 0; line k lies k font heights lower.
  float bottom0;
  switch (placement) {
  case TESK_TEXT_ABOVE:
    bottom0 = y + h + (n - 1) * f;
    break;
  case TESK_TEXT_BELOW:
    bottom0 = y - f;
    break;
  case TESK_TEXT_LEFT:
    halign = 3;
    ax = x;
    bottom0 = y + h / 2 + n * f / 2 - f;
    break;
  case TESK_TEXT_RIGHT:
    halign = 1;
    ax = x + w;
    bottom0 = y + h / 2 + n * f / 2 - f;
    break;
  default:
    bottom0 = y + h / 2 + n * f / 2 - f;
    break;
  }
  // Bottom alignment: the string's box runs from the given y up one font
  // height.
  G_UI_set_string_align(halign, 5);
  if (single) {
    G_UI_draw_string(ax, bottom0, text);
    return;
  }
  for (int k = 0; k < n; k++)
    if (!split[k].empty()) G_UI_draw_string(ax, bottom0 - k * f, split[k].c_str());
}
