// pk_colormap.cpp - the process-wide colormap: up to 256 colours addressed
// by index, in colormap mode or in RGB mode (white and black only).
//
// There is no hardware palette under Qt: the table of QRgb values is the
// palette, and changing an entry repaints every window that shows colormap
// colours, so pictures built from indices take the new colour at once.
#include "draw_area.h"
#include "pk_object.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

struct colormap_state {
  int mode = 0;              // 0 colormap, 1 RGB
  int wanted = 64;           // number of colours asked for
  int granted = 0;           // number granted by G_UI_create_colormap
  bool needs_creation = true;
  int reserved = 0;          // no colours are reserved for the system here
  float rgb[256][3] = {};
  std::vector<QRgb> table = std::vector<QRgb>(256, qRgb(0, 0, 0));
  bool feedback_disabled = false;
  std::vector<std::pair<QPointer<QObject>, std::function<void(int)>>> watchers;
};

colormap_state &cm() {
  static colormap_state *state = new colormap_state;
  return *state;
}

int to_byte(float fraction) {
  // Fractions outside 0..1 are held to the nearest valid byte.
  float v = fraction * 255.0f;
  if (!(v > 0.0f)) return 0;
  if (v > 255.0f) return 255;
  return static_cast<int>(v);
}

void store_entry(int index, float r, float g, float b) {
  colormap_state &s = cm();
  s.rgb[index][0] = r;
  s.rgb[index][1] = g;
  s.rgb[index][2] = b;
  s.table[index] = qRgb(to_byte(r), to_byte(g), to_byte(b));
}

// Every user of the changed entry repaints from what it holds.
// An area that holds direct colours (antialiased drawing) cannot be
// recoloured from its pixels: it is asked to draw again, once the colour
// really changed.
void entry_changed(int index, bool recoloured) {
  colormap_state &s = cm();
  for (G_UI_object obj : pk_all_objects()) {
    if (!obj->window) continue;
    if (obj->color == index) pk_apply_color(obj);
    if (obj->type == G_UI_TYPE_DRAW_AREA) {
      if (obj->draw && obj->draw->direct) {
        if (recoloured && obj->draw->widget) obj->draw->widget->redraw_request();
      } else {
        obj->window->update();
      }
    }
  }
  auto watchers = s.watchers;  // a watcher may add another
  for (auto &w : watchers)
    if (w.first) w.second(index);
  s.watchers.erase(std::remove_if(s.watchers.begin(), s.watchers.end(),
                                  [](const auto &w) { return w.first.isNull(); }),
                   s.watchers.end());
}

const float default_colors[8][3] = {
    {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
    {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1},
};

}  // namespace

// ---- Access for the rest of the toolkit ---------------------------------------

int pk_color_count() { return G_UI_get_num_color(); }
int pk_color_mode() { return cm().mode; }

QRgb pk_color_rgb(int index) {
  if (index < 0 || index > 255) return cm().table[0];
  return cm().table[index];
}

const std::vector<QRgb> &pk_color_table() { return cm().table; }

void pk_colormap_ensure() {
  if (cm().needs_creation) {
    G_UI_create_colormap();
    G_UI_init_colormap();
  }
}

void pk_colormap_watch(QObject *context, std::function<void(int)> fn) {
  cm().watchers.emplace_back(QPointer<QObject>(context), std::move(fn));
}

bool pk_feedback_disabled() { return cm().feedback_disabled; }

QRgb pk_button_face() {
  pk_app();
  return QApplication::palette().color(QPalette::Button).rgb();
}

// ---- Public interface -------------------------------------------------------------

int G_UI_detect_num_color(void) {
  pk_app();
  QScreen *screen = QGuiApplication::primaryScreen();
  int depth = screen ? screen->depth() : 24;
  // Direct-colour displays (24 bits and more) offer more than any request.
  long long colors = depth >= 24 ? (1LL << 24) : (1LL << std::max(depth, 0));
  return static_cast<int>(colors) - cm().reserved;
}

int G_UI_detect_mode_colormap(void) { return G_UI_detect_num_color() < 3 ? 1 : 0; }

void G_UI_set_mode_colormap(int mode) {
  if (mode != 0 && mode != 1) {
    pk_warning("G_UI_set_mode_colormap", "Invalid mode colormap\n");
    return;
  }
  cm().mode = mode;
  if (mode == 1) cm().wanted = 2;
}

void G_UI_set_num_color(int count) {
  if (cm().mode == 1) return;
  if (count < 1 || count > 256) {
    pk_warning("G_UI_set_num_color", "Invalid size colormap\n");
    return;
  }
  cm().wanted = count;
}

int G_UI_get_num_color(void) {
  const colormap_state &s = cm();
  if (s.mode == 1) return 2;
  return s.needs_creation ? s.wanted : s.granted;
}

void G_UI_create_colormap(void) {
  colormap_state &s = cm();
  if (!s.needs_creation) return;
  // RGB mode has no palette to create: white and black are all it holds,
  // and the palette stays to be made should the program return to
  // colormap mode.
  if (s.mode == 1) {
    store_entry(0, 1, 1, 1);
    store_entry(1, 0, 0, 0);
    return;
  }
  int available = G_UI_detect_num_color();
  if (available < 2) pk_fatal("G_UI_create_colormap", "Not enough colors available\n");
  s.granted = std::min(s.wanted, available);
  s.needs_creation = false;
}

void G_UI_init_colormap(void) {
  if (cm().mode == 1) return;
  int n = G_UI_get_num_color();
  int i = 0;
  for (; i < std::min(n, 8); ++i)
    G_UI_map_color(i, default_colors[i][0], default_colors[i][1], default_colors[i][2]);
  // Tenths are divided, not multiplied, so that each is the float nearest
  // its decimal (0.9f - 0.1f would give 0.79999995, not 0.8f).
  for (int k = 0; k < std::min(n - 8, 8); ++k, ++i) {
    float grey = static_cast<float>(9 - k) / 10.0f;
    G_UI_map_color(i, grey, grey, grey);
  }
  for (; i < n; ++i) {
    float r = static_cast<float>(std::rand() % 10) / 10.0f;
    float g = static_cast<float>(std::rand() % 10) / 10.0f;
    float b = static_cast<float>(std::rand() % 10) / 10.0f;
    G_UI_map_color(i, r, g, b);
  }
}

void G_UI_map_color(int index, float red, float green, float blue) {
  if (cm().mode == 1) return;
  if (index < 0 || index >= G_UI_get_num_color()) {
    pk_warning("G_UI_map_color", "Entry in colormap out of range, %d\n", index);
    return;
  }
  const QRgb before = cm().table[index];
  store_entry(index, red, green, blue);
  entry_changed(index, before != cm().table[index]);
}

const float *G_UI_get_rgb_color(int index) {
  if (index < 0 || index >= G_UI_get_num_color()) {
    pk_warning("G_UI_get_rgb_color", "Entry in colormap out of range, %d\n", index);
    return cm().rgb[0];
  }
  return cm().rgb[index];
}

void G_UI_disable_feedback(void) { cm().feedback_disabled = true; }

int G_UI_feedback_color(void) {
  if (cm().mode == 1) return 0;
  if (cm().feedback_disabled) return 1;
  pk_warning("G_UI_feedback_color", "Not implemented\n");
  return 0;
}
